/*
 * Checks the pure functions that turn the GPU benchmark's command line into settings and that
 * decide, for a given time, whether a frame is due. Argument lists go through leer_opciones or
 * leer_carga, and the parsed load is then probed at chosen times with toca_fotograma and
 * nivel_carga. Time is passed in as a number, so no clock, window or card takes part. The last
 * test covers the quoting of strings for JSON output.
 */
#include "bench/gpu/opciones.hpp"

#include <gtest/gtest.h>

#include <set>

#include "bench/comun.hpp"

namespace {

using Args = std::vector<std::string>;

TEST(Opciones, cada_argumento_sigue_su_regla) {
    struct Caso {
        Args args;
        double calentar;
        std::uint64_t pasadas;
        double segundos;
        std::uint32_t ancho, alto;
    };
    // Numbers out of range are clamped: passes to 1..5, warm-up to 1..10 s. Text that does not
    // parse keeps the default, so --pasadas=-1 gives 3 and not the minimum 1. A resolution is
    // taken or refused whole: 800x100 does not keep its valid width. NaN needs its own row because
    // it compares false with both bounds, so a plain clamp would let it through.
    const Caso casos[] = {
        {{}, 4.0, 3, 0.0, 1920, 1080},
        {{"--pasadas=0"}, 4.0, 1, 0.0, 1920, 1080},
        {{"--pasadas=9"}, 4.0, 5, 0.0, 1920, 1080},
        {{"--pasadas=+2"}, 4.0, 2, 0.0, 1920, 1080},
        {{"--pasadas="}, 4.0, 3, 0.0, 1920, 1080},
        {{"--pasadas=-1"}, 4.0, 3, 0.0, 1920, 1080},
        {{"--pasadas=99999999999999999999999"}, 4.0, 3, 0.0, 1920, 1080},  // past 64 bits
        {{"--calentar=0.5"}, 1.0, 3, 0.0, 1920, 1080},
        {{"--calentar=30"}, 10.0, 3, 0.0, 1920, 1080},
        {{"--calentar=2.5"}, 2.5, 3, 0.0, 1920, 1080},
        {{"--calentar=abc"}, 4.0, 3, 0.0, 1920, 1080},
        {{"--calentar=nan"}, 4.0, 3, 0.0, 1920, 1080},
        {{"--res=800x600"}, 4.0, 3, 0.0, 800, 600},
        {{"--res=320x240"}, 4.0, 3, 0.0, 1920, 1080},
        {{"--res=800x100"}, 4.0, 3, 0.0, 1920, 1080},
        {{"--res=1920"}, 4.0, 3, 0.0, 1920, 1080},
        {{"--res=+7680x4320"}, 4.0, 3, 0.0, 7680, 4320},
        {{"--res=4294967296x600"}, 4.0, 3, 0.0, 1920, 1080},
        // The longest a stress run asks of a child stays; past it, the cap.
        {{"--segundos=86520"}, 4.0, 3, 86520.0, 1920, 1080},
        {{"--segundos=90000"}, 4.0, 3, 86520.0, 1920, 1080},
        {{"--segundos=-5"}, 4.0, 3, 0.0, 1920, 1080},
        {{"--segundos=12.5"}, 4.0, 3, 12.5, 1920, 1080},
        // A later argument overrides an earlier one; a malformed one changes nothing.
        {{"--pasadas=2", "--pasadas=4", "--pasadas=x"}, 4.0, 4, 0.0, 1920, 1080},
    };
    for (const auto& c : casos) {
        const auto o = bench_gpu::leer_opciones(c.args);
        // front() on an empty list is undefined, hence the guard. The label shows just the first
        // argument of a row.
        const std::string texto = c.args.empty() ? "(nada)" : c.args.front();
        EXPECT_EQ(o.calentar, c.calentar) << texto;
        EXPECT_EQ(o.pasadas, c.pasadas) << texto;
        EXPECT_EQ(o.segundos, c.segundos) << texto;
        EXPECT_EQ(o.ancho, c.ancho) << texto;
        EXPECT_EQ(o.alto, c.alto) << texto;
    }
}

TEST(Opciones, banderas_exactas) {
    auto o = bench_gpu::leer_opciones({"kestrun", "--estres", "--api=dx12"});
    EXPECT_TRUE(o.estres);
    EXPECT_TRUE(o.dx12);
    // Flags match whole and by case, so a trailing equals sign or capitals leave them off.
    o = bench_gpu::leer_opciones({"--estres=", "--api=dx11", "--ESTRES"});
    EXPECT_FALSE(o.estres);
    EXPECT_FALSE(o.dx12);
}

// Every 1 ms of the first `segundos`, whether work is due.
std::vector<bool> muestreo(const bench_gpu::Carga& c, int segundos) {
    std::vector<bool> r;
    // The extra 0.1 ms keeps each sample inside its millisecond, so rounding in the division
    // cannot drop it into the one before.
    for (int ms = 0; ms < segundos * 1000; ++ms) r.push_back(bench_gpu::toca_fotograma(c, ms / 1000.0 + 0.0001));
    return r;
}

// An empty sample would divide zero by zero and give NaN, so callers must sample at least one
// second.
double fraccion(const std::vector<bool>& v) {
    std::size_t n = 0;
    for (bool b : v) n += b;
    return static_cast<double>(n) / static_cast<double>(v.size());
}

TEST(Carga, los_patrones_reparten_el_trabajo) {
    struct Caso {
        Args args;
        double fraccion;
    };
    // A fixed level is clamped to 5..100: 3 becomes 5, which is 100 of the 2000 samples, or 0.05.
    // Unlike the options above, a repeated load argument does not override the first.
    const Caso casos[] = {
        {{}, 1.0},
        {{"--carga=fija:3"}, 0.05},
        {{"--carga=fija"}, 1.0},
        {{"--carga=fija:100"}, 1.0},
        {{"--carga=fija:250"}, 1.0},
        {{"--carga=fija:40"}, 0.40},
        {{"--carga=fija:x"}, 1.0},   // malformed: the default
        {{"--carga=otra:10"}, 1.0},  // unknown: always
        {{"--carga=fija:40", "--carga=fija:10"}, 0.40},  // the first one counts
    };
    for (const auto& c : casos) {
        const auto carga = bench_gpu::leer_carga(c.args);
        // One sample weighs 0.0005, so this tolerance lets no single wrong millisecond pass.
        EXPECT_NEAR(fraccion(muestreo(carga, 2)), c.fraccion, 1e-9) << (c.args.empty() ? "" : c.args.front());
    }
}

TEST(Carga, saltos_trabaja_solo_en_segundos_pares) {
    const auto carga = bench_gpu::leer_carga({"--carga=saltos"});
    // The whole part of the time decides: 2.99 is still second 2, and 3.01 is already second 3.
    for (double t : {0.0, 0.5, 2.99, 4.2, 100.0}) EXPECT_TRUE(bench_gpu::toca_fotograma(carga, t)) << t;
    for (double t : {1.0, 1.5, 3.01, 99.9}) EXPECT_FALSE(bench_gpu::toca_fotograma(carga, t)) << t;
}

TEST(Carga, variable_elige_un_nivel_cada_dos_segundos) {
    // The bounds are given high first on purpose; they must still act as the range 20..80.
    const auto carga = bench_gpu::leer_carga({"--carga=variable:80:20"});
    std::set<std::uint64_t> niveles;
    for (int s = 0; s < 400; s += 2) {
        const auto nivel = bench_gpu::nivel_carga(carga, s + 0.01);
        EXPECT_EQ(bench_gpu::nivel_carga(carga, s + 1.99), nivel) << s;
        EXPECT_GE(nivel, 20u);
        EXPECT_LE(nivel, 80u);
        niveles.insert(nivel);
        // Work only in the first `nivel` ms of each 100 ms window.
        EXPECT_EQ(bench_gpu::toca_fotograma(carga, s + 0.3 + (nivel - 1) / 1000.0), true) << s;
        // With level 50 the two probes fall at 349 ms, which draws, and 350.5 ms, which does not.
        EXPECT_EQ(bench_gpu::toca_fotograma(carga, s + 0.3 + (nivel + 0.5) / 1000.0), false) << s;
    }
    // 200 periods draw from 61 possible levels. The level depends on the period number alone, so
    // the count is the same on each run.
    EXPECT_GT(niveles.size(), 20u) << "the level changes";
    // The defaults 30 and 100, and the level of a given period: the second 5 is in period 2.
    const auto por_defecto = bench_gpu::leer_carga({"--carga=variable"});
    // The modulus 71 is 100 - 30 + 1, which makes both ends of the range reachable.
    EXPECT_EQ(bench_gpu::nivel_carga(por_defecto, 5.5), 30 + bench::splitmix64(2 ^ 0xCA26A) % 71);
    // Levels are clamped to 5 .. 100 before they are ordered.
    const auto recortada = bench_gpu::leer_carga({"--carga=variable:1:1"});
    EXPECT_EQ(bench_gpu::nivel_carga(recortada, 7.0), 5u);
}

TEST(Json, entrecomillar_escapa_comillas_y_barras_y_quita_saltos) {
    struct Caso {
        std::string entrada, salida;
    };
    // Control characters each become one space, so a value can never break the
    // one-message-per-line output. UTF-8 text and the forward slash pass unchanged.
    const Caso casos[] = {
        {"", "\"\""},
        {"Radeon \"X\" \\ 9", "\"Radeon \\\"X\\\" \\\\ 9\""},
        {"a\tb\nc\rd\x01", "\"a b c d \""},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "\"llvmpipe (LLVM 15.0.6, 256 bits)\""},
        {"Gráfica ñ \u00e9", "\"Gráfica ñ \u00e9\""},
        {"/", "\"/\""},
    };
    for (const auto& c : casos) EXPECT_EQ(bench_gpu::entrecomillar_json(c.entrada), c.salida) << c.entrada;
}

}  // namespace
