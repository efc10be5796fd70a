// The CPU stress workers on the fake clock: duty cycle, rotation, hops, counting.
#include "bench/estres_cpu.hpp"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <mutex>
#include <set>
#include <thread>

#include "apoyo/bench_forzado.hpp"
#include "apoyo/esperar.hpp"
#include "bench/lab.hpp"
#include "bench/sinteticos.hpp"
#include "nucleo/reloj.hpp"

namespace {

using namespace bench::estres;
using namespace std::chrono_literals;

// The cheapest real test: the 128-bit register kernel, right reference, 32 units a call.
Plan plan_ligero() {
    // The second number of a type 0 test is an index into niveles, so {0, 0} uses the one level
    // given here along with its reference.
    Plan p;
    p.pruebas = {{0, 0}};
    p.niveles = {{"sse2", bench::lab::flops("sse2").huella}};
    return p;
}

// Runs a worker on the fake clock; each test moves time by `paso` and is recorded at its elapsed
// time until `hasta`.
std::vector<Duracion> trabajar_hasta(const Plan& plan, nucleo::reloj::Falso& reloj, Duracion paso, Duracion hasta,
                                     Contadores& c, const AlError& al_error = {}) {
    std::atomic<bool> parar{false};
    std::vector<Duracion> momentos;
    trabajar(plan, 0, parar, c,
             [&](Duracion e) {
                 momentos.push_back(e);
                 reloj.avanzar(std::chrono::duration_cast<std::chrono::milliseconds>(paso));
                 // The callback runs before its test, so the test it stops at is still carried out
                 // and counted: with steps of 1 ms and a limit of 9 ms there are 10 tests, at 0 to
                 // 9.
                 if (e >= hasta) parar = true;
                 return e;
             },
             al_error);
    return momentos;
}

TEST(EstresCpu, prueba_de_nombre) {
    // The row is the position in the list given, so "sse2" is row 1 here and row 2 when AVX-512
    // comes first. A level missing from the list has no test, and names must match exactly, case
    // and spaces included.
    const std::vector<std::string> sin512 = {"avx2", "sse2"};
    struct Caso {
        const char* nombre;
        std::optional<Prueba> esperada;
    } casos[] = {
        {"avx512", std::nullopt}, {"avx2", Prueba{0, 0}},   {"sse2", Prueba{0, 1}},    {"Juego", std::nullopt},
        {"juego", Prueba{7, 4}},  {"matrices", Prueba{1, 0}}, {"mezcla", Prueba{3, 0}}, {"cache", Prueba{4, 0}},
        {"f64", Prueba{6, 0}},    {"resumenes", Prueba{7, 1}}, {"", std::nullopt},      {"avx2 ", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(prueba_de_nombre(sin512, c.nombre), c.esperada) << c.nombre;
    EXPECT_EQ(prueba_de_nombre({"avx512", "avx2", "sse2"}, "sse2"), (Prueba{0, 2}));
}

TEST(EstresCpu, carga_fija_100_nunca_duerme) {
    nucleo::reloj::RelojFalso reloj;
    Contadores c;
    const auto m = trabajar_hasta(plan_ligero(), *reloj, 7ms, 1s, c);
    EXPECT_EQ(reloj->dormido(), 0ms);
    // 1001 / 7 is 143 steps, plus the test at 0. The test at 994 ms is still short of the limit,
    // so one more follows.
    EXPECT_EQ(m.size(), 144u);  // 0, 7, ... 1001 ms
}

TEST(EstresCpu, carga_fija_25_trabaja_los_primeros_25_ms_de_cada_ventana) {
    nucleo::reloj::RelojFalso reloj;
    auto plan = plan_ligero();
    plan.carga_min = plan.carga_max = 25;
    Contadores c;
    const auto m = trabajar_hasta(plan, *reloj, 1ms, 1s, c);
    std::set<std::int64_t> ventanas;
    for (auto e : m) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e).count();
        // Windows last 100 ms, so a load of 25 allows work at offsets 0 to 24.
        EXPECT_LT(ms % 100, 25) << ms;
        ventanas.insert(ms / 100);
    }
    // Ten full windows, plus the one that opens at the one-second limit, where the last test stops
    // the worker.
    EXPECT_EQ(ventanas.size(), 11u) << "every window of the second worked";
    // From 25 ms, sleeps of 2 ms can reach 101 ms but not 100, which leaves 24 tests in that
    // window instead of 25; the bound allows one fewer still.
    EXPECT_GE(m.size(), 10u * 23) << "the 2 ms sleeps may end a window's work a millisecond late";
    EXPECT_GT(reloj->dormido(), 700ms) << "idle time is slept";
}

TEST(EstresCpu, segundos_alternos) {
    nucleo::reloj::RelojFalso reloj;
    auto plan = plan_ligero();
    // In this mode even seconds are idle and odd ones work at full load, so the first test cannot
    // come before 1 s.
    plan.modo_carga = 2;
    Contadores c;
    const auto m = trabajar_hasta(plan, *reloj, 10ms, 3990ms, c);
    ASSERT_FALSE(m.empty());
    EXPECT_GE(m.front(), 1s);
    for (auto e : m) EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(e).count() % 2, 1) << e.count();
    // Two seconds of 100 tests each, 10 ms apart; 3990 ms is the last one in second 3.
    EXPECT_EQ(m.size(), 200u) << "all of seconds 1 and 3";
}

