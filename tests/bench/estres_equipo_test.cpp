// The stress engines on this machine's real cores and memory.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "apoyo/bench_forzado.hpp"
#include "apoyo/esperar.hpp"
#include "bench/estres_cpu.hpp"
#include "bench/estres_memoria.hpp"
#include "bench/sinteticos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/equipo.hpp"

namespace {

using namespace bench::estres;
using namespace std::chrono_literals;

// The CPU a thread last ran on: field 39 of its stat line.
int cpu_de(long tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string linea;
    std::getline(f, linea);
    std::istringstream s(linea.substr(linea.rfind(')') + 2));
    std::string campo;
    for (int i = 3; i <= 39 && s >> campo; ++i) {
    }
    return std::stoi(campo);
}

// 8 workers on the real clock for that long, twice over the same counters (units are added to
// the shared count 64 at a time, the rest when a worker stops): (units after the first run,
// units after the second, errors). The workers lower their own priority, so on a loaded machine
// a short run may get no processor time at all: a run that counted nothing is made again, each
// time twice as long, before the count is taken.
std::tuple<std::uint64_t, std::uint64_t, std::uint64_t> ocho_hilos(const Plan& plan, std::chrono::milliseconds tiempo,
                                                                  int veces = 2) {
    Contadores c;
    std::uint64_t primera = 0;
    for (int vez = 0; vez < veces; ++vez) {
        const std::uint64_t antes = c.hechos.load();
        auto t = tiempo;
        for (int intento = 0; intento < 8 && c.hechos.load() == antes; ++intento, t *= 2) {
            std::atomic<bool> parar{false};
            std::thread h([&] { lanzar_cpu(8, plan, parar, c, std::nullopt); });
            std::this_thread::sleep_for(t);
            parar = true;
            h.join();
        }
        if (vez == 0) primera = c.hechos.load();
    }
    return {primera, c.hechos.load(), c.errores.load()};
}

TEST(EstresEquipo, cada_prueba_en_ocho_hilos_pequena_y_grande) {
    for (bool grande : {false, true}) {
        const Plan base = preparar_plan({}, grande);
        ASSERT_EQ(base.flujo.has_value(), grande);
        // Each test in turn, for about as long as eight workers take to make their data and start:
        // a worker ends the unit it is in when told to stop, and counts it.
        Plan plan = base;
        for (const auto& prueba : base.pruebas) {
            plan.pruebas = {prueba};
            // A large matrix unit streams 8 MiB a thousand times: one run shows it counts.
            const int veces = grande ? 1 : 2;
            const auto [primera, fin, errores] = ocho_hilos(plan, 120ms, veces);
            EXPECT_EQ(errores, 0u) << prueba.tipo << "," << prueba.fila << (grande ? " large" : " small");
            EXPECT_GT(primera, 0u) << prueba.tipo << "," << prueba.fila;
            if (veces == 2) EXPECT_GT(fin, primera) << prueba.tipo << "," << prueba.fila;
        }
    }
}

TEST(EstresEquipo, con_unidades_estropeadas_los_errores_son_las_unidades) {
    const Plan base = preparar_plan({"comprimir", "primos", "cache", "f64", "sse2"}, false);
    for (const auto& prueba : base.pruebas) {
        Plan plan = base;
        plan.pruebas = {prueba};
        apoyo::bench_forzado::estropear_unidades(5);
        const auto [primera, fin, errores] = ocho_hilos(plan, 150ms);
        apoyo::bench_forzado::estropear_unidades(0);
        EXPECT_EQ(errores, prueba.tipo == 0 ? 5u * 32 : 5u) << prueba.tipo << "," << prueba.fila;
    }
}

TEST(EstresEquipo, el_salto_pasa_por_cada_nucleo) {
    nucleo::reloj::RelojFalso reloj;
    std::vector<Afinidad> tabla;
    for (const auto& n : plataforma::equipo_linux()->nucleos_fisicos()) tabla.push_back({n.grupo, n.mascara});
    ASSERT_FALSE(tabla.empty());
    Plan plan = preparar_plan({"sse2"}, false);
    Contadores c(tabla.size());
    std::atomic<std::uint64_t> nucleo{~0ull}, mhz{0};
    std::atomic<bool> parar{false};
    std::atomic<long> tid{0};
    std::thread t([&] {
        tid = ::syscall(SYS_gettid);
        recorrer_nucleos(plan, parar, c, 5, tabla, nucleo, mhz);
    });
    for (std::size_t k = 0; k < tabla.size(); ++k) {
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return nucleo.load() == k; })) << k;
        const auto hechos = c.hechos.load();
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return c.hechos.load() > hechos + 64; }));
        const int cpu = cpu_de(tid.load());
        EXPECT_TRUE(cpu >= 64 * tabla[k].grupo && (tabla[k].mascara >> (cpu - 64 * tabla[k].grupo) & 1))
            << "core " << k << " ran on CPU " << cpu;
        reloj->avanzar(5s);
    }
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return nucleo.load() == 0; })) << "back to the first";
    parar = true;
    t.join();
    EXPECT_EQ(c.errores.load(), 0u);
}

TEST(EstresEquipo, memoria_de_256_mib_con_los_nueve_patrones) {
    nucleo::reloj::RelojFalso reloj;  // the retention waits
    AjustesMemoria a;
    a.mib = 256;
    a.hilos = 4;
    a.patrones.assign(std::begin(kPatrones), std::end(kPatrones));
    for (bool estropeada : {false, true}) {
        ContadoresMemoria c;
        std::atomic<bool> parar{false};
        if (estropeada) apoyo::bench_forzado::estropear_memoria(3);
        std::thread t([&] { memoria(a, parar, c); });
        // Every worker through all nine patterns once: 64 MiB each, at least 12 passes of it.
        const bool vuelta = apoyo::esperar_hasta([&] { return c.bloques.load() >= 4 * 64 * 12; }, 600s);
        parar = true;
        t.join();
        apoyo::bench_forzado::estropear_memoria(0);
        EXPECT_TRUE(vuelta);
        EXPECT_EQ(c.mib.load(), 256u);
        EXPECT_EQ(c.errores.load(), estropeada ? 3u : 0u);
    }
}

}  // namespace
