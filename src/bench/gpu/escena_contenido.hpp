#pragma once
// What the benchmark scene is made of, computed on the processor: the integer hash and the noise
// the card repeats bit for bit, the terrain height, the gem mesh and placement, the per-frame
// uniform block and the integrity table. Nothing here touches the card, so the scene is the same
// on every machine.
#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bench_gpu {

// The 32-bit PCG hash (RXS-M-XS output step), wrapping.
std::uint32_t hashu(std::uint32_t x);
// hashu scaled to [0, 1).
float hashf(std::uint32_t x);
// A signed lattice point hashed to [0, 1).
float hash2(std::int32_t ix, std::int32_t iy);
// Value noise at a ground point, in [0, 1].
float ruido(float x, float y);
// Four octaves of ruido.
float fbm(float x, float y);
// The terrain height at a ground point: five octaves of noise on a bowl that rises to the rim.
float altura(float x, float z);

namespace escena {

inline constexpr std::uint32_t kLuces = 48;
inline constexpr std::uint32_t kCeldasTerreno = 512;
inline constexpr float kTam = 440.0f;
inline constexpr std::uint32_t kVerticesTerreno = kCeldasTerreno * kCeldasTerreno * 6;
inline constexpr std::uint32_t kChispasPorLuz = 4096;
inline constexpr std::uint32_t kInstanciasChispas = kLuces + kLuces * kChispasPorLuz;
inline constexpr std::uint32_t kVerticesGema = 432;
inline constexpr std::size_t kFlotantesEscena = 436;  // 1,744 bytes
inline constexpr std::uint32_t kEntradasTabla = 65'536;
inline constexpr std::uint32_t kPasosTabla = 256;
inline constexpr float kTanMedioCampo = 0.70020753f;
inline constexpr float kFocal = 1.428148f;
inline constexpr float kCerca = 0.5f;
inline constexpr float kLejos = 1200.0f;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The eight linear colours of lights, gems, ground tiles and the progress bar; index modulo 8.
Vec3 paleta(std::uint32_t i);

// 432 vertices of six floats: position, then normal.
struct Malla {
    std::vector<float> flotantes;
    std::size_t vertices() const { return flotantes.size() / 6; }
};

// Appends one flat triangle, wound counter-clockwise seen from outside, its normal pointing away
// from the gem's inner point (0, 0.1, 0).
void triangulo(Malla& malla, Vec3 a, Vec3 b, Vec3 c);
Malla malla_gema();

// One gem: foot x, y, z, scale, spin (rad/s), initial angle, palette index, glow.
using Gema = std::array<float, 8>;
// The gem of one candidate: seed U, the eight draws r[0..7] (r1..r8), the point and its height.
// Nothing when the ground is under 0.4 or the third draw skips the cell.
std::optional<Gema> gema_candidata(std::uint32_t semilla, const std::array<float, 8>& r, float x, float z, float h);
// Every gem of the 200 × 200 candidate grid, eight floats each.
std::vector<float> colocar_gemas();
// One gem in every `paso`, in their order: a field spread over the same ground.
std::vector<float> una_gema_de_cada(const std::vector<float>& gemas, std::size_t paso);

// Column-major 4 × 4; m[c * 4 + r].
using Matriz = std::array<float, 16>;
Matriz multiplicar(const Matriz& a, const Matriz& b);
void volcar_matriz(std::vector<float>& salida, const Matriz& m);
Matriz proyeccion(float aspecto);
Matriz mirar(Vec3 ojo, Vec3 objetivo, Vec3 arriba);
Matriz ortografica_sol();
Vec3 sol();
// The camera of the 12-second path at time t.
struct Camara {
    Vec3 posicion, objetivo;
    float radio = 0, angulo = 0;
};
Camara camara(float t);
// The 436 floats of the uniform block for time t, rendered at ancho × alto.
std::vector<float> uniformes(float t, std::uint32_t ancho, std::uint32_t alto);

// Bloom level i (1 to 5) of the render size.
struct Tamano {
    std::uint32_t ancho = 1, alto = 1;
    bool operator==(const Tamano&) const = default;
};
Tamano nivel_resplandor(Tamano render, std::uint32_t nivel);
// A window's client area as a surface takes it: each side at least 1.
Tamano tamano_superficie(std::int64_t ancho, std::int64_t alto);

// The surface's format: the first sRGB one offered, else the first; nothing when none is offered.
std::optional<VkSurfaceFormatKHR> elegir_formato(std::span<const VkSurfaceFormatKHR> ofrecidos);
// Immediate when offered, else mailbox, else FIFO (which every surface offers).
VkPresentModeKHR elegir_modo(std::span<const VkPresentModeKHR> ofrecidos);
// "Immediate", "Mailbox", "Fifo" or "FifoRelaxed", as the info line names the mode.
std::string_view nombre_modo(VkPresentModeKHR modo);

// The integrity check's expected values: 65,536 entries of 256 chained hashes.
std::vector<std::uint32_t> tabla_comprobar();

// The four timestamp slots used in turn.
class Huecos {
public:
    std::uint32_t siguiente() {
        const auto h = cuenta_;
        cuenta_ = (cuenta_ + 1) % 4;
        return h;
    }

private:
    std::uint32_t cuenta_ = 0;
};

}  // namespace escena
}  // namespace bench_gpu