TEST(EstresCpu, carga_variable_cambia_cada_dos_segundos_entre_sus_limites) {
    Plan plan = plan_ligero();
    plan.modo_carga = 1;
    plan.carga_min = 30;
    plan.carga_max = 70;
    std::set<std::uint64_t> vistas;
    for (int s = 0; s < 200; s += 2) {
        const auto p = carga_objetivo(plan, std::chrono::seconds(s));
        // The target depends on nothing but the plan and the time, so it holds until the last
        // millisecond of its two seconds.
        EXPECT_EQ(carga_objetivo(plan, std::chrono::seconds(s) + 1999ms), p) << s;
        EXPECT_GE(p, 30u);
        EXPECT_LE(p, 70u);
        // 41 is 70 - 30 + 1, which puts both limits within reach. The shift turns seconds into the
        // number of the two-second period.
        EXPECT_EQ(p, 30 + bench::splitmix64((static_cast<std::uint64_t>(s) >> 1) ^ 0xCA26A) % 41);
        vistas.insert(p);
    }
    EXPECT_GT(vistas.size(), 10u);
}

TEST(EstresCpu, tanda_de_20_sobre_tres_pruebas) {
    Plan plan;
    plan.tanda = 20;
    plan.pruebas = {{7, 0}, {7, 1}, {7, 2}};
    struct Caso {
        int segundo;
        std::size_t indice;
    } casos[] = {{0, 0}, {19, 0}, {20, 1}, {39, 1}, {40, 2}, {59, 2}, {60, 0}, {85, 1}};
    // The index is the number of whole turns, modulo the tests: second 85 is turn 4, and 4 % 3
    // gives 1.
    for (const auto& c : casos) EXPECT_EQ(prueba_en(plan, std::chrono::seconds(c.segundo)), plan.pruebas[c.indice]) << c.segundo;
    // Without the minimum of 1, a turn length of 0 would divide by zero.
    plan.tanda = 0;
    EXPECT_EQ(prueba_en(plan, 1s), plan.pruebas[1]) << "0 counts as 1";

    // On a worker: only B, whose reference is wrong, counts errors, during seconds 20 to 39.
    nucleo::reloj::RelojFalso reloj;
    Plan trio;
    trio.tanda = 20;
    // The middle entry runs the same kernel as its neighbours and differs only in its reference,
    // so its errors show which test was running.
    trio.niveles = {{"sse2", bench::lab::flops("sse2").huella}, {"sse2", 1}, {"sse2", bench::lab::flops("sse2").huella}};
    trio.pruebas = {{0, 0}, {0, 1}, {0, 2}};
    Contadores c;
    std::vector<Duracion> errores;
    const auto inicio = nucleo::reloj::monotono();
    trabajar_hasta(trio, *reloj, 500ms, 70s, c, [&](std::uint64_t n) {
        EXPECT_EQ(n, 32u);
        // The callback has already moved the clock by one step when the test runs; taking 500 ms
        // off gives the time the test was chosen for.
        errores.push_back(nucleo::reloj::monotono() - inicio - 500ms);
    });
    // 20 s at two tests a second. The second test's next turn would begin at 80 s, after the 70 s
    // limit.
    ASSERT_EQ(errores.size(), 40u);
    EXPECT_EQ(errores.front(), 20s);
    EXPECT_EQ(errores.back(), 39500ms);
    EXPECT_EQ(c.errores.load(), 40u * 32);
}

