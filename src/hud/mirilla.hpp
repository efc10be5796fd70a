#pragma once
// What the overlays share of the crosshair's module: reading their colour texts.
#include <cstdint>
#include <string_view>

namespace mirilla {

// "#rrggbb" as 0xRRGGBB; any other text is white, so a bad colour still draws.
std::uint32_t color_rgb(std::string_view texto);

}  // namespace mirilla
