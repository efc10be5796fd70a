// One graphics test of a lab result (the entries of "gpu" and "dx12"): any text is refused or
// read, as an object or as the array of its values; what was read, written and read again, is
// written identically.
// fuzz-enlaza: kestrun_bench
#include <string>

#include "bench/resultado_lab.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto g = nucleo::json::registro_de_texto<bench::GpuRes>(fuzz::texto(datos, largo));
    if (!g) return 0;
    const std::string una = nucleo::json::escribir(Json(*g));
    auto otra = nucleo::json::registro_de_texto<bench::GpuRes>(una);
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(nucleo::json::escribir(Json(*otra)) == una);
    return 0;
}
