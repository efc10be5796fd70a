// emuvyr.json, emuvyr_consolas.json, emuvyr_claves.json and emuvyr_nombres.json as the emulator
// front end reads them: any text is a record or refused, and a record written back reads as the
// same record.
// fuzz-enlaza: kestrun_emuvyr
#include <map>

#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/identificar.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace {

template <class T>
void ida_y_vuelta(std::string_view texto) {
    auto r = nucleo::json::registro_de_texto<T>(texto);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return;
    }
    const std::string escrito = nucleo::json::escribir(Json(*r));
    auto otra = nucleo::json::registro_de_texto<T>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    ida_y_vuelta<emuvyr::Ajustes>(texto);
    ida_y_vuelta<std::map<std::string, emuvyr::Vista>>(texto);
    ida_y_vuelta<std::map<std::string, emuvyr::nombres::Guardada>>(texto);
    ida_y_vuelta<std::map<std::string, emuvyr::nombres::Hallado>>(texto);
    FUZZ_EXIGIR(static_cast<bool>(emuvyr::nombres::leer_claves(texto)) ==
                static_cast<bool>(nucleo::json::registro_de_texto<std::map<std::string, emuvyr::nombres::Guardada>>(texto)));
    return 0;
}
