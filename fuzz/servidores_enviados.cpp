// servidores_enviados.json: a list that reads is written in order without repeats and reads back
// the same.
// fuzz-enlaza: kestrun_fichas
#include "fichas/personajes.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto s = personajes::enviados_de_texto(fuzz::texto(datos, largo));
    if (!s) return 0;
    auto otra = personajes::enviados_de_texto(personajes::escribir_enviados(*s));
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(*otra == *s);
    return 0;
}
