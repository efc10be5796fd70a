// The stress engines beside Debian's own stress tools, in one run:
// - 20 s of `matrices` and `primos` on every thread against `stress-ng --matrix 0 -t 20
//   --metrics-brief`: the processor time each used (from /proc/stat), goal 0.95x or more;
// - the memory stress of 1 GiB on 4 threads for 20 s against `stressapptest -s 20 -M 1024 -m 4`:
//   verified MB/s, goal 0.5x or more, with `memtester 256M 1`'s own verdict printed beside it;
// - a 50 % duty cycle on every thread for 10 s: the processor use it gives, expected 45 % to 55 %.
//
//   build/perf/perf_estres            (about two minutes; run on an otherwise idle machine)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "bench/estres_cpu.hpp"
#include "bench/estres_memoria.hpp"
#include "bench/sinteticos.hpp"

namespace {

using namespace std::chrono_literals;

std::optional<std::string> salida(const std::string& orden) {
    FILE* p = ::popen((orden + " 2>&1").c_str(), "r");
    if (!p) return std::nullopt;
    std::string r;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, p)) > 0;) r.append(b, n);
    if (::pclose(p) != 0) return std::nullopt;
    return r;
}

std::optional<double> numero(const std::optional<std::string>& texto, const std::string& patron) {
    if (!texto) return std::nullopt;
    std::smatch m;
    if (!std::regex_search(*texto, m, std::regex(patron))) return std::nullopt;
    return std::stod(m[1].str());
}

// Busy and total jiffies of every processor, from the first line of /proc/stat.
std::pair<double, double> jiffies() {
    std::ifstream f("/proc/stat");
    std::string cpu;
    double v[10] = {};
    f >> cpu;
    for (double& x : v) f >> x;
    const double ocioso = v[3] + v[4];
    double total = 0;
    for (int i = 0; i < 8; ++i) total += v[i];
    return {total - ocioso, total};
}

// The machine's processor use while `f` runs, 0 to 1.
template <class F>
double uso(F&& f) {
    const auto a = jiffies();
    f();
    const auto b = jiffies();
    return b.second > a.second ? (b.first - a.first) / (b.second - a.second) : 0;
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
    std::thread t([&] { bench::estres::lanzar_cpu(std::thread::hardware_concurrency(), plan, parar, c, std::nullopt); });
    std::this_thread::sleep_for(tiempo);
    parar = true;
    t.join();
}

}  // namespace

int main() {
    const unsigned hilos = std::max(1u, std::thread::hardware_concurrency());
    fmt::print("{} threads\n\n", hilos);

    // --- processor: matrices and primos against stress-ng's matrix stressor ---
    const auto plan = bench::estres::preparar_plan({"matrices", "primos"}, false);
    bench::estres::Contadores c;
    const double nuestro = uso([&] { correr(plan, 20s, c); });
    std::optional<std::string> ng;
    const double suyo = uso([&] { ng = salida("stress-ng --matrix 0 -t 20 --metrics-brief"); });
    fila("CPU use, matrices+primos (stress-ng --matrix)", 100 * nuestro, ng ? std::optional<double>(100 * suyo) : std::nullopt,
         "%", ">= 0.95x");
    fmt::print("  our units {}, errors {}\n", c.hechos.load(), c.errores.load());

    // --- memory: against stressapptest, memtester beside it ---
    bench::estres::AjustesMemoria a;
    a.mib = 1024;
    a.hilos = 4;
    bench::estres::ContadoresMemoria m;
    std::atomic<bool> parar{false};
    const auto inicio = std::chrono::steady_clock::now();
    std::thread t([&] { bench::estres::memoria(a, parar, m); });
    std::this_thread::sleep_for(20s);
    parar = true;
    t.join();
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    // One block is one MiB read back; MB as stressapptest counts them (2^20 bytes).
    const double mbs = static_cast<double>(m.bloques.load()) / segundos;
    auto sat = numero(salida("stressapptest -s 20 -M 1024 -m 4"), R"(Stats: Completed: [0-9.]+M in [0-9.]+s ([0-9.]+)MB/s)");
    fila("memory verified MB/s, 1 GiB on 4 threads (stressapptest)", mbs, sat, "MB/s", ">= 0.5x");
    fmt::print("  our errors {}, MiB under test {}\n", m.errores.load(), m.mib.load());
    auto mt = salida("memtester 256M 1");
    fmt::print("  memtester 256M 1: {}\n", mt ? (mt->find("FAILURE") == std::string::npos ? "ok" : "FAILURE") : "did not run");

    // --- duty cycle ---
    auto mitad = bench::estres::preparar_plan({"f64"}, false);
    mitad.carga_min = mitad.carga_max = 50;
    bench::estres::Contadores d;
    const double u = uso([&] { correr(mitad, 10s, d); });
    fmt::print("{:<48} {:>10.1f} %     (expected 45 % to 55 %)\n", "CPU use at a 50 % duty cycle", 100 * u);
    return 0;
}
