// The pairing request's body as a phone on the home network sends it: any bytes give one of the
// route's answers with a JSON body; only the right proof pairs, and then the phone is stored once,
// under the cleaned name it asked for and with its key never in the clear. The code waiting to
// be scanned is a fixed one, so the seeds can carry its proof.
// fuzz-enlaza: kestrun_movil
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "carpeta.hpp"
#include "movil/ajustes.hpp"
#include "movil/sello.hpp"
#include "movil/vinculo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "objetivo.hpp"
#include "plataforma/proteccion.hpp"

namespace {

namespace fs = std::filesystem;

// The code of the seeds' right proof ("prueba" of this code).
constexpr const char* kCodigo = "00112233445566778899aabbccddeeff";

// Seals by flipping bits: enough to tell the stored key from the clear one, with no key file.
class ProteccionVolteada final : public plataforma::Proteccion {
public:
    nucleo::Resultado<std::string> proteger(std::string_view datos) override {
        std::string r = "v:";
        for (char c : datos) r.push_back(static_cast<char>(c ^ 0x5a));
        return r;
    }
    std::optional<std::string> desproteger(std::string_view blob) override {
        if (!blob.starts_with("v:")) return std::nullopt;
        std::string r;
        for (char c : blob.substr(2)) r.push_back(static_cast<char>(c ^ 0x5a));
        return r;
    }
};

// A data folder of this run, the fake clock (a wrong proof's wait only moves it) and the double.
const fs::path& archivo() {
    static const fs::path r = [] {
        const fs::path& raiz = fuzz::carpeta("movil_vinculo", {});
        ::setenv("APPDATA", raiz.c_str(), 1);
        fs::create_directories(raiz / nucleo::kIdentificador);
        nucleo::reloj::instalar(std::make_shared<nucleo::reloj::Falso>());
        plataforma::fijar_proteccion(std::make_shared<ProteccionVolteada>());
        return raiz / nucleo::kIdentificador / movil::kArchivoAjustes;
    }();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& ruta = archivo();
    std::error_code ec;
    fs::remove(ruta, ec);
    const auto cuerpo = fuzz::texto(datos, largo);

    movil::EstadoVinculo e;
    e.pendiente = movil::Pendiente{kCodigo, nucleo::reloj::monotono(), false};
    auto r = movil::vincular(e, "192.168.1.5", cuerpo);
    FUZZ_EXIGIR(r.estado == "200 OK" || r.estado == "401 Unauthorized");
    auto j = nucleo::json::analizar(r.cuerpo);
    FUZZ_EXIGIR(j && j->is_object());

    const auto moviles = movil::leer_ajustes(e.ajustes).moviles;
    if (r.estado != "200 OK") {
        FUZZ_EXIGIR(moviles.empty() && e.pendiente);
        return 0;
    }
    FUZZ_EXIGIR(!e.pendiente);
    FUZZ_EXIGIR(moviles.size() == 1 && moviles[0].id == movil::id_de(kCodigo) && moviles[0].ip == "192.168.1.5");
    FUZZ_EXIGIR(moviles[0].nombre == movil::limpiar_nombre(moviles[0].nombre));
    std::ifstream f(ruta, std::ios::binary);
    const std::string texto(std::istreambuf_iterator<char>(f), {});
    FUZZ_EXIGIR(texto.find(movil::llave_de(kCodigo)) == std::string::npos);
    return 0;
}
