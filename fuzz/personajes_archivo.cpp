// personajes.json: a text that reads is written back and reads again to the same characters.
// fuzz-enlaza: kestrun_fichas
#include "fichas/personajes.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto m = personajes::personajes_de_texto(fuzz::texto(datos, largo));
    if (!m) return 0;
    auto otra = personajes::personajes_de_texto(nucleo::json::escribir(personajes::mapa_json(*m), nucleo::json::Formato::bonito));
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(*otra == *m);
    return 0;
}
