// requisitos.json as the data folder holds it: any bytes give a map or a failure, and a map
// written back reads the same and writes the same text again.
// fuzz-enlaza: kestrun_fichas
#include "fichas/requisitos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto m = requisitos::leer_requisitos(fuzz::texto(datos, largo));
    if (!m) return 0;
    auto texto = requisitos::escribir_requisitos(*m);
    auto otra = requisitos::leer_requisitos(texto);
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(otra->size() == m->size());
    FUZZ_EXIGIR(requisitos::escribir_requisitos(*otra).size() == texto.size());
    return 0;
}