TEST(EstresCpu, las_unidades_pendientes_se_suman_al_parar) {
    nucleo::reloj::RelojFalso reloj;
    Plan plan;
    plan.pruebas = {{7, 3}};
    // A worker judges a result by the references in its plan, so a plan put together by hand has
    // to borrow them from a prepared one.
    plan.referencias = preparar_plan({"logica"}, false).referencias;
    Contadores c;
    const auto m = trabajar_hasta(plan, *reloj, 1ms, 9ms, c);
    EXPECT_EQ(m.size(), 10u);
    // Units are added to the shared counter in batches of 64, so a run of 10 shows up only if the
    // remainder is added on stopping.
    EXPECT_EQ(c.hechos.load(), 10u) << "below 64, still counted";
    EXPECT_EQ(c.errores.load(), 0u);
}

TEST(EstresCpu, mezcla_sin_otras_pruebas_elige_entre_las_cinco_fijas) {
    Plan plan;
    // The mix is the only test listed, and it must not pick itself, so the fixed choices are all
    // that remain.
    plan.pruebas = {{3, 0}, {3, 0}};
    auto hilo = crear_hilo(plan, 0);
    EXPECT_EQ(hilo.azar, 1250u);
    EXPECT_EQ(crear_hilo(plan, 3).siguiente, 111u);
    const std::set<std::pair<std::uint64_t, std::uint64_t>> fijas = {{0, 0}, {7, 0}, {5, 0}, {6, 0}, {7, 3}};
    std::set<std::pair<std::uint64_t, std::uint64_t>> vistas;
    for (int i = 0; i < 200; ++i) {
        const auto p = elegir_mezcla(plan, hilo);
        EXPECT_TRUE(fijas.count({p.tipo, p.fila})) << p.tipo << "," << p.fila;
        vistas.insert({p.tipo, p.fila});
    }
    EXPECT_EQ(vistas, fijas);
    // Without levels, a pick of the register kernel does nothing.
    std::uint64_t nada = 0;
    for (int i = 0; i < 50; ++i) {
        const auto antes = hilo.azar;
        bench::Xorshift g(antes);
        const auto s = g.siguiente();
        // Foresees the pick with a copy of the generator: the top 32 bits times 5, shifted down,
        // give 0 to 4, and 0 is the register kernel. That happens when the top half is below a
        // fifth of its range.
        if ((5 * (s >> 32)) >> 32 == 0) {
            EXPECT_EQ(mezcla(plan, hilo), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
            ++nada;
        } else {
            // For the other picks the state is moved on by hand, which passes over the draw
            // without running its workload.
            hilo.azar = g.estado;
        }
    }
    EXPECT_GT(nada, 0u);
}

TEST(EstresCpu, cada_tipo_cuenta_sus_unidades_y_un_resultado_malo) {
    const auto plan = preparar_plan({"mezcla"}, false);
    auto hilo = crear_hilo(plan, 0);
    struct Caso {
        Prueba prueba;
        std::uint64_t unidades;
    } casos[] = {{{0, 0}, 32}, {{1, 0}, 1}, {{2, 0}, 1}, {{4, 0}, 1}, {{4, 0}, 1}, {{4, 0}, 1}, {{5, 0}, 1},
                 {{6, 0}, 1},  {{7, 0}, 1}, {{7, 4}, 1}, {{7, 9}, 1}, {{9, 0}, 32}};
    // The register kernel checks 32 units with one comparison, so a single spoiled unit condemns
    // all 32; the other kinds count one at a time. An unknown type runs as the register kernel,
    // and an unknown row of type 7 still counts one unit.
    for (const auto& c : casos) {
        EXPECT_EQ(ejecutar_prueba(plan, c.prueba, hilo), (std::pair<std::uint64_t, std::uint64_t>{0, c.unidades}))
            << c.prueba.tipo << "," << c.prueba.fila;
        apoyo::bench_forzado::estropear_unidades(1);
        EXPECT_EQ(ejecutar_prueba(plan, c.prueba, hilo).first, c.unidades == 32 ? 32u : 1u)
            << c.prueba.tipo << "," << c.prueba.fila;
        apoyo::bench_forzado::estropear_unidades(0);
    }
    // Each case runs its test twice, so the three cache cases make six calls, two full rounds of
    // the three passes.
    EXPECT_EQ(hilo.caches->ultima, 0u) << "passes 1, 2, 0, then 1, 2, 0";
}

// Whether this thread may run on that CPU.
std::set<int> cpus_del_hilo() {
    cpu_set_t s;
    // Clearing the set first means a failed read gives no CPUs rather than whatever the stack
    // held.
    CPU_ZERO(&s);
    pthread_getaffinity_np(pthread_self(), sizeof s, &s);
    std::set<int> r;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &s)) r.insert(i);
    return r;
}

