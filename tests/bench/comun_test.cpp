/*
 * Checks the pieces the benchmarks share: the pseudo-random generator and hashes, the median, the
 * choice of SIMD level, thread pinning and priority, and how the measuring threads start, fail and
 * stop. Those threads are reached through the CPU and SIMD measurements, whose callback runs once
 * on each of them. Tests that change a thread's affinity or priority do so on a short-lived
 * thread, so the test runner's own stays as it was. Forced faults outlive the call they are meant
 * for and have to be set back to 0 after use.
 */
#include "bench/comun.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <future>
#include <limits>

#include "apoyo/bench_forzado.hpp"
#include "bench/cpu.hpp"
#include "bench/lab.hpp"

namespace {

using bench::Cpuid;

TEST(Generadores, salidas_conocidas) {
    bench::Xorshift g(1);
    EXPECT_EQ(g.siguiente(), 0x47E4CE4B896CDD1Dull);
    EXPECT_EQ(g.siguiente(), 0xABCFA6A8E079651Dull);
    EXPECT_EQ(g.siguiente(), 0xB9D10D8FEB731F57ull);
    bench::Xorshift h(1);
    // The first output is odd, so a remainder by 10 would be odd too. The 2 comes from scaling:
    // the output is about 0.2808 of the 64-bit range, and 10 times that is 2.8, cut to 2.
    EXPECT_EQ(h.menor_que(10), 2u);
    bench::Xorshift r(1);
    // Twice the same fraction, 0.280835, less 1. The comparison is exact, so a change in the
    // rounding or the step shows here.
    EXPECT_EQ(r.real(), -0.43833);
    // SplitMix64's well-known first outputs for the seeds 0 and 1.
    EXPECT_EQ(bench::splitmix64(0), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(bench::splitmix64(1), 0x910A2DEC89025CC1ull);
    EXPECT_EQ(bench::huella({}), 0xA5A55A5Aull);
    EXPECT_EQ(bench::huella({1, 0xFFFFFFFF}), 0x27FC37E2FC936958ull) << "32-bit values are zero-extended";
}

TEST(Mediana, casos) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Caso {
        std::vector<double> v;
        double esperado;
    } casos[] = {
        {{}, 0},
        {{3}, 3},
        {{4, 1, 3, 2}, 2.5},
        {{5, -1, 2}, 2},
        // A NaN sorts after every number in the total order instead of breaking the sort.
        {{nan, 1, 9, 2, 3}, 3},
        {{-0.0, 0.0}, 0},
    };
    for (const auto& c : casos) {
        auto copia = c.v;
        // With an even count the two middle values are averaged: 1, 2, 3, 4 gives 2.5. An empty
        // list gives 0 rather than reading past its end.
        EXPECT_EQ(bench::mediana(c.v), c.esperado) << ::testing::PrintToString(c.v);
        EXPECT_EQ(copia.size(), c.v.size());
    }
    // Sorted as 1, NaN; the mean of the two middle values is then NaN.
    EXPECT_TRUE(std::isnan(bench::mediana({nan, 1})));
    EXPECT_TRUE(std::isnan(bench::mediana({-nan, -nan, 1})));  // a negative NaN sorts first
}

// A level needs its processor flags and the register state the system saves, so flags alone fall
// back to a lower level. The list runs from widest to narrowest, and AVX-512 does not depend on
// AVX2 being there.
TEST(Simd, niveles_de_las_banderas) {
    struct Caso {
        const char* nombre;
        Cpuid c;
        std::vector<std::string> esperado;
    } casos[] = {
        {"todo", {true, true, true, true, 0xE7}, {"avx512", "avx2", "sse2"}},
        {"avx2 sin fma", apoyo::bench_forzado::avx2_sin_fma(), {"sse2"}},
        {"avx512 sin estado guardado", apoyo::bench_forzado::avx512_sin_estado(), {"avx2", "sse2"}},
        {"sin xsave del sistema", {true, true, true, false, 0}, {"sse2"}},
        {"avx sin estado ymm", {false, true, true, true, 0x3}, {"sse2"}},
        {"avx512 sin avx2", {true, false, false, true, 0xE7}, {"avx512", "sse2"}},
        {"nada", {}, {"sse2"}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(bench::lab::niveles_de(c.c), c.esperado) << c.nombre;
        // Lives for one turn of the loop, so the two calls below, which take no flags, answer for
        // this case.
        apoyo::bench_forzado::CpuidForzado f(c.c);
        EXPECT_EQ(bench::lab::niveles_simd(), c.esperado) << c.nombre;
        EXPECT_EQ(bench::lab::mejor_simd(), c.esperado.front()) << c.nombre;
    }
}

TEST(Simd, esta_maquina_ofrece_avx512) {
    const auto n = bench::lab::niveles_simd();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back(), "sse2");
    if (n.front() != "avx512") GTEST_SKIP() << "this processor has no AVX-512";
    EXPECT_EQ(n, (std::vector<std::string>{"avx512", "avx2", "sse2"}));
}

// Pins a fresh thread to entry i and reports the CPU it then runs on, leaving its affinity in
// *despues. The pin ends with the thread, and the join comes before the return because the lambda
// writes to this function's locals.
int cpu_actual_fijada(const std::vector<bench::estres::Afinidad>& tabla, std::size_t i, cpu_set_t* despues) {
    int cpu = -1;
    std::thread([&] {
        bench::estres::fijar_nucleo(tabla, i);
        pthread_getaffinity_np(pthread_self(), sizeof *despues, despues);
        cpu = sched_getcpu();
    }).join();
    return cpu;
}

TEST(Afinidad, fijar_nucleo_y_fuera_de_la_tabla) {
    cpu_set_t propias;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof propias, &propias), 0);
    std::vector<bench::estres::Afinidad> tabla;
    // Takes CPUs this process is already allowed to use, so the test also works where it is
    // confined to a few. CPU 70, for example, becomes group 1 with bit 6 set, and 64 * 1 + 6 gives
    // 70 back below.
    for (int c = 0; c < CPU_SETSIZE && tabla.size() < 2; ++c)
        if (CPU_ISSET(c, &propias))
            tabla.push_back({static_cast<std::uint16_t>(c / 64), std::uint64_t{1} << (c % 64)});
    ASSERT_FALSE(tabla.empty());
    for (std::size_t i = 0; i < tabla.size(); ++i) {
        cpu_set_t despues;
        const int cpu = cpu_actual_fijada(tabla, i, &despues);
        const int esperada = 64 * tabla[i].grupo + std::countr_zero(tabla[i].mascara);
        EXPECT_EQ(cpu, esperada);
        // Running on the right CPU could be chance; a set of exactly one CPU shows the pin took
        // hold.
        EXPECT_EQ(CPU_COUNT(&despues), 1);
    }
    cpu_set_t despues;
    cpu_actual_fijada(tabla, tabla.size(), &despues);
    EXPECT_TRUE(CPU_EQUAL(&despues, &propias)) << "an index at the table's length leaves the affinity alone";
}

