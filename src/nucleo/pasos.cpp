/*
 * Keeps a bounded ring of timestamped steps behind a try-lock, so neither noting nor printing
 * waits for another thread; the free functions use the current context's ring.
 */
#include "nucleo/pasos.hpp"

#include <cmath>

#include <fmt/core.h>

#include "nucleo/contexto.hpp"

namespace nucleo {

namespace {
constexpr std::size_t kMaxPasos = 20;
}  // namespace

void Pasos::anotar(const char* texto) {
    auto g = anillo.intentar();
    if (!g || g->envenenado()) return;
    auto& pasos = **g;
    // At 20 steps the oldest leaves first.
    if (pasos.size() >= kMaxPasos) pasos.pop_front();
    pasos.push_back({reloj::monotono(), texto});
}

std::string Pasos::recientes() {
    auto g = anillo.intentar();
    if (!g || g->envenenado()) return "(ocupado)";
    auto ahora = reloj::monotono();
    std::string bloque;
    for (const auto& p : **g) {
        double s = std::chrono::duration<double>(ahora - p.momento).count();
        // An age below zero, possible if the clock source changes between the two reads, prints as
        // 0.0.
        if (!(s > 0)) s = 0.0;
        if (!bloque.empty()) bloque += '\n';
        bloque += fmt::format("hace {:.1f} s: {}", s, p.texto);
    }
    return bloque;
}

void anotar_paso(const char* texto) { contexto().pieza<Pasos>().anotar(texto); }
std::string pasos_recientes() { return contexto().pieza<Pasos>().recientes(); }

}  // namespace nucleo
