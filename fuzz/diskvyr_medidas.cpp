// diskvyr.json: any text is a table of measurements or a fault, and a table read back from its
// own writing is the same table.
// fuzz-enlaza: kestrun_tiendas
#include "objetivo.hpp"
#include "tiendas/diskvyr.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (auto t = diskvyr::medidas_de_texto(fuzz::texto(datos, largo))) {
        auto otra = diskvyr::medidas_de_texto(diskvyr::escribir_medidas(*t));
        FUZZ_EXIGIR(otra && *otra == *t);
    }
    return 0;
}
