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

constexpr std::uint16_t kTeclaPlayPausa = 0xB3;

}  // namespace movil
