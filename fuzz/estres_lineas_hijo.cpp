// The lines a graphics child writes, as the stress run's loop takes them, one input line after
// another: a line stops the run only when it carries an error or a cancellation, and the child's
// error count never goes down.
// fuzz-enlaza: kestrun_bench
#include "bench/estres_gpu.hpp"
#include "bench/estres_vigilar.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto [emisor, receptor] = bench::grafica::CanalLineas::crear();
    bench::estres::HijoGpu h{"escena", bench::grafica::HijoLeido{{}, nullptr, std::move(receptor)}, {}, {}, {}, {}, {}, 0};
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        const auto fin = std::min(texto.find('\n', inicio), texto.size());
        const auto linea = texto.substr(inicio, fin - inicio);
        const auto antes = h.errores;
        const auto parada = bench::estres::leer_linea_hijo(h, linea);
        const auto m = bench::estres::leer_mensaje_gpu(linea);
        FUZZ_EXIGIR(h.errores >= antes);
        const bool pide = m && (m->error || m->cancelada);
        FUZZ_EXIGIR(parada.has_value() == pide);
        if (parada) FUZZ_EXIGIR(parada->motivo == (m->cancelada ? "cancelada" : "gpu_fallo") && !parada->valor);
        inicio = fin + 1;
    }
    return 0;
}
