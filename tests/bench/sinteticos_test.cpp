// The synthetic stress kernels against plain scalar forms of their rules, and the plan's data.
#include "bench/sinteticos.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

#include "bench/lab.hpp"
#include "plataforma/prueba/equipo_falso.hpp"

namespace {

using namespace bench::estres;

// Expected words go through the same fold as the kernels' results, so a comparison here is about
// which words a kernel produced and not about how they are folded.
std::uint64_t plegar(const std::vector<std::uint64_t>& v) { return bench::huella(v); }

// 32-bit lanes in one vector of the level: 512 / 32 = 16, 256 / 32 = 8 and 128 / 32 = 4. Any name
// other than the first two takes the 128-bit width.
std::size_t carriles(const std::string& nivel) { return nivel == "avx512" ? 16 : nivel == "avx2" ? 8 : 4; }

TEST(Sinteticos, matrices_de_orden_uno) {
    bench::Xorshift g(4519);
    // Scales a 32-bit draw to a step of 0.001 from -1.000 to 0.999: a draw of 2^31 gives 1000,
    // then 0, then 0.0. The cast to signed comes before the subtraction, since an unsigned value
    // under 1000 would wrap. x must be drawn before y, because a is filled before b from the same
    // sequence.
    const double x = static_cast<double>(static_cast<std::int64_t>((2000 * g.alto()) >> 32) - 1000) / 1000.0;
    const double y = static_cast<double>(static_cast<std::int64_t>((2000 * g.alto()) >> 32) - 1000) / 1000.0;
    auto m = preparar_matrices(1);
    ASSERT_EQ(m.a, std::vector<double>{x});
    ASSERT_EQ(m.b, std::vector<double>{y});
    EXPECT_EQ(m.c, std::vector<double>{0.0});
    // Bits are compared rather than values, so even a difference in the last place or in the sign
    // of zero would show.
    EXPECT_EQ(multiplicar_matrices("sse2", m), plegar({std::bit_cast<std::uint64_t>(x * y)}));
    EXPECT_EQ(m.c, std::vector<double>{x * y});
    Matrices vacia;
    EXPECT_EQ(multiplicar_matrices("avx2", vacia), 0xA5A55A5Au);
}

// Vectorised levels must round exactly as the scalar loop does; being close is not enough, as both
// the fold and the whole of c are compared for equality.
TEST(Sinteticos, el_producto_da_los_mismos_bits_en_cada_nivel) {
    // An order that is no multiple of any vector width, so every loop has a tail.
    const std::size_t n = 37;
    auto m = preparar_matrices(n);
    std::vector<double> c(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) {
            const double x = m.a[i * n + k];
            for (std::size_t j = 0; j < n; ++j) {
                // Product and sum are separate roundings. A fused multiply-add would round once
                // and could change the last bit, and so could adding the terms in an order other
                // than rising k.
                const double p = m.b[k * n + j] * x;
                c[i * n + j] = c[i * n + j] + p;
            }
        }
    std::vector<std::uint64_t> septimos;
    // The returned value covers one element in seven: of the 37 * 37 = 1369 elements, indices 0,
    // 7, ... 1365, which is 196 words. The other elements are covered by comparing c itself.
    for (std::size_t i = 0; i < c.size(); i += 7) septimos.push_back(std::bit_cast<std::uint64_t>(c[i]));
    for (const auto& nivel : bench::lab::niveles_simd()) {
        // Each level gets a fresh copy, because the product is written into c and must not carry
        // over to the next level.
        auto copia = m;
        EXPECT_EQ(multiplicar_matrices(nivel, copia), plegar(septimos)) << nivel;
        EXPECT_EQ(copia.c, c) << nivel;
    }
}

// The kernel works in place: its input vector holds the final words afterwards, so a second run
// needs a second, equal vector.
TEST(Sinteticos, cuadrados_primos_es_la_aritmetica_modular) {
    auto a = numero_primos(32), b = numero_primos(32);
    EXPECT_EQ(a[0], bench::splitmix64(0x9817));
    EXPECT_EQ(cuadrados_primos(a), cuadrados_primos(b)) << "the same input twice";
    EXPECT_EQ(a, b);
    // One word: squaring modulo 2^64 - 1, then the XOR.
    auto uno = numero_primos(1);
    std::uint64_t x = uno[0];
    const unsigned __int128 m = ~std::uint64_t{0};
    // The square needs 128 bits before the reduction. With x = 2^32 the square is 2^64, which
    // leaves 1 modulo 2^64 - 1; plain 64-bit wrapping would give 0.
    for (int i = 0; i < 16; ++i) x = static_cast<std::uint64_t>((static_cast<unsigned __int128>(x) * x) % m) ^ bench::kOro;
    EXPECT_EQ(cuadrados_primos(uno), plegar({x}));
    EXPECT_EQ(uno[0], x);
}

TEST(Sinteticos, tamano_de_la_cadena_por_la_cache_de_nivel_3) {
    using plataforma::CacheL3;
    // The chain takes half the smallest level-3 cache in whole MiB, kept between 1 and 48, at four
    // bytes an entry. 32 MiB gives 16 * 262144 = 4194304 entries; 3 MiB gives 1 MiB, 512 MiB stops
    // at 48 MiB, and no known cache counts as 8 MiB.
    struct Caso {
        std::vector<CacheL3> caches;
        std::uint64_t entradas;
    } casos[] = {
        {{{0, 0xFF, 32ull << 20}}, 4194304},
        {{{0, 0xFF, 1ull << 20}}, 262144},
        {{}, 2097152},
        {{{0, 0xFF, 3ull << 20}}, 262144},
        {{{0, 0xFF, 96ull << 20}}, 48 * 262144},
        {{{0, 0xFF, 512ull << 20}}, 48 * 262144},
        {{{0, 0xFF, 64ull << 20}, {0, 0xFF00, 32ull << 20}}, 4194304},  // the smallest counts
    };
    for (const auto& c : casos) EXPECT_EQ(tamano_cache(c.caches) * kEntradasPorMib, c.entradas) << c.caches.size();
}

// A walk from entry 0 must meet n different entries and then be back at 0. A shorter cycle fails
// on the repeated entry; a last link into the middle of the chain fails on the final check. For n
// = 1 the entry points to itself.
TEST(Sinteticos, la_cadena_es_un_solo_ciclo) {
    for (std::size_t n : {1u, 2u, 3u, 1000u, 262144u}) {
        const auto cadena = crear_cadena(n);
        ASSERT_EQ(cadena.size(), n);
        std::vector<bool> visto(n, false);
        std::uint32_t x = 0;
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_FALSE(visto[x]) << n << ": entry " << x << " twice";
            visto[x] = true;
            x = cadena[x];
        }
        EXPECT_EQ(x, 0u) << n;
    }
}

