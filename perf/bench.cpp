// The benchmark engines beside Debian's own benchmark tools, in one run, each figure printed as
// the ratio ours / theirs:
// - memory read and write bandwidth on every thread against `sysbench memory` (1 GiB block, read
//   and write), expected 0.5x to 2x;
// - copy bandwidth against mbw's MEMCPY (both count the copied bytes once; mbw copies on one
//   thread, so ours does too), expected 0.5x to 2x;
// - the all-thread over one-thread scaling of `comprimir` and `fisica` against `sysbench cpu`'s
//   and `7z b`'s own scaling, expected 0.7x to 1.3x;
// - FMA GFLOPS at the best SIMD level against `likwid-bench -t peakflops_avx512_fma` (or
//   `peakflops_avx_fma`), goal 0.8x or more, where likwid-bench runs;
// - the clock of CPU 0 beside /proc/cpuinfo's MHz.
//
//   build/perf/perf_bench            (a few minutes; run on an otherwise idle machine)
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "apoyo/herramientas.hpp"
#include "bench/comun.hpp"
#include "bench/cpu.hpp"
#include "bench/lab.hpp"
#include "bench/ram.hpp"
#include "bench/reloj.hpp"
#include "plataforma/hilo.hpp"

namespace {

const std::atomic<bool> kNunca{false};

using perf::numero;
using perf::salida;

void fila(const char* que, double nuestro, std::optional<double> suyo, const char* unidad, const char* esperado) {
    if (!suyo || *suyo <= 0) {
        fmt::print("{:<44} {:>10.2f} {:<6} (the other tool did not run)\n", que, nuestro, unidad);
        return;
    }
    fmt::print("{:<44} {:>10.2f} {:<6} vs {:>10.2f}  ratio {:.2f}x  (expected {})\n", que, nuestro, unidad, *suyo,
               nuestro / *suyo, esperado);
}

constexpr double kMib = 1048576.0 / 1e9;  // MiB/s to GB/s

}  // namespace

int main() {
    const unsigned hilos = static_cast<unsigned>(plataforma::hilo::procesadores_permitidos());
    fmt::print("{} threads, best SIMD level {}\n\n", hilos, bench::lab::mejor_simd());

    // --- memory ---
    auto bufer = bench::ram::reservar_bufer(1024);
    const double leer = bench::ram::medir(bufer, bench::ram::Modo::leer, hilos, 3.0, {}, kNunca);
    const double escribir = bench::ram::medir(bufer, bench::ram::Modo::escribir, hilos, 3.0, {}, kNunca);
    const double copiar = bench::ram::medir(bufer, bench::ram::Modo::copiar, 1, 3.0, {}, kNunca);
    bufer = {};
    auto sysbench_memoria = [&](const char* op) {
        auto v = numero(salida(fmt::format("sysbench memory --memory-block-size=1G --memory-total-size=64G "
                                           "--memory-oper={} --threads={} --time=5 run",
                                           op, hilos)),
                        R"(\(([0-9.]+) MiB/sec\))");
        return v ? std::optional<double>(*v * kMib) : std::nullopt;
    };
    fila("memory read, all threads (sysbench)", leer, sysbench_memoria("read"), "GB/s", "0.5x to 2x");
    fila("memory write, all threads (sysbench)", escribir, sysbench_memoria("write"), "GB/s", "0.5x to 2x");
    auto mbw = numero(salida("mbw -q -n 5 -t0 1024"), R"(AVG\s+Method: MEMCPY.*Copy:\s*([0-9.]+) MiB/s)");
    fila("memory copy, one thread (mbw MEMCPY)", copiar, mbw ? std::optional<double>(*mbw * kMib) : std::nullopt, "GB/s",
         "0.5x to 2x");

    // --- scaling of the application workloads ---
    auto escala = [&](std::uint8_t tipo) {
        const double uno = bench::cpu::medir_prueba(tipo, 1, 3.0, {}, kNunca).tasa;
        const double todos = bench::cpu::medir_prueba(tipo, hilos, 3.0, {}, kNunca).tasa;
        return uno > 0 ? todos / uno : 0.0;
    };
    const double escala_comprimir = escala(0);
    const double escala_fisica = escala(2);
    auto sysbench_cpu = [&](unsigned n) {
        return numero(salida(fmt::format("sysbench cpu --threads={} --time=5 run", n)), R"(events per second:\s*([0-9.]+))");
    };
    std::optional<double> escala_sysbench;
    if (auto a = sysbench_cpu(1), b = sysbench_cpu(hilos); a && b && *a > 0) escala_sysbench = *b / *a;
    auto siete = [&](unsigned n) { return numero(salida(fmt::format("7zz b -mmt{}", n)), R"(Tot:\s+\S+\s+\S+\s+([0-9]+))"); };
    std::optional<double> escala_7z;
    if (auto a = siete(1), b = siete(hilos); a && b && *a > 0) escala_7z = *b / *a;
    fila("comprimir scaling (sysbench cpu)", escala_comprimir, escala_sysbench, "x", "0.7x to 1.3x");
    fila("comprimir scaling (7z b)", escala_comprimir, escala_7z, "x", "0.7x to 1.3x");
    fila("fisica scaling (sysbench cpu)", escala_fisica, escala_sysbench, "x", "0.7x to 1.3x");
    fila("fisica scaling (7z b)", escala_fisica, escala_7z, "x", "0.7x to 1.3x");

    // --- SIMD ---
    const double gflops = bench::lab::medir_simd(hilos, 3.0, {}, kNunca).tasa;
    const char* prueba = bench::lab::mejor_simd() == "avx512" ? "peakflops_avx512_fma" : "peakflops_avx_fma";
    auto likwid = numero(salida(fmt::format("likwid-bench -t {} -w N:32kB:{}", prueba, hilos)), R"(MFlops/s:\s*([0-9.]+))");
    fila(fmt::format("FMA at {} (likwid-bench {})", bench::lab::mejor_simd(), prueba).c_str(), gflops,
         likwid ? std::optional<double>(*likwid / 1000) : std::nullopt, "GFLOPS", ">= 0.8x");
    // The engine's lanes are single precision, likwid's kernel above double: its single-precision
    // kernel, printed beside it, is the like-for-like figure.
    const std::string prueba_sp = std::string(prueba).replace(0, 9, "peakflops_sp");
    auto likwid_sp = numero(salida(fmt::format("likwid-bench -t {} -w N:32kB:{}", prueba_sp, hilos)), R"(MFlops/s:\s*([0-9.]+))");
    fila(fmt::format("FMA at {} (likwid-bench {})", bench::lab::mejor_simd(), prueba_sp).c_str(), gflops,
         likwid_sp ? std::optional<double>(*likwid_sp / 1000) : std::nullopt, "GFLOPS", ">= 0.8x");

    // --- clock ---
    const auto reloj = bench::reloj::medir(60, [] {
        cpu_set_t c;
        CPU_ZERO(&c);
        CPU_SET(0, &c);
        pthread_setaffinity_np(pthread_self(), sizeof c, &c);
    });
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string texto((std::istreambuf_iterator<char>(cpuinfo)), std::istreambuf_iterator<char>());
    const auto mhz = numero(texto, R"(cpu MHz\s*:\s*([0-9.]+))");
    fmt::print("{:<44} {:>10.0f} MHz{}   /proc/cpuinfo: {}\n", "clock of CPU 0", reloj.mhz, reloj.valida ? "" : " (not valid)",
               mhz ? fmt::format("{:.0f} MHz", *mhz) : std::string("none"));
    return 0;
}
