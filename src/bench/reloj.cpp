/*
 * Estimates a core's clock by timing additions that each wait for the one before, so elapsed time
 * follows cycles. frecuencia warms up, calibrates a run length with iteraciones, repeats vueltas
 * until the deadline and hands the shortest time to lectura. medir wraps this in a new thread and
 * turns a rejected reading into (false, 0).
 */
#include "bench/reloj.hpp"

#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>
#include <thread>

namespace bench::reloj {

std::chrono::nanoseconds vueltas(std::uint64_t n) {
    // The loop decrements before it tests, so a count of 0 would wrap round to 2^64 - 1
    // iterations.
    n = std::max<std::uint64_t>(n, 1);
    std::uint64_t x = 1;
    const auto inicio = std::chrono::steady_clock::now();
    // Ten additions of the register to itself, each waiting for the last; written in assembly so
    // the compiler cannot fold them. The count-down runs beside them.
    asm volatile(
        "1:\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "add %0, %0\n\t"
        "dec %1\n\t"
        "jnz 1b\n\t"
        : "+r"(x), "+r"(n)
        :
        : "cc");
    return std::chrono::steady_clock::now() - inicio;
}

std::uint64_t iteraciones(double t) {
    // 200000 iterations in t seconds means 200000 * 0.002 / t, or 400 / t, for 2 ms: t = 0.0005
    // gives 800000.
    const double n = std::max(400.0 / std::max(t, 1e-7), 10000.0);
    if (!(n < 18446744073709551616.0)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(n);
}

std::chrono::milliseconds tiempo_de_medida(std::uint32_t ms) { return std::chrono::milliseconds(ms < 5 ? 4 : ms); }

bool mhz_valido(double mhz) { return mhz <= 7000.0; }

Lectura lectura(std::uint64_t n, double mejor) {
    if (!(mejor > 0)) return {false, 0};
    if (mejor == std::numeric_limits<double>::max()) return {false, mejor};
    // 800000 iterations in 0.002 s are 8 million additions, or 4000 MHz.
    const double mhz = static_cast<double>(n) * 10.0 / mejor / 1e6;
    return {mhz_valido(mhz), mhz};
}

Lectura frecuencia(std::uint32_t ms) {
    auto segundos = [](std::chrono::nanoseconds d) { return std::chrono::duration<double>(d).count(); };
    vueltas(200000);  // wakes the core up
    const std::uint64_t n = iteraciones(segundos(vueltas(200000)));
    const auto plazo = std::chrono::steady_clock::now() + tiempo_de_medida(ms);
    double mejor = std::numeric_limits<double>::max();
    // Interruptions can only lengthen a run, so the minimum is kept; the deadline is checked
    // between runs, never inside one.
    while (std::chrono::steady_clock::now() < plazo) {
        const double t = segundos(vueltas(n));
        if (!std::isnan(t)) mejor = std::min(mejor, t);
    }
    return lectura(n, mejor);
}

Lectura medir(std::uint32_t ms, const Accion& accion) {
    std::mutex m;
    std::vector<double> lecturas;
    en_hilos(1, [&](std::size_t) {
        if (accion) accion();
        const Lectura l = frecuencia(ms);
        if (!l.valida) return;
        std::lock_guard g(m);
        lecturas.push_back(l.mhz);
    });
    if (lecturas.empty()) return {false, 0};
    return {true, std::accumulate(lecturas.begin(), lecturas.end(), 0.0) / static_cast<double>(lecturas.size())};
}

}  // namespace bench::reloj
