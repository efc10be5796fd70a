// personajes_sesiones.json: a text that reads is written back and reads again to the same sessions.
// fuzz-enlaza: kestrun_fichas
#include "fichas/personajes.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto s = personajes::sesiones_de_texto(fuzz::texto(datos, largo));
    if (!s) return 0;
    Json j = Json::array();
    for (const auto& x : *s) j.push_back(x);
    auto otra = personajes::sesiones_de_texto(nucleo::json::escribir(j, nucleo::json::Formato::bonito));
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(*otra == *s);
    return 0;
}
