#pragma once
// The keys the phone presses on the PC: its named keys, and key combinations sent as one batch.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace movil {

// The virtual-key code of one of the phone's key names ("esc", "intro", "arriba"…); nothing for
// any other name.
std::optional<std::uint16_t> tecla_por_nombre(std::string_view nombre);

// Presses the keys in order and lets them go in reverse order, in one batch.
nucleo::Resultado<void> pulsar_tecla(const std::vector<std::uint16_t>& teclas);

// Types an already cleaned text in one batch; an empty one sends nothing.
nucleo::Resultado<void> escribir_texto(std::string_view texto);

// The pointer moved by x, y pixels, each kept within −2000 … 2000 and cut toward zero (a NaN is 0).
nucleo::Resultado<void> mover_raton(double x, double y);
// The wheel turned by y units (120 a notch), kept within −1200 … 1200.
nucleo::Resultado<void> girar_rueda(double y);
// The right button when `id` is "der", else the left one.
nucleo::Resultado<void> clic_raton(std::string_view id);

constexpr std::uint16_t kTeclaPlayPausa = 0xB3;

}  // namespace movil
