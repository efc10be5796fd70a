// The table of fields: any text is a record or an error, the record written out reads back the
// same, and a bounded field that keeps its value on a bad one never holds a value outside them.
// fuzz-enlaza: kestrun_nucleo
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

// Named, not anonymous: the replay build puts several targets in one source.
namespace fuzz_campos {

struct Registro {
    std::string id;
    std::uint32_t veces = 3;
    std::optional<std::string> idioma;
    std::int64_t antiguo = 0;
    std::int32_t volumen = 50;
    double escala = 1;
    std::vector<std::int32_t> par{0, 0};
    std::vector<std::string> extras;
    std::int32_t raro = 0;
};

void leer_par(const Json* v, std::vector<std::int32_t>& par) {
    if (!v) return;
    std::vector<std::int32_t> x;
    nucleo::json::leer_estricto(*v, x);
    if (x.size() != 2) throw nucleo::json::ErrorAlFinal("two values expected");
    par = std::move(x);
}

using nucleo::json::campo;

constexpr std::array kCampos{
    campo<&Registro::id>("id", nucleo::json::requerido),
    campo<&Registro::veces>("veces"),
    campo<&Registro::idioma>("idioma"),
    nucleo::json::campo_leido<&Registro::antiguo>("antiguo"),
    campo<&Registro::volumen>("volumen", nucleo::json::conservar_si_erroneo, nucleo::json::entre(0, 100)),
    campo<&Registro::escala>("escala", nucleo::json::entre(0, 10)),
    campo<&Registro::par, nullptr, &leer_par>("par"),
    campo<&Registro::extras>("extras"),
    nucleo::json::campo_si_no_es_defecto<&Registro::raro>("raro"),
};

std::optional<std::string> leer_y_escribir(std::string_view texto, std::string* error) {
    auto j = nucleo::json::analizar(texto);
    if (!j) {
        *error = j.error().mensaje;
        return std::nullopt;
    }
    try {
        Registro r;
        nucleo::json::leer_campos(*j, r, kCampos, "Registro");
        FUZZ_EXIGIR(r.volumen >= 0 && r.volumen <= 100);
        FUZZ_EXIGIR(r.par.size() == 2);
        Json escrito;
        nucleo::json::escribir_campos(escrito, r, kCampos);
        return nucleo::json::escribir(escrito);
    } catch (const nucleo::json::ErrorJson& e) {
        *error = e.what();
        return std::nullopt;
    }
}

}  // namespace fuzz_campos

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string error;
    auto escrito = fuzz_campos::leer_y_escribir(fuzz::texto(datos, largo), &error);
    if (!escrito) {
        FUZZ_EXIGIR(!error.empty());
        return 0;
    }
    std::string otro_error;
    auto otra = fuzz_campos::leer_y_escribir(*escrito, &otro_error);
    FUZZ_EXIGIR(otra.has_value());
    FUZZ_EXIGIR(*otra == *escrito);
    return 0;
}
