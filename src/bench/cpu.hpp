#pragma once
// The five application-like workloads (dictionary compression, SHA-256, N-body, grid search and
// sort, a cache-bound entity world) and the CPU measurement that times them on worker threads.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bench/comun.hpp"

namespace bench::cpu {

// One game entity fills one cache line.
struct alignas(64) Entidad {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    std::uint32_t vida = 0;
    std::uint32_t objetivo = 0;
    std::uint32_t equipo = 0;
    std::uint32_t relleno[7] = {};
};
static_assert(sizeof(Entidad) == 64 && alignof(Entidad) == 64);

inline constexpr std::size_t kEntidadesPorTrozo = 16384;
inline constexpr std::size_t kTrozosMundo = 48;

// Chunks of 16384 entities, shared read-only by the worker threads.
struct Mundo {
    std::vector<Entidad> entidades;      // 64-byte aligned through the entity's alignment
    std::vector<std::uint64_t> esperado;  // one fingerprint per chunk
    std::size_t trozos = 0;
};

struct Cuerpo {
    double x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0, masa = 0;
};

// One worker thread's data.
struct Datos {
    std::vector<std::uint8_t> texto;
    std::vector<std::uint8_t> comprimido;
    std::vector<std::uint8_t> descomprimido;
    std::vector<std::uint32_t> tabla;
    std::vector<Cuerpo> cuerpos;
    std::vector<std::uint8_t> rejilla;  // 96 x 96, 1 = open
    std::vector<std::uint32_t> distancias;
    std::vector<std::uint32_t> cola;
    std::vector<std::uint32_t> enteros;
    std::vector<std::uint32_t> orden;
    std::shared_ptr<const Mundo> mundo;
    std::size_t trozo = 0;
};

inline constexpr std::size_t kTexto = 65536;
inline constexpr std::size_t kLado = 96;

Datos preparar_datos();

// The byte codec: literal runs of up to 128 bytes, matches of 4 to 131 bytes up to 65535 back.
void comprimir(std::span<const std::uint8_t> texto, std::vector<std::uint32_t>& tabla, std::vector<std::uint8_t>& salida);
// Stops at the first code that would read or copy outside the buffers.
void descomprimir(std::span<const std::uint8_t> comprimido, std::vector<std::uint8_t>& salida);

// FIPS 180-4, plain scalar code so the workload measures the core, not a hash unit.
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> datos);

// In-place quicksort: median-of-three pivot, insertion sort for ranges of 16 or fewer.
void ordenar(std::span<std::uint32_t> v);

std::shared_ptr<Mundo> crear_mundo(std::size_t trozos);
std::uint64_t paso_mundo(const Mundo& mundo, std::size_t trozo);

// One run of a workload by kind (0 comprimir, 1 resumenes, 2 fisica, 3 logica, 4 juego; any other
// kind is 0); the same kind on the same data always gives the same result.
std::uint64_t ejecutar(std::uint8_t tipo, Datos& datos);

// The workload on that many worker threads for that long: (mismatches, runs per second summed).
Medida medir(std::uint8_t tipo, std::shared_ptr<const Mundo> mundo, std::size_t hilos, double segundos,
             const Accion& accion, const std::atomic<bool>& cancelado);
// As medir; kind 4 gets one standard world shared by the threads.
Medida medir_prueba(std::uint8_t tipo, std::size_t hilos, double segundos, const Accion& accion,
                    const std::atomic<bool>& cancelado);

}  // namespace bench::cpu

namespace bench::lab {
// The world medir_carga uses: that many chunks, 0 counting as 1.
std::shared_ptr<cpu::Mundo> mundo_de_carga(std::size_t trozos);
// The entity world of that many chunks measured on that many threads.
Medida medir_carga(std::size_t trozos, std::size_t hilos, double segundos, const Accion& accion,
                   const std::atomic<bool>& cancelado);
}  // namespace bench::lab
