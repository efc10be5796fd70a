// The stress engines beside Debian's own stress tools, in one run:
// - 20 s of `matrices` and `primos` on every thread against `stress-ng --matrix 0 -t 20
//   --metrics-brief`: the processor time each used, goal 0.95x or more;
// - the memory stress of 1 GiB on 4 threads for 20 s against `stressapptest -s 20 -M 1024 -m 4`:
//   verified MB/s, goal 0.5x or more, with `memtester 256M 1`'s own verdict printed beside it;
// - a 50 % duty cycle on every thread for 10 s: the processor use it gives, expected 45 % to 55 %.
//
//   build/perf/perf_estres            (about two minutes; run on an otherwise idle machine)
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "apoyo/herramientas.hpp"
#include "bench/estres_cpu.hpp"
#include "bench/estres_memoria.hpp"
#include "bench/sinteticos.hpp"
#include "plataforma/hilo.hpp"

namespace {

using namespace std::chrono_literals;

using perf::numero;
using perf::salida;

// Processor seconds used by this process, or by its waited-for children. Per process, not the
// machine's /proc/stat: on a shared machine the others' load would hide what each tool used.
double segundos_cpu(int quien) {
    rusage u{};
    ::getrusage(quien, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// The share of every thread's time that `f` kept busy in this process (RUSAGE_SELF) or in the
// children it ran (RUSAGE_CHILDREN), 0 to 1.
template <class F>
double uso(int quien, F&& f) {
    const double antes = segundos_cpu(quien);
    const auto inicio = std::chrono::steady_clock::now();
    f();
    const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    return (segundos_cpu(quien) - antes) / (pared * static_cast<unsigned>(plataforma::hilo::procesadores_permitidos()));
}

void fila(const std::string& que, double nuestro, std::optional<double> suyo, const char* unidad, const char* meta) {
    if (!suyo || *suyo <= 0) {
        fmt::print("{:<48} {:>10.2f} {:<5} (the other tool did not run)\n", que, nuestro, unidad);
        return;
    }
    fmt::print("{:<48} {:>10.2f} {:<5} vs {:>10.2f}  ratio {:.2f}x  (goal {})\n", que, nuestro, unidad, *suyo,
               nuestro / *suyo, meta);
}

// The plan's CPU workers on every thread for that long.
void correr(const bench::estres::Plan& plan, std::chrono::seconds tiempo, bench::estres::Contadores& c) {
    std::atomic<bool> parar{false};
    std::thread t([&] { bench::estres::lanzar_cpu(plataforma::hilo::procesadores_permitidos(), plan, parar, c, std::nullopt); });
    std::this_thread::sleep_for(tiempo);
    parar = true;
    t.join();
}

}  // namespace

int main() {
    const unsigned hilos = static_cast<unsigned>(plataforma::hilo::procesadores_permitidos());
    fmt::print("{} threads\n\n", hilos);

    // --- processor: matrices and primos against stress-ng's matrix stressor ---
    const auto plan = bench::estres::preparar_plan({"matrices", "primos"}, false);
    bench::estres::Contadores c;
    const double nuestro = uso(RUSAGE_SELF, [&] { correr(plan, 20s, c); });
    std::optional<std::string> ng;
    const double suyo = uso(RUSAGE_CHILDREN, [&] { ng = salida("stress-ng --matrix 0 -t 20 --metrics-brief"); });
    fila("CPU use, matrices+primos (stress-ng --matrix)", 100 * nuestro, ng ? std::optional<double>(100 * suyo) : std::nullopt,
         "%", ">= 0.95x");
    fmt::print("  our units {}, errors {}\n", c.hechos.load(), c.errores.load());

    // --- memory: against stressapptest, memtester beside it ---
    auto sat = numero(salida("stressapptest -s 20 -M 1024 -m 4"), R"(Stats: Completed: [0-9.]+M in [0-9.]+s ([0-9.]+)MB/s)");
    // The eight default patterns (the hammering one reaches the chips on purpose, slowly), then
    // the sweeps alone, which are what stressapptest's copies compare with.
    for (const auto& [que, patrones] : {std::pair<const char*, std::vector<std::string>>{"default patterns", {}},
                                        {"sweeps: fijos direccion azar copia", {"fijos", "direccion", "azar", "copia"}}}) {
        bench::estres::AjustesMemoria a;
        a.mib = 1024;
        a.hilos = 4;
        a.patrones = patrones;
        bench::estres::ContadoresMemoria m;
        std::atomic<bool> parar{false};
        std::thread t([&] { bench::estres::memoria(a, parar, m); });
        // Timed from the first verified block: the reservation's zero fill is not a test.
        while (m.bloques.load() == 0) std::this_thread::sleep_for(1ms);
        const auto desde = m.bloques.load();
        const auto inicio = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(20s);
        const double bloques = static_cast<double>(m.bloques.load() - desde);
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        parar = true;
        t.join();
        // One block is one MiB read back; stressapptest's MB are MiB too.
        fila(fmt::format("memory MB/s verified, 1 GiB on 4 threads, {} (stressapptest)", que), bloques / segundos, sat,
             "MB/s", ">= 0.5x");
        fmt::print("  our errors {}, MiB under test {}\n", m.errores.load(), m.mib.load());
    }
    auto mt = salida("memtester 256M 1");
    fmt::print("  memtester 256M 1: {}\n", mt ? (mt->find("FAILURE") == std::string::npos ? "ok" : "FAILURE") : "did not run");

    // --- duty cycle ---
    auto mitad = bench::estres::preparar_plan({"f64"}, false);
    mitad.carga_min = mitad.carga_max = 50;
    bench::estres::Contadores d;
    const double u = uso(RUSAGE_SELF, [&] { correr(mitad, 10s, d); });
    fmt::print("{:<48} {:>10.1f} %     (expected 45 % to 55 %)\n", "CPU use at a 50 % duty cycle", 100 * u);
    return 0;
}
