// portadas.json: any bytes read as a map or fail; what is written reads back the same.
// fuzz-enlaza: kestrun_fichas
#include "fichas/portadas.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto m = portadas::leer_mapa(fuzz::texto(datos, largo));
    if (!m) return 0;
    auto texto = portadas::escribir_mapa(*m);
    auto otra = portadas::leer_mapa(texto);
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(portadas::escribir_mapa(*otra) == texto);
    return 0;
}
