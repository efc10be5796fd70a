#pragma once
// The font families this machine has, as the HUD's drawing finds them: the names a layout's
// `fuente` can take and still be drawn in its own face.
#include <cstddef>
#include <string>
#include <vector>

namespace hud {

// A machine with every font package has a few thousand families; past this the rest are left out.
inline constexpr std::size_t kMaxFuentes = 4000;

// Sorted, without repeats, valid UTF-8; empty when the font system cannot be read.
std::vector<std::string> fuentes_instaladas();

}  // namespace hud
