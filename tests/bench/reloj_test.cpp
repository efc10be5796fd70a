/*
 * Checks how the core clock is worked out from a timed loop of additions: the length of the
 * measurement, the number of iterations, the limits of a believable reading and the thread it runs
 * on.
 */
#include "bench/reloj.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace bench::reloj;

TEST(Reloj, tiempo_de_medida) {
    EXPECT_EQ(tiempo_de_medida(0).count(), 4);
    EXPECT_EQ(tiempo_de_medida(3).count(), 4);
    EXPECT_EQ(tiempo_de_medida(4).count(), 4);
    EXPECT_EQ(tiempo_de_medida(5).count(), 5);
    EXPECT_EQ(tiempo_de_medida(60).count(), 60);
}

TEST(Reloj, calibrado) {
    struct Caso {
        double t;
        std::uint64_t n;
    } casos[] = {
        {0, 4000000000u},  // 400 / 1e-7
        {-1, 4000000000u},
        {1, 10000},        // never below 10000
        {0.0004, 1000000},
        {1e-3, 400000},
    };
    for (const auto& c : casos) EXPECT_EQ(iteraciones(c.t), c.n) << c.t;
}

TEST(Reloj, lecturas_validas_e_invalidas) {
    EXPECT_TRUE(mhz_valido(7000.0));
    EXPECT_FALSE(mhz_valido(7000.1));
    // The largest double as a time stands for no lap timed. It is passed on as the clock instead
    // of being divided by, and fails the 7000 MHz limit.
    const Lectura sin_vueltas = lectura(10000, std::numeric_limits<double>::max());
    EXPECT_FALSE(sin_vueltas.valida);
    EXPECT_EQ(sin_vueltas.mhz, std::numeric_limits<double>::max());
    for (double mala : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const Lectura l = lectura(10000, mala);
        EXPECT_FALSE(l.valida);
        EXPECT_EQ(l.mhz, 0.0);
    }
    // Each iteration makes ten additions, one per cycle: 1000000 / 0.0005 s = 2000 MHz.
    const Lectura l = lectura(100000, 0.0005);  // 10^6 additions in 0.5 ms
    EXPECT_TRUE(l.valida);
    EXPECT_DOUBLE_EQ(l.mhz, 2000.0);
    EXPECT_FALSE(lectura(1000000, 0.0001).valida) << "100 GHz";
}

TEST(Reloj, medir_en_su_hilo) {
    const auto principal = std::this_thread::get_id();
    std::thread::id del_trabajador;
    // The callback runs on the measuring thread, which is how its id gets out.
    const Lectura l = medir(5, [&] { del_trabajador = std::this_thread::get_id(); });
    EXPECT_NE(del_trabajador, principal);
    if (l.valida) EXPECT_GT(l.mhz, 0.0);
    else EXPECT_EQ(l.mhz, 0.0);
    EXPECT_GT(std::chrono::duration<double>(vueltas(1000)).count(), 0.0);
}

}  // namespace
