/*
 * Draws textured triangle meshes into a canvas of 32-bit pixels on the processor. `rasterizar`
 * clips each triangle to its mesh's rectangle and the canvas, finds the covered run of pixels on
 * each row, and paints it by the cheapest way that fits: a plain fill, one colour blended, or
 * colour and texture worked out per pixel. Textures come from `AlmacenTexturas`, and a mesh whose
 * texture is not stored yet draws nothing. Colours are premultiplied floats in 0..255 until
 * `empaquetar` rounds them. Texels keep red in the low byte, canvas pixels keep blue there.
 */
#include "pintar_cpu/pintar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pintar_cpu {

namespace {

// Halves away from zero, saturating into an int.
int redondear(float v) {
    // Colour channels and pixel coordinates: the truncation and the fraction it leaves give the
    // same result as the C library's rounding, without a call per pixel.
    if (v > -8388608.0f && v < 8388608.0f) {
        int i = static_cast<int>(v);
        // In this range the integer converts back to float exactly, so this is the true fraction:
        // −2.5 truncates to −2, leaves −0.5 and becomes −3.
        const float resto = v - static_cast<float>(i);
        if (resto >= 0.5f) ++i;
        else if (resto <= -0.5f) --i;
        return i;
    }
    // NaN fails both comparisons above and arrives here.
    if (std::isnan(v)) return 0;
    const float r = std::round(v);
    if (r <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    // The largest int becomes 2^31 as a float, one more than an int holds, so equality must
    // saturate too.
    if (r >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

// Truncates towards zero and saturates, as converting a float out of range is undefined. Callers
// apply floor or ceil first where the direction matters.
int a_entero(float v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Clamped after rounding, so a blend that goes slightly over 255 stays at full instead of wrapping
// to dark.
std::uint8_t canal(float v) { return static_cast<std::uint8_t>(std::clamp(redondear(v), 0, 255)); }

Color de_texel(std::uint32_t t) {
    return {static_cast<float>(t & 0xFF), static_cast<float>((t >> 8) & 0xFF), static_cast<float>((t >> 16) & 0xFF),
            static_cast<float>(t >> 24)};
}

// Takes the nearest texel, with `u` and `v` already in texels. Coordinates past an edge use the
// edge texel, and NaN counts as 0.
inline Color muestrear(const Textura& t, float u, float v) {
    const int col = std::min(t.ancho - 1, a_entero(std::max(0.0f, u)));
    const int fila = std::min(t.alto - 1, a_entero(std::max(0.0f, v)));
    const std::size_t i = static_cast<std::size_t>(fila) * static_cast<std::size_t>(t.ancho) + static_cast<std::size_t>(col);
    // An empty texture makes `col` or `fila` −1, and the texels may be fewer than the size says.
    // White leaves the vertex colour as it is in `por_texel`.
    if (col < 0 || fila < 0 || i >= t.texeles.size()) return {255, 255, 255, 255};
    return de_texel(t.texeles[i]);
}

Color por_texel(const Color& c, const Color& t) {
    // 255 stands for one, and the product of two premultiplied colours is itself premultiplied.
    return {c.r * t.r / 255.0f, c.g * t.g / 255.0f, c.b * t.b / 255.0f, c.a * t.a / 255.0f};
}

// Colour counts as well as alpha: a premultiplied colour with zero alpha still adds light to the
// pixel.
bool visible(const Color& c) { return c.a > 0.5f || c.r + c.g + c.b > 1.5f; }

// One edge of a triangle: its numerator e(x, y) = a·x + b·y + c, which the area divides into the
// weight of the vertex across from it; the sign of the area says which side is inside.
struct Arista {
    float a = 0, b = 0, c = 0;
    bool arriba_izquierda = false;
    float en(float x, float y) const { return a * x + b * y + c; }
};

}  // namespace

void AlmacenTexturas::actualizar(const ActualizacionTextura& a) {
    // Without a position the data replaces the whole texture, size included; with one it is a
    // patch onto a stored texture.
    if (!a.posicion) {
        texturas_[a.id] = a.datos;
        return;
    }
    auto it = texturas_.find(a.id);
    // A patch for an id that is not stored is dropped, since nothing tells the full size.
    if (it == texturas_.end()) return;
    Textura& t = it->second;
    const auto [x0, y0] = *a.posicion;
    for (int f = 0; f < a.datos.alto; ++f) {
        const int y = y0 + f;
        // Rows before the texture are skipped one by one, while the first row past its end stops
        // the loop, as later ones lie further out. Columns follow the same rule.
        if (y < 0) continue;
        if (y >= t.alto) break;
        for (int c = 0; c < a.datos.ancho; ++c) {
            const int x = x0 + c;
            if (x < 0) continue;
            if (x >= t.ancho) break;
            const std::size_t origen = static_cast<std::size_t>(f) * static_cast<std::size_t>(a.datos.ancho) + static_cast<std::size_t>(c);
            const std::size_t destino = static_cast<std::size_t>(y) * static_cast<std::size_t>(t.ancho) + static_cast<std::size_t>(x);
            // Both indices are checked because either texel list may be shorter than its width
            // times height.
            if (origen < a.datos.texeles.size() && destino < t.texeles.size()) t.texeles[destino] = a.datos.texeles[origen];
        }
    }
}

// Null for an unknown id; otherwise a pointer into the store, so a later patch shows through it.
const Textura* AlmacenTexturas::buscar(std::uint64_t id) const {
    auto it = texturas_.find(id);
    return it == texturas_.end() ? nullptr : &it->second;
}

std::uint32_t empaquetar(const Color& c) {
    // Alpha is dropped: red 255, green 128, blue 0 give 0xFF8000.
    return static_cast<std::uint32_t>(canal(c.r)) << 16 | static_cast<std::uint32_t>(canal(c.g)) << 8 | canal(c.b);
}

std::uint32_t mezclar(const Color& c, std::uint32_t pixel) {
    // The source is premultiplied, so only the pixel below is scaled. Red 128 at alpha 128 over
    // white keeps 127/255 of the white: red 128 + 127 = 255, green and blue 127.
    const float f = 1.0f - c.a / 255.0f;
    return empaquetar({c.r + static_cast<float>((pixel >> 16) & 0xFF) * f, c.g + static_cast<float>((pixel >> 8) & 0xFF) * f,
                       c.b + static_cast<float>(pixel & 0xFF) * f, 255.0f});
}

void rasterizar(Lienzo& lienzo, const Malla& malla, float ppp, const AlmacenTexturas& texturas) {
    if (texturas.vacio()) return;
    const Textura* tex = texturas.buscar(malla.textura);
    if (!tex) return;
    // The rectangle goes from points to whole pixels and is cut to the canvas; every later write
    // stays inside these four bounds.
    const int izquierda = std::max(0, redondear(malla.recorte.min_x * ppp));
    const int arriba = std::max(0, redondear(malla.recorte.min_y * ppp));
    const int derecha = std::min(lienzo.ancho, redondear(malla.recorte.max_x * ppp));
    const int abajo = std::min(lienzo.alto, redondear(malla.recorte.max_y * ppp));
    if (izquierda >= derecha || arriba >= abajo || malla.indices.size() < 3) return;
    const float tw = static_cast<float>(tex->ancho), th = static_cast<float>(tex->alto);

    for (std::size_t i = 0; i + 2 < malla.indices.size(); i += 3) {
        const std::uint32_t ids[3] = {malla.indices[i], malla.indices[i + 1], malla.indices[i + 2]};
        // One bad index drops its triangle, not the mesh.
        if (ids[0] >= malla.vertices.size() || ids[1] >= malla.vertices.size() || ids[2] >= malla.vertices.size()) continue;
        const Vertice* v[3] = {&malla.vertices[ids[0]], &malla.vertices[ids[1]], &malla.vertices[ids[2]]};
        float x[3], y[3], u[3], w[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = v[k]->x * ppp;
            y[k] = v[k]->y * ppp;
            u[k] = v[k]->u * tw;
            w[k] = v[k]->v * th;
        }
        // Twice the area, with a sign that depends on the winding; both windings are drawn.
        const float area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        // Written as a negation so that a NaN area is skipped as well.
        if (!(std::fabs(area) >= 1e-6f)) continue;
        const int c0 = std::max(a_entero(std::floor(std::min({x[0], x[1], x[2]}))), izquierda);
        const int c1 = std::min(a_entero(std::ceil(std::max({x[0], x[1], x[2]}))), derecha);
        const int f0 = std::max(a_entero(std::floor(std::min({y[0], y[1], y[2]}))), arriba);
        const int f1 = std::min(a_entero(std::ceil(std::max({y[0], y[1], y[2]}))), abajo);
        if (c0 >= c1 || f0 >= f1) continue;

        // Multiplying by this makes the inside positive for either winding.
        const float s = area > 0 ? 1.0f : -1.0f;
        Arista e[3];
        for (int k = 0; k < 3; ++k) {
            // Edge k joins the other two vertices, so its value is zero along them and equals
            // `area` at vertex k. For (0,0), (4,0), (0,4) the area is 16 and edge 0 is −4x − 4y +
            // 16; at the centre (0.5, 0.5) that is 12, a weight of 0.75.
            const int n = (k + 1) % 3, p = (k + 2) % 3;
            // ((xp − xn)(y − yn) − (yp − yn)(x − xn)), written out as a·x + b·y + c.
            e[k].a = -(y[p] - y[n]);
            e[k].b = x[p] - x[n];
            e[k].c = (y[p] - y[n]) * x[n] - (x[p] - x[n]) * y[n];
            const float dy = s * (y[p] - y[n]), dx = s * (x[p] - x[n]);
            // Two triangles on opposite sides of a shared edge run along it in opposite
            // directions, so exactly one of them owns it. A pixel centre lying on the edge is then
            // painted once, with no gap and no double blend.
            e[k].arriba_izquierda = dy > 0 || (dy == 0 && dx < 0);
        }
        auto cubierto = [&](int px, float cy) {
            const float cx = static_cast<float>(px) + 0.5f;
            for (const auto& a : e) {
                const float val = s * a.en(cx, cy);
                if (val > 0) continue;
                if (val == 0 && a.arriba_izquierda) continue;
                return false;
            }
            return true;
        };

        // All three corners on nearly the same texel: one sample serves the whole triangle.
        const bool texel_fijo = std::fabs(u[1] - u[0]) <= 0.01f && std::fabs(u[2] - u[0]) <= 0.01f &&
                                std::fabs(w[1] - w[0]) <= 0.01f && std::fabs(w[2] - w[0]) <= 0.01f;
        const Color fijo = texel_fijo ? muestrear(*tex, u[0], w[0]) : Color{};
        const auto igual = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
        const bool solido = texel_fijo && igual(v[0]->color, v[1]->color) && igual(v[0]->color, v[2]->color);
        const Color color_solido = solido ? por_texel(v[0]->color, fijo) : Color{};
        // From 254.5 up alpha rounds to 255, so the pixels can be overwritten without reading
        // them.
        const bool opaco = solido && color_solido.a >= 254.5f;
        const std::uint32_t empaquetado = opaco ? empaquetar(color_solido) : 0;
        if (solido && !opaco && !visible(color_solido)) continue;

        // The run's ends need only be near: the coverage test below moves them onto the exact
        // pixels, so a multiplication by the reciprocal stands in for a division on every row.
        float inversa[3];
        // The zero for a horizontal edge is never used, as the row loop handles that edge before
        // reaching its limit.
        for (int k = 0; k < 3; ++k) inversa[k] = e[k].a == 0 ? 0.0f : 1.0f / (s * e[k].a);
        for (int fila = f0; fila < f1; ++fila) {
            const float cy = static_cast<float>(fila) + 0.5f;
            // The run from the edge equations, then its ends checked against the coverage test.
            float desde = static_cast<float>(c0), hasta = static_cast<float>(c1);
            bool vacia = false;
            for (int k = 0; k < 3; ++k) {
                const Arista& a = e[k];
                const float aa = s * a.a, resto = s * (a.b * cy + a.c);
                if (aa == 0) {
                    // A horizontal edge has one value along the whole row, so it admits or rejects
                    // the row entire.
                    if (!(resto > 0 || (resto == 0 && a.arriba_izquierda))) vacia = true;
                    continue;
                }
                // aa·(x + 0.5) + resto > 0  ⇔  x > −resto/aa − 0.5 (for aa > 0), the reverse for aa < 0.
                const float limite = -resto * inversa[k] - 0.5f;
                if (aa > 0) desde = std::max(desde, std::floor(limite));
                else hasta = std::min(hasta, std::ceil(limite) + 1.0f);
            }
            if (vacia) continue;
            // The first two loops trim pixels the estimate wrongly took, the last two recover any
            // it missed, within `c0` and `c1`. For the triangle above on row 0, edge 0 gives a
            // limit of 3 and so an end of 4; pixel 3 has its centre exactly on that edge, which
            // the triangle owns, so the run is 0 to 4.
            int x0 = std::max(c0, a_entero(desde)), x1 = std::min(c1, a_entero(hasta));
            while (x0 < x1 && !cubierto(x0, cy)) ++x0;
            while (x1 > x0 && !cubierto(x1 - 1, cy)) --x1;
            while (x0 > c0 && cubierto(x0 - 1, cy)) --x0;
            while (x1 < c1 && cubierto(x1, cy)) ++x1;
            if (x0 >= x1) continue;
            // Rows follow one another with no padding, `ancho` pixels apart.
            std::uint32_t* p = lienzo.pixeles + static_cast<std::size_t>(fila) * static_cast<std::size_t>(lienzo.ancho);
            if (opaco) {
                std::fill(p + x0, p + x1, empaquetado);
                continue;
            }
            if (solido) {
                for (int px = x0; px < x1; ++px) p[px] = mezclar(color_solido, p[px]);
                continue;
            }
            for (int px = x0; px < x1; ++px) {
                const float cx = static_cast<float>(px) + 0.5f;
                float pw[3];
                // The sign is not applied here: edge value and area share it, so inside weights
                // come out positive and add up to one.
                for (int k = 0; k < 3; ++k) pw[k] = e[k].en(cx, cy) / area;
                const Color t = texel_fijo ? fijo
                                           : muestrear(*tex, pw[0] * u[0] + pw[1] * u[1] + pw[2] * u[2],
                                                       pw[0] * w[0] + pw[1] * w[1] + pw[2] * w[2]);
                Color c;
                c.r = pw[0] * v[0]->color.r + pw[1] * v[1]->color.r + pw[2] * v[2]->color.r;
                c.g = pw[0] * v[0]->color.g + pw[1] * v[1]->color.g + pw[2] * v[2]->color.g;
                c.b = pw[0] * v[0]->color.b + pw[1] * v[1]->color.b + pw[2] * v[2]->color.b;
                c.a = pw[0] * v[0]->color.a + pw[1] * v[1]->color.a + pw[2] * v[2]->color.a;
                c = por_texel(c, t);
                // A colour too faint to show leaves the pixel untouched.
                if (visible(c)) p[px] = mezclar(c, p[px]);
            }
        }
    }
}

}  // namespace pintar_cpu
