// The GPU children's command line: any arguments give options inside their ranges and a load
// pattern whose level stays within 5 .. 100 at any time. The input is the arguments separated by
// line breaks.
// fuzz-enlaza: kestrun_bench_gpu
#include <cmath>
#include <string>
#include <vector>

#include "bench/gpu/opciones.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    std::vector<std::string> args;
    for (std::size_t i = 0; i <= texto.size();) {
        const auto fin = std::min(texto.find('\n', i), texto.size());
        args.emplace_back(texto.substr(i, fin - i));
        i = fin + 1;
    }
    const auto o = bench_gpu::leer_opciones(args);
    FUZZ_EXIGIR(o.calentar >= 1.0 && o.calentar <= 10.0);
    FUZZ_EXIGIR(o.pasadas >= 1 && o.pasadas <= 5);
    FUZZ_EXIGIR(o.segundos >= 0.0 && o.segundos <= bench_gpu::kSegundosMaximos);
    FUZZ_EXIGIR(o.ancho >= 640 && o.ancho <= 7680 && o.alto >= 360 && o.alto <= 4320);

    const auto carga = bench_gpu::leer_carga(args);
    for (double t : {0.0, 0.0015, 1.0, 2.5, 3.999, 1e6, 1e12}) {
        const auto p = bench_gpu::nivel_carga(carga, t);
        FUZZ_EXIGIR(p == 0 || (p >= 5 && p <= 100));
        if (p >= 100) FUZZ_EXIGIR(bench_gpu::toca_fotograma(carga, t));
        if (p == 0) FUZZ_EXIGIR(!bench_gpu::toca_fotograma(carga, t));
    }
    // The quoted text is one JSON string on one line.
    const auto q = bench_gpu::entrecomillar_json(texto);
    FUZZ_EXIGIR(q.find('\n') == std::string::npos && q.front() == '"' && q.back() == '"');
    return 0;
}
