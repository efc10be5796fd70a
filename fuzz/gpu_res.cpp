// One graphics test of a lab result (the entries of "gpu" and "dx12"): any text is refused or
// read, as an object or as the array of its values. A value that was not finite is written null
// and reads back as 0; from then on what is read and written again is written identically.
// fuzz-enlaza: kestrun_bench
#include <string>

#include "bench/resultado_lab.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto g = nucleo::json::registro_de_texto<bench::GpuRes>(fuzz::texto(datos, largo));
    if (!g) return 0;
    auto otra = nucleo::json::registro_de_texto<bench::GpuRes>(nucleo::json::escribir(Json(*g)));
    FUZZ_EXIGIR(otra.ok());
    const std::string dos = nucleo::json::escribir(Json(*otra));
    auto tercera = nucleo::json::registro_de_texto<bench::GpuRes>(dos);
    FUZZ_EXIGIR(tercera.ok());
    FUZZ_EXIGIR(nucleo::json::escribir(Json(*tercera)) == dos);
    return 0;
}
