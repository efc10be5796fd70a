/*
 * Supplies the 512-bit operations that the shared kernel body is compiled with, and exports the
 * resulting table of kernels. Nivel has to come before the include of nucleos_cuerpo.hpp, because
 * that body names it directly.
 */
#include <immintrin.h>

#include "bench/nucleos_simd.hpp"

namespace bench::lab {
namespace {
// 512-bit vectors with fused multiply-add.
struct Nivel {
    using F = __m512;
    using I = __m512i;
    using D = __m512d;
    static constexpr std::size_t kCarriles = 16;
    static constexpr std::size_t kCarrilesF64 = 8;
    static F f_uno(float x) { return _mm512_set1_ps(x); }
    // Rounds once, so low bits can differ from a level that multiplies and adds separately;
    // multiplicar stays bit-identical because it does not use this.
    static F f_madd(F x, F m, F a) { return _mm512_fmadd_ps(x, m, a); }
    static F f_cargar(const float* p) { return _mm512_loadu_ps(p); }
    static void f_guardar(float* p, F x) { _mm512_storeu_ps(p, x); }
    static I i_uno(std::uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
    static I i_mul(I x, I y) { return _mm512_mullo_epi32(x, y); }
    static I i_add(I x, I y) { return _mm512_add_epi32(x, y); }
    static I i_xor(I x, I y) { return _mm512_xor_si512(x, y); }
    static I i_srl15(I x) { return _mm512_srli_epi32(x, 15); }
    static void i_guardar(std::uint32_t* p, I x) { _mm512_storeu_si512(p, x); }
    static D d_uno(double x) { return _mm512_set1_pd(x); }
    static D d_madd(D x, D m, D a) { return _mm512_fmadd_pd(x, m, a); }
    static void d_guardar(double* p, D x) { _mm512_storeu_pd(p, x); }
};
}  // namespace
}  // namespace bench::lab

#include "bench/nucleos_cuerpo.hpp"

namespace bench::lab {
// constinit makes the table a compile-time constant, so no code of this level runs at startup to
// fill it.
constinit const Nucleos kNucleosAvx512 = nucleos_del_nivel();
}  // namespace bench::lab