TEST(Afinidad, bajar_prioridad_sube_un_paso_solo_en_su_hilo) {
    // Linux keeps the nice value per thread, so the kernel's thread id is needed to read the
    // calling thread's own.
    const auto nice_de = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); };
    const int mio = nice_de();
    int antes = 0, despues = 0, codigo = -1;
    std::thread([&] {
        antes = nice_de();
        codigo = bench::estres::bajar_prioridad();
        despues = nice_de();
    }).join();
    EXPECT_EQ(codigo, 0);
    // 19 is the highest nice value, so a thread already there stays there and the call still
    // reports success.
    EXPECT_EQ(despues, std::min(antes + 1, 19));
    EXPECT_EQ(nice_de(), mio);
    bool ok = false;
    std::thread([&] { ok = bench::estres::preparar_hilo(std::nullopt); }).join();
    EXPECT_TRUE(ok);
}

// The worker model through its simplest users: the CPU and SIMD measurements.
TEST(Trabajadores, cero_hilos_cero_segundos_y_cancelado) {
    std::atomic<bool> cancelado{false};
    std::atomic<int> acciones{0};
    auto contar = [&] { ++acciones; };

    // Zero seconds has to give a rate of 0, not the NaN of 0 divided by 0.
    auto m = bench::cpu::medir(3, nullptr, 0, 0.0, contar, cancelado);
    EXPECT_EQ(acciones.load(), 1) << "0 threads run 1";
    EXPECT_EQ(m.tasa, 0.0);
    EXPECT_EQ(m.fallos, 0u);

    acciones = 0;
    m = bench::lab::medir_simd(0, 0.0, contar, cancelado);
    EXPECT_EQ(acciones.load(), 1);
    EXPECT_EQ(m.tasa, 0.0);

    acciones = 0;
    cancelado = true;
    // Far more bad units than could go unnoticed: a count of 0 below shows that a run cancelled
    // before it starts reports no mismatches.
    apoyo::bench_forzado::estropear_unidades(1000);
    m = bench::cpu::medir(1, nullptr, 3, 5.0, contar, cancelado);
    apoyo::bench_forzado::estropear_unidades(0);
    EXPECT_EQ(acciones.load(), 3) << "the untimed reference run still happens";
    EXPECT_EQ(m.tasa, 0.0);
    EXPECT_EQ(m.fallos, 0u);
}

TEST(Trabajadores, tiempo_no_valido_acaba_sin_resultado) {
    std::atomic<bool> cancelado{false};
    // 1e300 is finite, so a check for infinity and NaN alone would let it through. Zero is valid,
    // as the test above shows.
    for (double s : {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300})
        EXPECT_THROW(bench::cpu::medir(0, nullptr, 1, s, {}, cancelado), std::invalid_argument) << s;
}

TEST(Trabajadores, un_fallo_al_preparar_no_deja_esperando_a_los_demas) {
    std::atomic<bool> cancelado{false};
    std::atomic<int> n{0};
    auto falla_uno = [&] {
        // The atomic increment lets exactly one of the three threads see 1, whichever comes
        // second. The others must not wait for it for ever, and its exception has to reach the
        // caller.
        if (n++ == 1) throw std::runtime_error("sin memoria");
    };
    EXPECT_THROW(bench::lab::medir_simd(3, 0.05, falla_uno, cancelado), std::runtime_error);
}

TEST(Trabajadores, cancelar_desde_otro_hilo_acaba_en_la_siguiente_unidad) {
    std::atomic<bool> cancelado{false};
    std::atomic<int> listos{0};
    // The async policy is needed: a deferred task would not start until it is waited for, and the
    // loop below would spin for ever.
    auto medida = std::async(std::launch::async, [&] {
        return bench::cpu::medir(1, nullptr, 2, 10.0, [&] { ++listos; }, cancelado);
    });
    while (listos.load() < 2) std::this_thread::yield();
    cancelado = true;
    // 8 s is less than the 10 s asked for, so a result by then comes from the cancel and not from
    // the time running out.
    ASSERT_EQ(medida.wait_for(std::chrono::seconds(8)), std::future_status::ready) << "still measuring after the cancel";
    EXPECT_EQ(medida.get().fallos, 0u);
}

}  // namespace
