// The system monitor's shared-memory image: any bytes give readings or nothing, within the limits
// on sensors and readings, and nothing is read outside the image.
// fuzz-enlaza: kestrun_hw
#include <vector>

#include "hw/gpu_extra.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::vector<std::uint8_t> imagen(datos, datos + largo);
    auto l = gpu_extra::hwinfo_de(imagen, 1'750'000'000);
    if (!l) return 0;
    FUZZ_EXIGIR(l->size() <= 20000);
    (void)gpu_extra::resumen_hwinfo(*l);
    return 0;
}
