// A compute child's line, and its adapter and result records read alone: any text is a message
// or an unreadable line, never a crash; what reads keeps its defaults where keys are missing.
// fuzz-enlaza: kestrun_bench_lab
#include "bench/lab/gpu_calculo.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    if (const auto m = bench::lab::leer_mensaje_calculo(t)) {
        // A readable line read again is the same message.
        const auto otra = bench::lab::leer_mensaje_calculo(t);
        FUZZ_EXIGIR(otra && otra->error == m->error && otra->avance.has_value() == m->avance.has_value());
    }
    // The records on their own, as other lines carry them.
    (void)nucleo::json::registro_de_texto<bench::lab::Info>(t);
    (void)nucleo::json::registro_de_texto<bench::lab::Calculo>(t);
    return 0;
}
