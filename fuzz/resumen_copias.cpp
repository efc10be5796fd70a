// savevyr_resumen.json: any text is a summary or nothing, and a summary written reads back the same.
// fuzz-enlaza: kestrun_savevyr_juego
#include "objetivo.hpp"
#include "savevyr/juego/resumen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = savevyr::leer_resumenes(fuzz::texto(datos, largo));
    if (!r) return 0;
    FUZZ_EXIGIR(savevyr::leer_resumenes(savevyr::escribir_resumenes(*r)) == r);
    return 0;
}
