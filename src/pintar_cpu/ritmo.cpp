/*
 * Keeps one deadline for the next frame, which vencido reports once and clears.
 */
#include "pintar_cpu/ritmo.hpp"

#include <algorithm>

namespace pintar_cpu {

void Ritmo::programar(std::chrono::nanoseconds retraso, Instante ahora) {
    Instante candidato = ahora + retraso;
    if (ultimo_) candidato = std::max(candidato, *ultimo_ + kEntreCuadros);
    // The earlier one wins: with 20 ms pending, asking for 40 changes nothing.
    if (plazo_) candidato = std::min(candidato, *plazo_);
    plazo_ = candidato;
}

bool Ritmo::vencido(Instante ahora) {
    if (!plazo_ || *plazo_ > ahora) return false;
    plazo_.reset();
    return true;
}

}  // namespace pintar_cpu
