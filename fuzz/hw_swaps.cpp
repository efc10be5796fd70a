// /proc/swaps: any text gives a finite, non-negative size.
// fuzz-enlaza: kestrun_plataforma
#include <cmath>

#include "objetivo.hpp"
#include "plataforma/inventario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    double mb = plataforma::leer_swaps(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(std::isfinite(mb) && mb >= 0);
    return 0;
}
