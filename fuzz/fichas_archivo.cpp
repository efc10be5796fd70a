// fichas.json as the data folder holds it: any bytes give a table or a failure, and a table
// written back reads the same.
// fuzz-enlaza: kestrun_fichas
#include "fichas/fichas.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto f = fichas::leer_fichas(fuzz::texto(datos, largo));
    if (!f) return 0;
    auto texto = fichas::escribir_fichas(*f);
    auto otra = fichas::leer_fichas(texto);
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(fichas::escribir_fichas(*otra) == texto);
    return 0;
}
