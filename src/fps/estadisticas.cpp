/*
 * Reduces the frame times of one process to fixed-size counters and derives its figures from them.
 * agregar_frame filters a frame, feeds the live window and may hold it in a menu batch;
 * anotar_frame counts what passes; the readers at the end only compute. The state is all in the
 * Estadisticas passed in and nothing here locks it, so callers must keep readers and the writer
 * apart.
 */
#include "fps/estadisticas.hpp"

#include <cmath>

namespace fps {

namespace {

// A batch of one second of a menu-limited game is menu time when its mean sits within 3 % of a
// limit and at least nine frames in ten sit within 15 % of it.
bool es_menu(const std::vector<FramePendiente>& lote, double suma, double limite) {
    const double n = static_cast<double>(lote.size());
    const double media = suma / n;
    // With a limit of 16.67 ms, 60 frames pass as menu when their mean lies between about 16.17
    // and 17.17 ms and at least 54 of them are within 2.5 ms of it. The batch must not be empty,
    // as the mean divides by its size.
    if (std::fabs(media - limite) > 0.03 * limite) return false;
    std::size_t k = 0;
    for (const auto& f : lote)
        if (std::fabs(f.ms - limite) <= 0.15 * limite) ++k;
    return 10.0 * static_cast<double>(k) >= 9.0 * n;
}

}  // namespace

void anotar_frame(Estadisticas& e, double ms, bool hay_gpu, double gpu, bool generado, bool emitiendo) {
    if (!e.histograma) e.histograma = std::make_unique<std::array<std::uint32_t, kCubetas>>();
    if (generado) ++e.generados;
    if (emitiendo) ++e.en_directo;
    const double pos = std::floor(ms / kAnchoCubeta);
    std::size_t cubeta = 0;
    // 16.67 ms gives 333.4 and lands in bucket 333; the last bucket takes everything from 249.95
    // ms up.
    if (pos >= static_cast<double>(kCubetas - 1))
        cubeta = kCubetas - 1;
    else if (pos > 0)
        cubeta = static_cast<std::size_t>(pos);
    ++(*e.histograma)[cubeta];
    ++e.frames;
    e.ms += ms;
    if (hay_gpu && gpu >= 0) {
        e.gpu_ocupada += std::min(gpu, ms);
        e.gpu_frames += ms;
    }
    if (ms > kTironMs) ++e.tirones;
}

void agregar_frame(Estadisticas& e, double ms, std::optional<double> gpu, bool generado, bool emitiendo) {
    // A non-number would poison the total and with it every later frame of the process.
    if (!std::isfinite(ms)) return;
    e.total_ms += ms;
    // Runs before the warm-up test, so the overlay has a rate during the first minute too.
    if (ms > 0 && ms < kVentanaMs) {
        e.ventana.push_back(ms);
        e.suma_ventana += ms;
        while (e.suma_ventana > kVentanaMs && e.ventana.size() > 1) {
            e.suma_ventana -= e.ventana.front();
            e.ventana.pop_front();
        }
        e.ultimo_frame = nucleo::reloj::monotono();
    }
    if (e.total_ms < kCalentamientoMs || ms < kMinimoMs) return;
    // A long frame counts as a stutter but adds nothing to e.ms, which is why fps_medio subtracts
    // largos from the frames.
    if (ms > kNormalMaxMs) {
        if (ms <= kLargoMaxMs) {
            if (!e.histograma) e.histograma = std::make_unique<std::array<std::uint32_t, kCubetas>>();
            ++(*e.histograma)[kCubetas - 1];
            ++e.frames;
            ++e.largos;
            ++e.tirones;
        }
        return;
    }
    if (e.limites_menu.empty()) {
        anotar_frame(e, ms, gpu.has_value(), gpu.value_or(0), generado, emitiendo);
        return;
    }
    e.pendientes.push_back({gpu.has_value(), gpu.value_or(0), ms, generado});
    e.suma_pendientes += ms;
    if (e.suma_pendientes < kLoteMenuMs) return;
    std::vector<FramePendiente> lote;
    lote.swap(e.pendientes);
    const double suma = e.suma_pendientes;
    e.suma_pendientes = 0;
    for (double limite : e.limites_menu)
        if (es_menu(lote, suma, limite)) return;
    for (const auto& f : lote) anotar_frame(e, f.ms, f.hay_gpu, f.gpu, f.generado, emitiendo);
}

std::optional<double> fps_medio(const Estadisticas& e) {
    if (e.frames <= e.largos || !(e.ms > 0)) return std::nullopt;
    return 1000.0 * static_cast<double>(e.frames - e.largos) / e.ms;
}

std::optional<double> percentil_ms(const Estadisticas& e, double parte) {
    if (!e.histograma || e.frames == 0) return std::nullopt;
    // 101 frames and a share of 0.5 give rank 51. Rank 0 is raised to 1, or an empty first bucket
    // would already reach it.
    auto rango = static_cast<std::uint64_t>(std::ceil(parte * static_cast<double>(e.frames)));
    if (rango == 0) rango = 1;
    std::uint64_t acumulado = 0;
    for (std::size_t i = 0; i < kCubetas; ++i) {
        acumulado += (*e.histograma)[i];
        if (acumulado >= rango) return (static_cast<double>(i) + 0.5) * kAnchoCubeta;
    }
    return (static_cast<double>(kCubetas) - 0.5) * kAnchoCubeta;
}

std::optional<double> fps_ventana(const Estadisticas& e) {
    if (e.ventana.empty() || !(e.suma_ventana > 0)) return std::nullopt;
    return 1000.0 * static_cast<double>(e.ventana.size()) / e.suma_ventana;
}

}  // namespace fps
