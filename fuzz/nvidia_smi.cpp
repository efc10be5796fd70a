// nvidia-smi's answer: any bytes give a positive number of watts or nothing.
// fuzz-enlaza: kestrun_hw
#include "hw/escanear.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto w = hw::leer_potencia_nvidia(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(!w || *w > 0);
    return 0;
}
