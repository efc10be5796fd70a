// Bytes read as the TV stream's boxes: every box listed lies inside the range, one after the
// other, and the decode-time reader never reads past them.
// fuzz-enlaza: kestrun_tvvyr
#include <span>

#include "objetivo.hpp"
#include "tvvyr/web/emision.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::span<const std::uint8_t> b(datos, largo);
    const auto cajas = tvvyr::web::leer_cajas(b, 0, b.size());
    std::size_t fin = 0;
    for (const auto& c : cajas) {
        FUZZ_EXIGIR(c.tipo.size() == 4);
        FUZZ_EXIGIR(c.datos == fin + 8);
        FUZZ_EXIGIR(c.datos <= c.fin && c.fin <= b.size());
        fin = c.fin;
        (void)tvvyr::web::leer_cajas(b, c.datos, c.fin);
    }
    (void)tvvyr::web::tiempo_base(b);
    return 0;
}
