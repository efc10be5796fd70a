// amdgpu's clock level lists and link speed: any text gives a level in MHz or nothing.
// fuzz-enlaza: kestrun_hw
#include "hw/gpu_extra.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    (void)gpu_extra::nivel_actual_dpm(t);
    if (auto v = gpu_extra::velocidad_enlace(t)) FUZZ_EXIGIR(*v >= 0);
    return 0;
}
