#pragma once
// Single-precision throughput at the best SIMD level, and the answering side of the core-to-core
// ping-pong.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "bench/comun.hpp"
#include "bench/nucleos_simd.hpp"

namespace bench::lab {

// That level's kernels; a name other than "avx2" or "avx512" gives "sse2"'s.
const Nucleos& nucleos_de(std::string_view nivel);

// The kernel of that level once; a name other than "avx2" or "avx512" runs "sse2". Only levels
// niveles_simd offers may be asked for.
Kernel flops(std::string_view nivel);

// (mismatches, GFLOPS) at the best level.
Medida medir_simd(std::size_t hilos, double segundos, const Accion& accion, const std::atomic<bool>& cancelado);

// Answers each odd value of the counter with the next even one until the stop flag is set.
void rebotar(std::atomic<std::uint64_t>& contador, const std::atomic<bool>& parar);

}  // namespace bench::lab
