// hw.json through the profile's one reader: any text gives a profile or an error, and a profile
// read back from what it writes is written the same.
// fuzz-enlaza: kestrun_hw
#include <string>

#include "hw/hw.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto h = hw::registro_hw(*j);
    if (!h) return 0;
    std::string texto = hw::texto_hw(*h);
    auto otra = nucleo::json::analizar(texto);
    FUZZ_EXIGIR(otra);
    auto h2 = hw::registro_hw(*otra);
    FUZZ_EXIGIR(h2);
    FUZZ_EXIGIR(hw::texto_hw(*h2) == texto);
    return 0;
}
