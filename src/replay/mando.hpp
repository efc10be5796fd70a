#pragma once
// A gamepad's buttons as the clip combination stores them: XInput's mask, with 0x0400 and 0x0800
// standing for the left and right triggers pressed at least half way.
#include <cstdint>
#include <optional>

namespace plataforma {
struct EstadoMando;
}

namespace replay {

// One pad's state as that mask.
std::uint16_t mascara_mando(const plataforma::EstadoMando& e);

// Nothing when no pad answers at that user index (0 to 3).
std::optional<std::uint16_t> botones_mando(unsigned indice);

// The union over the four user indices; 0 when nothing is held or no pad is connected.
std::uint16_t botones_de_todos();

}  // namespace replay
