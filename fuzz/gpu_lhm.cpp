// The hardware monitor's data.json: any body gives a record or nothing, never a fault, and every
// value it gives came from a node that parsed.
// fuzz-enlaza: kestrun_hw
#include <cmath>

#include "hw/gpu_extra.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    (void)gpu_extra::valor_lhm(t);
    auto j = nucleo::json::analizar(t);
    if (!j) return 0;
    std::vector<gpu_extra::NodoLhm> nodos;
    gpu_extra::aplanar_lhm(*j, nodos);
    auto f = gpu_extra::resumen_lhm(nodos);
    FUZZ_EXIGIR(f.has_value() == !nodos.empty());
    if (f && f->ram_temp) FUZZ_EXIGIR(*f->ram_temp > 0);
    return 0;
}
