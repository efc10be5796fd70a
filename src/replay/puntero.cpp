/*
 * Clips the pointer's shape to the picture once, then blends the remaining pixels in place, row by
 * row.
 */
#include "replay/puntero.hpp"

#include <algorithm>

namespace replay::escena {

void preparar_fotograma(const plataforma::PunteroPantalla& p, std::uint8_t* bgra, int paso, std::uint32_t ancho,
                        std::uint32_t alto, std::uint32_t formato) {
    if (!p.visible || p.argb.empty() || !bgra) return;
    if (formato != kFormatoBgra && formato != kFormatoBgrx) return;
    if (p.argb.size() < std::size_t(p.ancho) * p.alto) return;
    // The position is that of the pointer's tip, so the shape's corner may lie outside the
    // picture: x = 2 with the tip at 5 gives x0 = -3, and drawing starts at the shape's column 3.
    // A shape wholly outside leaves an empty range.
    const std::int64_t x0 = std::int64_t(p.x) - p.x_punta, y0 = std::int64_t(p.y) - p.y_punta;
    const std::int64_t desde_x = std::max<std::int64_t>(0, -x0), desde_y = std::max<std::int64_t>(0, -y0);
    const std::int64_t hasta_x = std::min<std::int64_t>(p.ancho, std::int64_t(ancho) - x0);
    const std::int64_t hasta_y = std::min<std::int64_t>(p.alto, std::int64_t(alto) - y0);
    for (std::int64_t f = desde_y; f < hasta_y; ++f) {
        std::uint8_t* fila = bgra + (y0 + f) * paso;
        for (std::int64_t c = desde_x; c < hasta_x; ++c) {
            const std::uint32_t s = p.argb[std::size_t(f * p.ancho + c)];
            const std::uint32_t a = s >> 24;
            if (a == 0) continue;
            std::uint8_t* d = fila + (x0 + c) * 4;
            // Premultiplied source over the picture.
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t sc = (s >> (8 * k)) & 0xFF;
                // The 127 rounds the division: source 100 with alpha 128 over 200 gives 100 + 100
                // = 200. The cap stops a colour larger than its alpha from wrapping round.
                d[k] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, sc + (d[k] * (255 - a) + 127) / 255));
            }
        }
    }
}

}  // namespace replay::escena
