// One lab result as JSON: read or refused with a reason, and a record read writes back to text
// that reads to the same record.
// fuzz-enlaza: kestrun_bench
#include "bench/resultado_lab.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto l = bench::lab::leer_resultado(*j);
    if (!l) {
        FUZZ_EXIGIR(!l.mensaje().empty());
        return 0;
    }
    const std::string escrito = bench::lab::escribir_resultado({*l});
    auto otra = nucleo::json::analizar(escrito);
    FUZZ_EXIGIR(otra && otra->is_array() && otra->size() == 1);
    auto r = bench::lab::leer_resultado((*otra)[0]);
    FUZZ_EXIGIR(static_cast<bool>(r));
    FUZZ_EXIGIR(bench::lab::escribir_resultado({*r}) == escrito);
    return 0;
}
