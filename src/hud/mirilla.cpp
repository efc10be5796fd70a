/*
 * Reads a "#rrggbb" text into one number, falling back to white.
 */
#include "hud/mirilla.hpp"

#include "nucleo/hex.hpp"

namespace mirilla {

std::uint32_t color_rgb(std::string_view texto) {
    constexpr std::uint32_t kBlanco = 0xFFFFFF;
    if (texto.size() != 7 || texto.front() != '#') return kBlanco;
    const auto b = nucleo::de_hex(texto.substr(1));
    if (!b) return kBlanco;
    std::uint32_t v = 0;
    // Each byte moves the earlier ones up: "#ff8000" gives 0xFF8000.
    for (unsigned char c : *b) v = v << 8 | c;
    return v;
}

}  // namespace mirilla
