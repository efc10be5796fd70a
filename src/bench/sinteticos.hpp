#pragma once
// The synthetic stress kernels (matrix product, large-number squaring, cache passes and the
// last-level chain, integer vectors, double chains, the streamed single-precision kernel) and the
// preparation of a stress plan's data and references before its workers start.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/estres_cpu.hpp"
#include "plataforma/equipo.hpp"

namespace bench::estres {

// A worker's three n by n matrices, row-major.
struct Matrices {
    std::size_t n = 0;
    std::vector<double> a, b, c;
};

// A worker's first- and second-level buffers and the last cache pass it ran.
struct Caches {
    std::vector<std::uint64_t> l1_origen, l1_destino;  // 3072 words each
    std::vector<std::uint64_t> l2_origen, l2_destino;  // 65536 words each
    std::uint64_t ultima = 0;
};

inline constexpr std::size_t kFlotantesFlujo = 67108864;  // 256 MiB
inline constexpr std::size_t kFlotantesTrozo = 262144;    // 1 MiB
inline constexpr std::size_t kEntradasPorMib = 262144;    // chain entries per unit of its size
inline constexpr std::uint64_t kPasosCadena = 1048576;

Matrices preparar_matrices(std::size_t n);
std::uint64_t multiplicar_matrices(std::string_view nivel, Matrices& m);

// The number a primos test starts from: word i is the mix of (i XOR 0x9817).
std::vector<std::uint64_t> numero_primos(std::size_t palabras);
// 16 squarings modulo 2^(64w) - 1, each followed by an XOR of the lowest word; in place.
std::uint64_t cuadrados_primos(std::span<std::uint64_t> numero);

Caches preparar_cache();
std::uint64_t recorrer_cache(std::span<const std::uint64_t> origen, std::span<std::uint64_t> destino, std::uint64_t pasadas);
std::uint64_t recorrer_cadena(std::span<const std::uint32_t> cadena);

std::uint64_t enteros_vec(std::string_view nivel);
std::uint64_t flotantes_f64(std::string_view nivel);
std::uint64_t flops_datos(std::string_view nivel, std::span<const float> region);

// The chain's size in units of 262144 entries from the smallest level-3 cache: half its MiB,
// 1 below 2 MiB, 48 from 96 MiB on, 8 when none is reported.
std::uint64_t tamano_cache(const std::vector<plataforma::CacheL3>& caches);
// One random cycle through that many entries.
std::vector<std::uint32_t> crear_cadena(std::size_t entradas);

// The plan for those workload names (unknown names dropped; none left means every workload this
// processor runs), in large or small mode, with every reference computed. The level-3 caches
// come from the platform. Load and rotation are left at their defaults for the caller to set.
Plan preparar_plan(const std::vector<std::string>& nombres, bool grande);

}  // namespace bench::estres

namespace bench::lab {
// The cache-sized game's world in MB: the same rule as the stress chain.
std::uint64_t tamano_juego_cache();
}  // namespace bench::lab
