// A graphics scene child's line: any text is a message or an unreadable line, never a crash; a
// message's result turns into a resolution's result whose figures stay in range.
// fuzz-enlaza: kestrun_bench_lab
#include <cmath>

#include "bench/lab/pcie.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto m = bench::pcie::leer_mensaje(fuzz::texto(datos, largo));
    if (!m || !m->fin) return 0;
    const auto r = bench::pcie::resumir(m->info, *m->fin, {}, std::nullopt);
    FUZZ_EXIGIR(r.fps_pasadas == m->fin->fps);
    FUZZ_EXIGIR(!r.fps_01 || m->fin->p999_ms > 0);
    FUZZ_EXIGIR(m->fin->fps.size() >= 2 || r.variacion == 0);
    FUZZ_EXIGIR(!r.pcie);
    return 0;
}
