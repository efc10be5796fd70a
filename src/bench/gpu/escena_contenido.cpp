/*
 * Computes on the CPU the content the benchmark scene is built from: terrain height, gem mesh and
 * placement, camera path, lights and uniform data, plus the choices of surface size, format and
 * present mode. Integer hashes feed lattice noise, the noise feeds altura, and altura decides
 * where gems sit and how high the camera and lights ride. Each function depends only on its
 * arguments and constants, so equal inputs give equal output on a given build and there is no call
 * order to respect. Meshes, gems and uniforms leave as flat float arrays whose element order is
 * their layout.
 */
#include "bench/gpu/escena_contenido.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace bench_gpu {

namespace {

// The card's float-to-int conversion is undefined out of range; here it saturates, and a value
// that is not a number counts as 0, so a stray point never reaches undefined behaviour.
std::int32_t entero(float v) {
    if (std::isnan(v)) return 0;
    // As a float, 2147483647 rounds up to 2147483648, so >= catches the first value that no longer
    // fits and the cast below only sees representable ones.
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

float mezclar(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// Unsigned arithmetic wraps by definition, and the mixing relies on it. The top four bits of v
// choose a shift from 4 to 19, so the shift stays below the word width.
std::uint32_t hashu(std::uint32_t x) {
    const std::uint32_t v = x * 747796405u + 2891336453u;
    const std::uint32_t w = ((v >> ((v >> 28) + 4u)) ^ v) * 277803737u;
    return (w >> 22) ^ w;
}

// Dropping 8 bits leaves 24, which a float holds exactly; the largest result is 16777215/16777216,
// so 1.0 is never returned.
float hashf(std::uint32_t x) { return static_cast<float>(hashu(x) >> 8) / 16'777'216.0f; }

// Negative cells become large unsigned values, which keeps the multiplication well defined.
// Hashing uy before the xor treats the two axes differently, so swapped coordinates do not simply
// share a value.
float hash2(std::int32_t ix, std::int32_t iy) {
    const auto ux = static_cast<std::uint32_t>(ix);
    const auto uy = static_cast<std::uint32_t>(iy);
    return static_cast<float>(hashu((ux * 1597334677u) ^ hashu(uy)) >> 8) / 16'777'216.0f;
}

// Blends the hashes of the four surrounding lattice corners. The weights 3f²-2f³ have zero slope
// at 0 and 1, so adjoining cells meet without a crease.
float ruido(float x, float y) {
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const std::int32_t ix = entero(fx0), iy = entero(fy0);
    const float fx = x - fx0, fy = y - fy0;
    const float ux = fx * fx * (3.0f - 2.0f * fx);
    const float uy = fy * fy * (3.0f - 2.0f * fy);
    // The neighbours wrap like the card's 32-bit integers.
    const auto mas = [](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
    };
    const float a = hash2(ix, iy), b = hash2(mas(ix), iy);
    const float c = hash2(ix, mas(iy)), d = hash2(mas(ix), mas(iy));
    return mezclar(mezclar(a, b, ux), mezclar(c, d, ux), uy);
}

// Four octaves weighted 0.5, 0.25, 0.125 and 0.0625, so the sum stays below about 0.94. The
// offsets keep the octaves from all sharing a lattice corner at the origin.
float fbm(float x, float y) {
    float suma = 0.0f, amplitud = 0.5f;
    for (int o = 0; o < 4; ++o) {
        suma += amplitud * ruido(x, y);
        amplitud *= 0.5f;
        x = x * 2.07f + 5.3f;
        y = y * 2.07f + 1.7f;
    }
    return suma;
}

float altura(float x, float z) {
    float suma = 0.0f, amplitud = 1.0f;
    float px = x * 0.011f, py = z * 0.011f;
    for (int o = 0; o < 5; ++o) {
        suma += amplitud * ruido(px, py);
        amplitud *= 0.5f;
        px = px * 2.03f + 17.0f;
        py = py * 2.03f + 9.0f;
    }
    // The quadratic term raises a bowl around the centre: nothing at the origin, 55 units at a
    // distance of 190. The noise sum lies between 0 and about 1.94, so the ground at the origin
    // falls between -26.5 and about 31.6.
    const float r = std::sqrt(x * x + z * z) / 190.0f;
    return (suma - 0.75f) * 30.0f + 55.0f * r * r - 4.0f;
}

namespace escena {

namespace {

Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float punto(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cruz(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The floor on the length turns a zero vector into zero instead of dividing by zero.
Vec3 normalizar(Vec3 v) { return v * (1.0f / std::max(std::sqrt(punto(v, v)), 1e-9f)); }

// The ground under a point, never below the water.
float suelo(float x, float z) { return std::max(altura(x, z), 0.0f); }

}  // namespace

Vec3 paleta(std::uint32_t i) {
    static constexpr Vec3 kColores[8] = {
        {1.0f, 0.28f, 0.0f}, {1.0f, 0.64f, 0.05f}, {0.01f, 0.81f, 0.66f}, {1.0f, 0.12f, 0.48f},
        {0.05f, 0.33f, 1.0f}, {0.43f, 0.15f, 1.0f}, {0.03f, 0.79f, 0.35f}, {1.0f, 0.04f, 0.04f},
    };
    return kColores[i % 8];
}

// Appends three vertices of six floats, position then normal, all sharing the face normal so that
// facets shade flat. Callers may pass corners in either winding: the normal is turned away from
// the interior point (0, 0.1, 0), and swapping b and c keeps the winding in agreement with it.
// This holds only for a convex solid around that point.
void triangulo(Malla& malla, Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = cruz(b - a, c - a);
    n = n * (1.0f / std::max(std::sqrt(punto(n, n)), 1e-9f));
    const Vec3 centro = (a + b + c) * (1.0f / 3.0f);
    if (punto(centro - Vec3{0.0f, 0.1f, 0.0f}, n) < 0.0f) {
        n = n * -1.0f;
        std::swap(b, c);
    }
    for (const Vec3& p : {a, b, c})
        malla.flotantes.insert(malla.flotantes.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

// Each of 24 sectors gives one triangle of the flat top, two of the upper slope, two of the
// vertical band and one running down to the bottom point: 24 * 6 * 3 = 432 vertices, or 2592
// floats.
Malla malla_gema() {
    Malla m;
    m.flotantes.reserve(kVerticesGema * 6);
    const Vec3 cima{0.0f, 1.0f, 0.0f}, fondo{0.0f, -0.9f, 0.0f};
    for (std::uint32_t k = 0; k < 24; ++k) {
        const float a0 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / 24.0f;
        const float a1 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k + 1) / 24.0f;
        const auto t0 = [&](float r, float y) { return Vec3{r * std::cos(a0), y, r * std::sin(a0)}; };
        const auto t1 = [&](float r, float y) { return Vec3{r * std::cos(a1), y, r * std::sin(a1)}; };
        triangulo(m, cima, t1(0.55f, 1.0f), t0(0.55f, 1.0f));
        triangulo(m, t0(0.55f, 1.0f), t1(0.55f, 1.0f), t0(1.0f, 0.55f));
        triangulo(m, t0(1.0f, 0.55f), t1(0.55f, 1.0f), t1(1.0f, 0.55f));
        triangulo(m, t0(1.0f, 0.55f), t1(1.0f, 0.55f), t0(1.0f, 0.4f));
        triangulo(m, t0(1.0f, 0.4f), t1(1.0f, 0.55f), t1(1.0f, 0.4f));
        triangulo(m, t0(1.0f, 0.4f), t1(1.0f, 0.4f), fondo);
    }
    return m;
}

// Rejects ground lower than 0.4 above the water level, and about a quarter of the rest by r[2].
// Scale runs from 0.35 to 1.25, and about one gem in fifty is 3.5 times larger. Subtracting 0.2 of
// the scale sinks the gem into the ground in proportion to its size. The eight values returned are
// one instance record, and their order is its layout.
std::optional<Gema> gema_candidata(std::uint32_t semilla, const std::array<float, 8>& r, float x, float z, float h) {
    if (h < 0.4f || r[2] < 0.25f) return std::nullopt;
    float escala = 0.35f + 0.9f * r[3];
    if (r[4] < 0.02f) escala *= 3.5f;
    return Gema{x,
                h - 0.2f * escala,
                z,
                escala,
                1.2f * (r[5] - 0.5f),
                6.283f * r[6],
                static_cast<float>(semilla % 8),
                r[7] < 0.08f ? 1.0f : 0.0f};
}

// Walks a 200 by 200 grid of 2-unit cells spanning -200 to 200, with at most one gem per cell.
// r[0] and r[1] move the point inside its own cell: k = 100 with r[0] = 0.5 gives x = 1. The seed
// comes from the cell indices alone, so the placement is repeatable.
std::vector<float> colocar_gemas() {
    std::vector<float> gemas;
    for (std::uint32_t j = 0; j < 200; ++j) {
        for (std::uint32_t k = 0; k < 200; ++k) {
            const std::uint32_t semilla = hashu((k * 73856093u) ^ (j * 19349663u));
            std::array<float, 8> r{};
            for (std::uint32_t m = 1; m <= 8; ++m) r[m - 1] = hashf(semilla ^ (m * 0x9E3779B9u));
            const float x = -200.0f + 2.0f * (static_cast<float>(k) + r[0]);
            const float z = -200.0f + 2.0f * (static_cast<float>(j) + r[1]);
            if (auto g = gema_candidata(semilla, r, x, z, altura(x, z))) gemas.insert(gemas.end(), g->begin(), g->end());
        }
    }
    return gemas;
}

std::vector<float> una_gema_de_cada(const std::vector<float>& gemas, std::size_t paso) {
    std::vector<float> r;
    // A step of 0 would never advance the loop, so it counts as 1.
    paso = std::max<std::size_t>(paso, 1);
    // Copies whole records of eight floats: a step of 3 keeps gems 0, 3, 6 and so on. The i + 8
    // bound leaves out an incomplete record at the end.
    for (std::size_t i = 0; i + 8 <= gemas.size(); i += 8 * paso) r.insert(r.end(), gemas.begin() + i, gemas.begin() + i + 8);
    return r;
}

// Matrices are stored by columns, element (row f, column c) at c * 4 + f. The product applies b
// first and then a, hence projection times view in uniformes.
Matriz multiplicar(const Matriz& a, const Matriz& b) {
    Matriz m{};
    for (int c = 0; c < 4; ++c)
        for (int f = 0; f < 4; ++f) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + f] * b[c * 4 + k];
            m[c * 4 + f] = s;
        }
    return m;
}

void volcar_matriz(std::vector<float>& salida, const Matriz& m) { salida.insert(salida.end(), m.begin(), m.end()); }

// The view looks down -z and w becomes -z. Depth after the divide is 0 at kCerca and 1 at kLejos,
// the range Vulkan expects.
Matriz proyeccion(float aspecto) {
    const float r = kLejos / (kCerca - kLejos);
    Matriz m{};
    m[0] = kFocal / aspecto;
    m[5] = kFocal;
    m[10] = r;
    m[11] = -1.0f;
    m[14] = r * kCerca;
    return m;
}

// The axes d, u and -f form the rows of the rotation, and the dot products move the eye to the
// origin. u needs no normalising because d and f are already perpendicular unit vectors. arriba
// must not be parallel to the view direction, or d collapses to zero.
Matriz mirar(Vec3 ojo, Vec3 objetivo, Vec3 arriba) {
    const Vec3 f = normalizar(objetivo - ojo);
    const Vec3 d = normalizar(cruz(f, arriba));
    const Vec3 u = cruz(d, f);
    return Matriz{d.x, u.x, -f.x, 0.0f, d.y, u.y, -f.y, 0.0f, d.z, u.z, -f.z, 0.0f,
                  -punto(d, ojo), -punto(u, ojo), punto(f, ojo), 1.0f};
}

// Covers 470 units across and 1 to 800 in depth, mapped to 0 to 1. With the eye 350 units from the
// origin, as uniformes places it, the origin lands at depth 349/799, about 0.44.
Matriz ortografica_sol() {
    const float r = 1.0f / (1.0f - 800.0f);
    Matriz m{};
    m[0] = 2.0f / 470.0f;
    m[5] = 2.0f / 470.0f;
    m[10] = r;
    m[14] = r * 1.0f;
    m[15] = 1.0f;
    return m;
}

Vec3 sol() { return normalizar({-0.55f, 0.3f, -0.62f}); }

// From t = 0 to t = 12 the camera turns from -0.6 to 1.8 radians while closing in from 125 to 70
// units. The sine lifts it by up to 10 more units at t = 6. The target runs 0.45 radians ahead at
// 55% of the distance, and both heights follow suelo, so neither dips under the water.
Camara camara(float t) {
    const float u = t / 12.0f;
    const float a = 2.4f * u - 0.6f;
    const float d = 125.0f - 55.0f * u;
    Camara c;
    c.radio = d;
    c.angulo = a;
    const float x = d * std::cos(a), z = d * std::sin(a);
    c.posicion = {x, suelo(x, z) + 12.0f + 10.0f * std::sin(std::numbers::pi_v<float> * u), z};
    const float ox = 0.55f * d * std::cos(a + 0.45f), oz = 0.55f * d * std::sin(a + 0.45f);
    c.objetivo = {ox, suelo(ox, oz) + 3.0f, oz};
    return c;
}

std::vector<float> uniformes(float t, std::uint32_t ancho, std::uint32_t alto) {
    const Camara c = camara(t);
    const Vec3 adelante = normalizar(c.objetivo - c.posicion);
    const Vec3 derecha = normalizar(cruz(adelante, {0.0f, 1.0f, 0.0f}));
    const Vec3 arriba = cruz(derecha, adelante);
    // Raising each side to at least 1 keeps a zero size from dividing by zero.
    const float aspecto = static_cast<float>(std::max(ancho, 1u)) / static_cast<float>(std::max(alto, 1u));
    const Vec3 s = sol();

    // The order of these appends is the buffer layout: two matrices, five groups of four floats,
    // then eight floats per light. Vectors are padded to four floats, and the spare slot carries t
    // for the camera position and kTanMedioCampo for the forward axis.
    std::vector<float> u;
    u.reserve(kFlotantesEscena);
    volcar_matriz(u, multiplicar(proyeccion(aspecto), mirar(c.posicion, c.objetivo, {0.0f, 1.0f, 0.0f})));
    volcar_matriz(u, multiplicar(ortografica_sol(), mirar(s * 350.0f, {}, {0.0f, 1.0f, 0.0f})));
    u.insert(u.end(), {c.posicion.x, c.posicion.y, c.posicion.z, t});
    u.insert(u.end(), {s.x, s.y, s.z, 0.0f});
    u.insert(u.end(), {derecha.x, derecha.y, derecha.z, 0.0f});
    u.insert(u.end(), {arriba.x, arriba.y, arriba.z, 0.0f});
    u.insert(u.end(), {adelante.x, adelante.y, adelante.z, kTanMedioCampo});
    for (std::uint32_t i = 0; i < kLuces; ++i) {
        const float giro = 0.12f * t;
        // Even lights circle one way and odd ones the other. The radius, from 25 to 165, hashes
        // the index alone, so a light keeps its orbit from frame to frame while only angle and
        // height change.
        const float angulo = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 48.0f + (i % 2 == 0 ? giro : -giro);
        const float radio = 25.0f + 140.0f * hashf(7 * i + 1);
        const float x = radio * std::cos(angulo), z = radio * std::sin(angulo);
        const float y = suelo(x, z) + 3.0f + 1.5f * std::sin(static_cast<float>(i) + 0.9f * t);
        const Vec3 col = paleta(i);
        u.insert(u.end(), {x, y, z, 70.0f, col.x, col.y, col.z, 1.0f});
    }
    return u;
}

// Each level halves both sides, rounding down but never below 1: 1920 by 1080 at level 3 is 240 by
// 135. nivel must stay below 32 for the shift to be defined.
Tamano nivel_resplandor(Tamano render, std::uint32_t nivel) {
    return {std::max(render.ancho >> nivel, 1u), std::max(render.alto >> nivel, 1u)};
}

// Zero and negative sides become 1, since a swapchain image cannot have an empty extent; the upper
// clamp keeps the narrowing cast from wrapping.
Tamano tamano_superficie(std::int64_t ancho, std::int64_t alto) {
    const auto lado = [](std::int64_t v) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 1, std::numeric_limits<std::uint32_t>::max()));
    };
    return {lado(ancho), lado(alto)};
}

namespace {

bool es_srgb(VkFormat f) {
    switch (f) {
        case VK_FORMAT_R8_SRGB: case VK_FORMAT_R8G8_SRGB: case VK_FORMAT_R8G8B8_SRGB: case VK_FORMAT_B8G8R8_SRGB:
        case VK_FORMAT_R8G8B8A8_SRGB: case VK_FORMAT_B8G8R8A8_SRGB: case VK_FORMAT_A8B8G8R8_SRGB_PACK32: return true;
        default: return false;
    }
}

}  // namespace

// Prefers the first sRGB format in the order offered, because the hardware then encodes linear
// colour on write. Otherwise it takes the first entry, and an empty list gives no value.
std::optional<VkSurfaceFormatKHR> elegir_formato(std::span<const VkSurfaceFormatKHR> ofrecidos) {
    if (ofrecidos.empty()) return std::nullopt;
    for (const auto& f : ofrecidos)
        if (es_srgb(f.format)) return f;
    return ofrecidos.front();
}

// Immediate, then mailbox, because neither holds the frame rate to the display's refresh the way
// FIFO does. FIFO needs no search: Vulkan requires every surface to support it.
VkPresentModeKHR elegir_modo(std::span<const VkPresentModeKHR> ofrecidos) {
    for (auto buscado : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
        if (std::find(ofrecidos.begin(), ofrecidos.end(), buscado) != ofrecidos.end()) return buscado;
    return VK_PRESENT_MODE_FIFO_KHR;
}

std::string_view nombre_modo(VkPresentModeKHR modo) {
    switch (modo) {
        case VK_PRESENT_MODE_IMMEDIATE_KHR: return "Immediate";
        case VK_PRESENT_MODE_MAILBOX_KHR: return "Mailbox";
        case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return "FifoRelaxed";
        default: return "Fifo";
    }
}

// Every entry starts from its own index and runs a chain of kPasosTabla hashes in which each step
// needs the previous result. It is all wrapping 32-bit integer arithmetic, so the values are exact
// and free of rounding differences.
std::vector<std::uint32_t> tabla_comprobar() {
    std::vector<std::uint32_t> tabla(kEntradasTabla);
    for (std::uint32_t k = 0; k < kEntradasTabla; ++k) {
        std::uint32_t x = k * 2654435761u + 12345u;
        for (std::uint32_t l = 0; l < kPasosTabla; ++l) x = hashu(x ^ l);
        tabla[k] = x;
    }
    return tabla;
}

}  // namespace escena
}  // namespace bench_gpu
