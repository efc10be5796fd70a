// The system report's readers of outside text: a memory module's part number and the monitoring
// program's memory clock. Whatever they hold, a speed found is a plausible one.
// fuzz-enlaza: kestrun_bench_lab
#include <cstring>

#include "bench/lab/informe.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view texto = fuzz::texto(datos, largo);
    if (auto mts = bench::lab::mts_de_fabrica(texto))
        FUZZ_EXIGIR((*mts >= 2133 && *mts <= 9600) || (*mts >= 100 && *mts <= 9900 && *mts % 100 == 0));
    // The same bytes as the monitoring program's readings: a label and a value each.
    std::vector<gpu_extra::LecturaHwinfo> lecturas;
    for (std::size_t i = 0; i + 9 <= largo; i += 9) {
        gpu_extra::LecturaHwinfo l;
        std::memcpy(&l.valor, datos + i, sizeof l.valor);
        l.etiqueta_base = (datos[i + 8] & 1) ? "Memory Clock" : "memory clock ";
        lecturas.push_back(l);
    }
    if (auto mts = bench::lab::mts_de_reloj(lecturas)) FUZZ_EXIGIR(*mts <= 12000 && *mts % 100 == 0);
    return 0;
}
