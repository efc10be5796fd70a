#include "nucleo/pasos.hpp"

#include <cmath>
#include <deque>

#include <fmt/core.h>

#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"

namespace nucleo {

namespace {

constexpr std::size_t kMaxPasos = 20;

struct Paso {
    reloj::Mono::time_point momento;
    const char* texto;
};

Cerrojo<std::deque<Paso>>& anillo() {
    static Cerrojo<std::deque<Paso>> a;
    return a;
}

std::optional<Cerrojo<std::deque<Paso>>::Guardia>& guardia_de_prueba() {
    static std::optional<Cerrojo<std::deque<Paso>>::Guardia> g;
    return g;
}

}  // namespace

void anotar_paso(const char* texto) {
    auto g = anillo().intentar();
    if (!g || g->envenenado()) return;
    auto& pasos = **g;
    if (pasos.size() >= kMaxPasos) pasos.pop_front();
    pasos.push_back({reloj::monotono(), texto});
}

std::string pasos_recientes() {
    auto g = anillo().intentar();
    if (!g || g->envenenado()) return "(ocupado)";
    auto ahora = reloj::monotono();
    std::string bloque;
    for (const auto& p : **g) {
        double s = std::chrono::duration<double>(ahora - p.momento).count();
        if (!(s > 0)) s = 0.0;
        if (!bloque.empty()) bloque += '\n';
        bloque += fmt::format("hace {:.1f} s: {}", s, p.texto);
    }
    return bloque;
}

void pasos_bloquear_para_prueba() { guardia_de_prueba().emplace(anillo().bloquear()); }
void pasos_soltar_para_prueba() { guardia_de_prueba().reset(); }
void pasos_vaciar_para_prueba() {
    auto g = anillo().bloquear();
    g->clear();
    anillo().sanar();
}

}  // namespace nucleo
