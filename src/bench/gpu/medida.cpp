/*
 * Turns the per-frame records of a finished run into frame rates and percentiles, works out how
 * the image fits the window, and builds the JSON text of each output line. resumir first derives
 * one frame time per record, then groups those times by pass and ranks them together, and
 * linea_fin prints the Resumen it returns. The functions keep no state between calls and return
 * their text instead of printing it.
 */
#include "bench/gpu/medida.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bench/comun.hpp"
#include "bench/gpu/opciones.hpp"

namespace bench_gpu {

double escala_pasada() { return bench::ejecucion_breve() ? 0.125 : 1.0; }

Resumen resumir(const std::vector<RegistroFotograma>& registros, bool escena_marcas, double periodo_ns,
                double calentar, std::uint64_t pasadas, double segundos_pasada) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    Resumen r;
    // all_of is true for an empty list, so a marked scene with no records still reports GPU times,
    // with a frame count and percentiles of zero.
    r.gpu = escena_marcas && std::all_of(registros.begin(), registros.end(), [](const auto& x) { return x.con_gpu; });
    // Not-a-number marks a frame without a usable time; the pass loop below skips it.
    std::vector<double> ft(registros.size(), nan);
    if (r.gpu) {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < registros.size(); ++i) {
            const auto& x = registros[i];
            // m is the latest GPU end seen so far, so overlapping work is counted once: after an
            // end at tick 100, a frame running from 80 to 150 counts 50 ticks.
            const std::uint64_t s = std::max(x.inicio_gpu, m);
            if (s < x.fin_gpu && m != 0) ft[i] = static_cast<double>(x.fin_gpu - s) * periodo_ns / 1'000'000.0;
            m = std::max(m, x.fin_gpu);
        }
    } else {
        for (std::size_t i = 1; i < registros.size(); ++i) ft[i] = (registros[i].t - registros[i - 1].t) * 1000.0;
    }
    std::vector<double> todos;
    for (std::uint64_t k = 0; k < pasadas; ++k) {
        // Each pass is half-open, so a frame on the boundary falls in the later pass alone. With
        // calentar 4 and passes of 12 s, the first covers 4 to 16 and the second 16 to 28.
        const double desde = calentar + segundos_pasada * static_cast<double>(k);
        const double hasta = desde + segundos_pasada;
        double suma = 0.0;
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < registros.size(); ++i) {
            if (!std::isfinite(ft[i]) || registros[i].t < desde || registros[i].t >= hasta) continue;
            suma += ft[i];
            ++n;
            todos.push_back(ft[i]);
        }
        // The rate is frames over their summed times, not over the pass length: three frames of 20
        // ms give 50. A pass without usable frames gives 0, keeping one entry per pass.
        r.fps.push_back(suma > 0.0 ? static_cast<double>(n) / (suma / 1000.0) : 0.0);
    }
    std::sort(todos.begin(), todos.end());
    const std::size_t n = todos.size();
    r.fotogramas = n;
    if (n) {
        const auto en = [&](double q) {
            // With 50 sorted times, 0.99 gives floor(49.5) = 49, the slowest. The cap at n - 1
            // keeps the index inside the list.
            return todos[std::min(static_cast<std::size_t>(std::floor(q * static_cast<double>(n))), n - 1)];
        };
        r.p99_ms = en(0.99);
        r.p999_ms = en(0.999);
    }
    return r;
}

std::array<float, 2> escala_ajuste(std::uint32_t ventana_ancho, std::uint32_t ventana_alto, std::uint32_t ancho,
                                   std::uint32_t alto) {
    const float W = static_cast<float>(ventana_ancho), H = static_cast<float>(ventana_alto);
    const float w = static_cast<float>(ancho), h = static_cast<float>(alto);
    // std::min keeps its first argument when the comparison is undecided (a quotient not a number).
    const float s = std::min(W / w, H / h);
    // A 1920x1080 image in a 1600x1200 window gets s = 0.833 and returns {1, 0.75}, leaving bands
    // above and below.
    return {w * s / W, h * s / H};
}

std::string linea_info(const std::string& adaptador, const std::string& driver, const std::string& tipo,
                       const std::string& presentacion, bool dx12) {
    return fmt::format(R"({{"info":{{"adaptador":{},"driver":{},"tipo":{},"presentacion":{},"version":2,"api":"{}"}}}})",
                       entrecomillar_json(adaptador), entrecomillar_json(driver), entrecomillar_json(tipo),
                       entrecomillar_json(presentacion), dx12 ? "dx12" : "vulkan");
}

std::string linea_avance(float avance) { return fmt::format(R"({{"avance":{:.3f}}})", avance); }

std::string linea_estres(double seg, double fps, std::uint32_t errores) {
    return fmt::format(R"({{"estres":{{"seg":{:.1f},"fps":{:.1f},"errores":{}}}}})", seg, fps, errores);
}

std::string linea_fin_estres(std::uint32_t errores, std::uint64_t fotogramas) {
    return fmt::format(R"({{"fin_estres":{{"errores":{},"fotogramas":{}}}}})", errores, fotogramas);
}

std::string linea_fin(const Resumen& r, std::uint32_t errores, std::uint32_t gemas) {
    std::string fps;
    for (std::size_t i = 0; i < r.fps.size(); ++i) fps += fmt::format("{}{:.2f}", i ? "," : "", r.fps[i]);
    return fmt::format(
        R"({{"fin":{{"fps":[{}],"p99_ms":{:.3f},"p999_ms":{:.3f},"fotogramas":{},"medida":"{}","errores":{},"gemas":{}}}}})",
        fps, r.p99_ms, r.p999_ms, r.fotogramas, r.gpu ? "gpu" : "reloj", errores, gemas);
}

std::string linea_error(const std::string& texto) { return "{\"error\":" + entrecomillar_json(texto) + "}"; }

}  // namespace bench_gpu