TEST(EstresCpu, salto_de_nucleo_con_periodo_de_60_s_sobre_8) {
    const int cpus = static_cast<int>(std::thread::hardware_concurrency());
    std::vector<Afinidad> tabla;
    // Wraps the eight cores onto the CPUs there are: with 4, core 5 uses bit 1. The minimum of 1
    // covers hardware_concurrency answering 0.
    for (int k = 0; k < 8; ++k) tabla.push_back({0, std::uint64_t{1} << (k % std::max(cpus, 1))});
    // Starting values that no row expects, so the first call has to write both.
    std::atomic<std::uint64_t> nucleo{99}, mhz{1};
    int lecturas = 0;
    // On a thread of its own: the hops pin the thread they run on.
    std::thread([&] {
        // The core comes from the elapsed time, not from counting hops: going straight from 60 s
        // to 7 min lands on core 7, and 8 min wraps to 0. The value returned is the time since the
        // hop. A hop clears the frequency, which is read again 15 s later and rounded, 3456.6 to
        // 3457.
        Recorrido r(60, tabla, nucleo, mhz, [&](std::uint32_t ms) {
            EXPECT_EQ(ms, 50u);
            ++lecturas;
            return bench::reloj::Lectura{true, 3456.6};
        });
        struct Caso {
            Duracion e;
            std::uint64_t nucleo;
            std::uint64_t mhz;
            Duracion devuelto;
        } casos[] = {
            {0s, 0, 0, 0s},           {14s, 0, 0, 14s},           {14999ms, 0, 0, 14999ms}, {15s, 0, 3457, 15s},
            {59s, 0, 3457, 59s},      {60s, 1, 0, 0s},            {7min, 7, 0, 0s},         {7min + 14s, 7, 0, 14s},
            {7min + 15s, 7, 3457, 15s}, {7min + 59s, 7, 3457, 59s}, {8min, 0, 0, 0s},         {8min + 15s, 0, 3457, 15s},
        };
        for (const auto& c : casos) {
            EXPECT_EQ(r(c.e), c.devuelto) << c.e.count();
            EXPECT_EQ(nucleo.load(), c.nucleo) << c.e.count();
            EXPECT_EQ(mhz.load(), c.mhz) << c.e.count();
        }
        EXPECT_EQ(lecturas, 5) << "15 s after each hop, and again once 15 s more have passed (59 s)";
        if (cpus >= 1) EXPECT_EQ(cpus_del_hilo(), (std::set<int>{0})) << "pinned to core 0's mask at 8 min";
    }).join();
    // The period is kept between 5 s and an hour.
    EXPECT_EQ(Recorrido(1, tabla, nucleo, mhz).periodo(), 5u);
    EXPECT_EQ(Recorrido(10000, tabla, nucleo, mhz).periodo(), 3600u);
}

TEST(EstresCpu, recorrer_nucleos_cuenta_los_errores_del_nucleo_en_curso) {
    nucleo::reloj::RelojFalso reloj;
    Plan plan = plan_ligero();
    plan.niveles[0].referencia ^= 1;  // every unit wrong
    // All three cores use the mask of CPU 0, so the test does not need three processors.
    const std::vector<Afinidad> tabla(3, Afinidad{0, 1});
    // Counters for two cores against a table of three: errors on the third go into the total and
    // into no per-core counter.
    Contadores c(2);
    std::atomic<std::uint64_t> nucleo{0}, mhz{0};
    std::atomic<bool> parar{false};
    std::thread t([&] { recorrer_nucleos(plan, parar, c, 5, tabla, nucleo, mhz); });
    // Core 0 for the first 5 s, core 1 for the next; a third core past the counters is ignored.
    const bool a = apoyo::esperar_hasta([&] { return c.por_nucleo[0].load() > 0; });
    // The worker runs for real, but its time is the fake clock's, so it stays on a core until the
    // test moves the clock on.
    reloj->avanzar(5s);
    const bool b = apoyo::esperar_hasta([&] { return nucleo.load() == 1 && c.por_nucleo[1].load() > 0; });
    reloj->avanzar(5s);
    const bool d = apoyo::esperar_hasta([&] { return nucleo.load() == 2; });
    parar = true;
    t.join();
    // Checked after the join: an assertion that returned earlier would destroy a running
    // std::thread and end the whole program.
    ASSERT_TRUE(a && b && d);
    EXPECT_GT(c.por_nucleo[0].load(), 0u);
    EXPECT_GT(c.por_nucleo[1].load(), 0u);
    // Not an equality, because the total also holds the third core's errors.
    EXPECT_LE(c.por_nucleo[0].load() + c.por_nucleo[1].load(), c.errores.load());
    EXPECT_EQ(c.por_nucleo[0].load() % 32, 0u);
}

}  // namespace
