#include <immintrin.h>

#include "bench/nucleos_simd.hpp"

namespace bench::lab {
namespace {
// 128-bit vectors with separate multiply and add; one double lane for the f64 chains.
struct Nivel {
    using F = __m128;
    using I = __m128i;
    using D = double;
    static constexpr std::size_t kCarriles = 4;
    static constexpr std::size_t kCarrilesF64 = 1;
    static F f_uno(float x) { return _mm_set1_ps(x); }
    static F f_madd(F x, F m, F a) { return _mm_add_ps(_mm_mul_ps(x, m), a); }
    static F f_cargar(const float* p) { return _mm_loadu_ps(p); }
    static void f_guardar(float* p, F x) { _mm_storeu_ps(p, x); }
    static I i_uno(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    // SSE2 has no 32-bit lane multiply: the even and odd lanes' 64-bit products, low halves kept.
    static I i_mul(I x, I y) {
        const I pares = _mm_mul_epu32(x, y);
        const I impares = _mm_mul_epu32(_mm_srli_si128(x, 4), _mm_srli_si128(y, 4));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(pares, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(impares, _MM_SHUFFLE(0, 0, 2, 0)));
    }
    static I i_add(I x, I y) { return _mm_add_epi32(x, y); }
    static I i_xor(I x, I y) { return _mm_xor_si128(x, y); }
    static I i_srl15(I x) { return _mm_srli_epi32(x, 15); }
    static void i_guardar(std::uint32_t* p, I x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }
    static D d_uno(double x) { return x; }
    static D d_madd(D x, D m, D a) { return x * m + a; }
    static void d_guardar(double* p, D x) { *p = x; }
};
}  // namespace
}  // namespace bench::lab

#include "bench/nucleos_cuerpo.hpp"

namespace bench::lab {
constinit const Nucleos kNucleosSse2 = nucleos_del_nivel();
}  // namespace bench::lab