TEST(Sinteticos, enteros_y_f64_como_su_regla_escalar) {
    for (const auto& nivel : bench::lab::niveles_simd()) {
        std::vector<std::uint64_t> lanes;
        for (std::uint32_t r = 0; r < 8; ++r) {
            std::uint32_t x = 1 + 977 * r;
            // The shift reads x as it was before this step, so a vector form needs the old value
            // until the XOR is done.
            for (int i = 0; i < 2048; ++i) x = ((x * 0x9E3779B1u) + 0x7F4A7C15u) ^ (x >> 15);
            // All lanes of one register start from the same seed and stay equal, so its word is
            // repeated once per lane: 8 registers of 16 lanes make 128 words on avx512.
            lanes.insert(lanes.end(), carriles(nivel), x);
        }
        EXPECT_EQ(enteros_vec(nivel), plegar(lanes)) << nivel;

        // Every level but sse2 follows the fused rule, which rounds once per step. After 2048
        // steps the two rules need not agree in their bits, so each has its own scalar form.
        const bool fusionado = nivel != "sse2";
        // Words folded per register: all 8 or 4 doubles of the wider vectors, but a single one for
        // sse2, although its registers hold two. That makes 80, 40 or 10 words.
        const std::size_t n = nivel == "avx512" ? 8 : nivel == "avx2" ? 4 : 1;
        std::vector<std::uint64_t> dobles;
        for (int r = 0; r < 10; ++r) {
            double x = 0.5 + 0.01 * r;
            for (int i = 0; i < 2048; ++i) {
                if (fusionado) {
                    x = std::fma(x, 0.9999, 0.0001);
                } else {
                    const double p = x * 0.9999;
                    x = p + 0.0001;
                }
            }
            dobles.insert(dobles.end(), n, std::bit_cast<std::uint64_t>(x));
        }
        EXPECT_EQ(flotantes_f64(nivel), plegar(dobles)) << nivel;
    }
}

TEST(Sinteticos, flops_datos_lee_solo_bloques_enteros) {
    for (const auto& nivel : bench::lab::niveles_simd()) {
        // One block is eight vectors of floats: 32 floats on sse2, 128 on avx512.
        const std::size_t bloque = 8 * carriles(nivel);
        std::vector<float> region(bloque * 2 + 5);
        for (std::size_t i = 0; i < region.size(); ++i) region[i] = 0.5f + 0.0005f * static_cast<float>(i % 1000);
        // Shorter than one block: the fold of all-zero lanes.
        EXPECT_EQ(flops_datos(nivel, std::span<const float>(region).first(bloque - 1)),
                  plegar(std::vector<std::uint64_t>(bloque, 0)))
            << nivel;
        std::vector<std::uint64_t> lanes;
        for (std::size_t k = 0; k < bloque; ++k) {
            float acc = 0;
            // Lane k sees one float from each whole block. On sse2 the region has 69 floats, so b
            // takes 0 and 32 and stops at 64, where a block would end at 96.
            for (std::size_t b = 0; b + bloque <= region.size(); b += bloque) {
                const float v = region[b + k];
                if (nivel == "sse2") {
                    const float p = v * 0.9999f;
                    const float q = (p + acc) * 0.9999f;
                    acc = q + 0.0001f;
                } else {
                    acc = std::fma(std::fma(v, 0.9999f, acc), 0.9999f, 0.0001f);
                }
            }
            lanes.push_back(std::bit_cast<std::uint32_t>(acc));
        }
        EXPECT_EQ(flops_datos(nivel, region), plegar(lanes)) << nivel << ": the 5 floats after the last block unread";
    }
}

