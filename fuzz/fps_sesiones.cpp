// fps.json: any text is a list of measured sessions or refused as a whole, and a list written out
// reads back the same, with every required figure a number.
// fuzz-enlaza: kestrun_fps
#include "fps/sesion.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto lista = nucleo::json::registro_de_texto<std::vector<fps::Sesion>>(fuzz::texto(datos, largo));
    if (!lista) return 0;
    const std::string escrito = nucleo::json::escribir(Json(*lista));
    auto otra = nucleo::json::registro_de_texto<std::vector<fps::Sesion>>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(otra->size() == lista->size());
    FUZZ_EXIGIR(nucleo::json::escribir(Json(*otra)) == escrito);
    for (const auto& s : *otra) FUZZ_EXIGIR(!s.graficos.is_object() || !s.graficos.contains("detalles"));
    return 0;
}
