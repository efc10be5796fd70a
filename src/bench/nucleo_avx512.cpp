#include <immintrin.h>

#include "bench/nucleos_simd.hpp"

namespace bench::lab {

namespace {
inline std::uint64_t rotar(std::uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }
}  // namespace

// Twelve independent accumulators, x = x * 0.9999 + 0.0001 per lane, 4096 times.
Kernel kernel_avx512() {
    constexpr int kRegistros = 12;
    constexpr int kCarriles = 16;
    __m512 r[kRegistros];
    for (int k = 0; k < kRegistros; ++k) r[k] = _mm512_set1_ps(0.50f + 0.01f * static_cast<float>(k));
    const __m512 m = _mm512_set1_ps(0.9999f);
    const __m512 a = _mm512_set1_ps(0.0001f);
    for (int i = 0; i < 4096; ++i) {
        for (int k = 0; k < kRegistros; ++k) r[k] = _mm512_fmadd_ps(r[k], m, a);
    }
    std::uint64_t h = 0;
    for (int k = 0; k < kRegistros; ++k) {
        alignas(64) float carriles[kCarriles];
        _mm512_storeu_ps(carriles, r[k]);
        std::uint64_t g = 0;
        for (int l = 0; l < kCarriles; ++l) {
            std::uint32_t bits;
            __builtin_memcpy(&bits, &carriles[l], sizeof bits);
            g = rotar(g, 3) ^ bits;
        }
        h = rotar(h, 5) ^ g;
    }
    return {h, 1572864};
}

}  // namespace bench::lab