TEST(Sinteticos, recorrer_cache_usa_la_menor_longitud) {
    auto c = preparar_cache();
    ASSERT_EQ(c.l1_origen.size(), 3072u);
    ASSERT_EQ(c.l2_origen.size(), 65536u);
    EXPECT_EQ(c.l1_origen[5], bench::splitmix64(5));
    std::vector<std::uint64_t> largo(4000, 7);
    const auto r = recorrer_cache(c.l1_origen, largo, 3);
    EXPECT_EQ(largo[3072], 7u) << "the destination past the source is left alone";
    std::vector<std::uint64_t> justo(3072, 0);
    EXPECT_EQ(recorrer_cache(c.l1_origen, justo, 3), r);
    // The destination keeps what the last pass wrote. With 3 passes the expected operand is the
    // index plus 2, so entry 10 is XORed with 12.
    EXPECT_EQ(justo[10], std::rotl(c.l1_origen[10], 13) ^ (10 + 2));
}

// Puts a fake machine in place of the real one for each test and takes it back afterwards, since
// the setting is global to the program. The tests keep their own pointer to it, so they can change
// its caches after it is installed.
class PlanEstres : public ::testing::Test {
protected:
    void SetUp() override { plataforma::fijar_equipo(equipo); }
    void TearDown() override { plataforma::fijar_equipo(nullptr); }
    std::shared_ptr<plataforma::prueba::EquipoFalso> equipo = std::make_shared<plataforma::prueba::EquipoFalso>();
};

TEST_F(PlanEstres, sin_cache_ni_mezcla_la_cadena_es_cero) {
    const auto p = preparar_plan({"matrices", "nada", "primos", "matrices"}, false);
    // {1, 0} stands for matrices and {2, 0} for primos; the order asked for is the order kept.
    EXPECT_EQ(p.pruebas, (std::vector<Prueba>{{1, 0}, {2, 0}, {1, 0}})) << "unknown dropped, repeats kept";
    EXPECT_EQ(p.cadena, std::vector<std::uint32_t>{0});
    EXPECT_EQ(p.referencias[9] | p.referencias[10] | p.referencias[11], 0u);
    EXPECT_EQ(p.referencias[5], 128u);
    EXPECT_EQ(p.referencias[7], 32u);
    EXPECT_NE(p.referencias[6], 0u);
    EXPECT_FALSE(p.flujo);
    ASSERT_EQ(p.niveles.size(), bench::lab::niveles_simd().size());
    // The best level this processor runs comes first in the list.
    EXPECT_EQ(p.niveles.front().referencia, bench::lab::flops(bench::lab::mejor_simd()).huella);
    EXPECT_EQ(p.referencias[12], enteros_vec(bench::lab::mejor_simd()));
}

TEST_F(PlanEstres, la_cadena_sale_de_la_cache_del_equipo) {
    equipo->l3 = {{0, 0xF, 1ull << 20}};
    const auto p = preparar_plan({"cache"}, false);
    EXPECT_EQ(p.cadena.size(), 262144u);
    EXPECT_EQ(p.referencias[11], recorrer_cadena(p.cadena));
    EXPECT_EQ(p.referencias[6], 0u) << "no matrices test, no reference";
    // Changing the same fake between calls shows that the caches are read again for each plan.
    equipo->l3.clear();
    EXPECT_EQ(preparar_plan({"mezcla"}, false).cadena.size(), 2097152u);
    EXPECT_EQ(bench::lab::tamano_juego_cache(), 8u);
    equipo->l3 = {{0, 0xF, 32ull << 20}, {0, 0xF0, 96ull << 20}};
    EXPECT_EQ(bench::lab::tamano_juego_cache(), 16u) << "the lab's cache-sized world follows the same rule";
}

TEST_F(PlanEstres, sin_nombres_validos_toda_la_tabla_que_corre_aqui) {
    const auto p = preparar_plan({"Juego"}, false);
    const auto niveles = bench::lab::niveles_simd();
    // Eleven fixed entries plus one for each vector level the processor runs, so the total differs
    // between machines while the first and last entries do not.
    EXPECT_EQ(p.pruebas.size(), 11 + niveles.size());
    EXPECT_EQ(p.pruebas.front(), (Prueba{0, 0}));
    EXPECT_EQ(p.pruebas.back(), (Prueba{7, 4}));
}

}  // namespace
