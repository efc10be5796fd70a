// The frame-rate monitor's shared-memory image: any bytes give a record or nothing, and nothing is
// read outside the image whatever its header says.
// fuzz-enlaza: kestrun_hw
#include <cmath>
#include <vector>

#include "hw/gpu_extra.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    // A copy of exactly the input's size, so a read past it is caught.
    const std::vector<std::uint8_t> imagen(datos, datos + largo);
    auto f = gpu_extra::afterburner_de(imagen);
    if (f && f->fps) FUZZ_EXIGIR(*f->fps > 0 && std::isfinite(*f->fps));
    return 0;
}
