#pragma once
// What every measurement shares: the worker model with its common start and deadline, the
// fingerprint fold, the generators that build workload data, the median, the SIMD levels this
// processor and system can run, and thread priority and core placement.
#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plataforma/procesador.hpp"

namespace bench {

// The start action each worker thread runs first, before any preparation.
using Accion = std::function<void()>;

// (mismatches, rate): what every timed measurement returns.
struct Medida {
    std::uint64_t fallos = 0;
    double tasa = 0;
};

inline constexpr std::uint64_t kOro = 0x9E3779B97F4A7C15ull;

// The benchmark's shortest runs (KESTRUN_BENCH_BREVE=1, which the tests set for the program and its
// children): the lab and the graphics children take every step they take, each on a small part of
// the work and time, so a run crosses the same code in seconds. Its figures are not measurements.
bool ejecucion_breve();

// Fingerprint fold: h = rotl(h, 5) ^ (v * golden), from 0xA5A55A5A.
struct Huella {
    std::uint64_t h = 0xA5A55A5Aull;
    void operator()(std::uint64_t v) { h = std::rotl(h, 5) ^ (v * kOro); }
};
std::uint64_t huella(const std::vector<std::uint64_t>& valores);

// xorshift64*: the generator of every workload's data.
struct Xorshift {
    std::uint64_t estado;
    explicit Xorshift(std::uint64_t semilla) : estado(semilla) {}
    std::uint64_t siguiente() {
        estado ^= estado >> 12;
        estado ^= estado << 25;
        estado ^= estado >> 27;
        return estado * 0x2545F4914F6CDD1Dull;
    }
    std::uint64_t alto() { return siguiente() >> 32; }
    // Uniform below n.
    std::uint64_t menor_que(std::uint64_t n) { return (n * alto()) >> 32; }
    // Uniform in [-1, 1] in steps of one millionth.
    double real() {
        const auto k = static_cast<std::int64_t>((alto() * 2000001ull) >> 32) - 1000000;
        return static_cast<double>(k) / 1000000.0;
    }
};

// SplitMix64's finaliser of x + the increment: the mix the engines use. Inline: the memory
// stress computes it for every word it writes and reads back.
inline std::uint64_t splitmix64(std::uint64_t x) {
    std::uint64_t z = x + kOro;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// 0 for an empty list; else the middle of the values in IEEE total order (the mean of the two
// middle ones for an even count).
double mediana(std::vector<double> valores);

// Raw processor and system flags behind the SIMD levels.
using Cpuid = plataforma::Cpuid;

namespace lab {
// The levels a processor with these flags can run, best first, always ending with "sse2".
std::vector<std::string> niveles_de(const Cpuid& c);
// This processor's (plataforma::procesador()).
std::vector<std::string> niveles_simd();
std::string mejor_simd();
}  // namespace lab

namespace estres {
// A processor group and an affinity mask within it: the CPUs 64·grupo + each set bit.
struct Afinidad {
    std::uint16_t grupo = 0;
    std::uint64_t mascara = 0;
};
// Lowers the calling thread's priority by one nice step; 0 or the system's error code.
int bajar_prioridad();
// Raises it by two (the highest a thread asks for short of real time); 0 or the system's error
// code, which without the privilege to raise is the usual answer.
int subir_prioridad();
// Pins the calling thread to the placement; false when it names no processor or the system refused.
bool fijar(const Afinidad& a);
// Pins the calling thread to the entry at that index; an index past the table does nothing and a
// failed placement leaves the thread unpinned.
void fijar_nucleo(const std::vector<Afinidad>& tabla, std::size_t indice);
// Lowers the priority, then applies the placement when there is one; false when it failed.
bool preparar_hilo(const std::optional<Afinidad>& afinidad);
}  // namespace estres

// One measurement run, shared by its worker threads by reference.
class Contexto {
public:
    Contexto(std::size_t hilos, double segundos, const std::atomic<bool>& cancelado);

    // Waits for every worker, then answers the one shared start instant.
    std::chrono::steady_clock::time_point esperar_salida();
    bool seguir(std::chrono::steady_clock::time_point inicio) const {
        return !cancelado_.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() - inicio < duracion_;
    }
    // A worker that failed before the start leaves, so the others are not kept waiting.
    void abandonar() { barrera_.arrive_and_drop(); }
    // Taken once per worker, after its timing ended.
    void sumar(double tasa, std::uint64_t fallos);
    Medida resultado();

private:
    std::barrier<> barrera_;
    std::once_flag una_vez_;
    std::chrono::steady_clock::time_point inicio_{};
    std::chrono::nanoseconds duracion_;
    const std::atomic<bool>& cancelado_;
    std::mutex mutex_;
    double suma_ = 0;
    std::uint64_t fallos_ = 0;
};

// Seconds since the start, never below 1e-9.
double segundos_desde(std::chrono::steady_clock::time_point inicio);

// Converts a measuring time; negative, not finite or too large ends the measurement.
std::chrono::nanoseconds duracion(double segundos);

// Runs hilo(indice, contexto) on that many scoped worker threads (0 counts as 1) and waits for
// them all; a worker's fault ends the measurement with that fault once all have stopped.
void en_hilos(std::size_t hilos, const std::function<void(std::size_t)>& hilo);

// The worker model: each worker runs the start action, prepares its own data (preparar(index): a
// worker object), runs one untimed reference unit, meets the others at the barrier and then runs
// units until the time is up or the cancel flag is set. A worker object has
// `std::uint64_t referencia()` and `std::pair<double, std::uint64_t> unidad()` (the unit's size and
// its result); a result that differs from the reference counts as a mismatch.
template <class Preparar>
Medida medir_trabajo(std::size_t hilos, double segundos, const std::atomic<bool>& cancelado, const Accion& accion,
                     Preparar preparar) {
    hilos = std::max<std::size_t>(hilos, 1);
    Contexto ctx(hilos, segundos, cancelado);
    en_hilos(hilos, [&](std::size_t indice) {
        std::optional<decltype(preparar(std::size_t{}))> trabajo;
        std::uint64_t referencia = 0;
        try {
            if (accion) accion();
            trabajo.emplace(preparar(indice));
            referencia = trabajo->referencia();
        } catch (...) {
            ctx.abandonar();
            throw;
        }
        const auto inicio = ctx.esperar_salida();
        double total = 0;
        std::uint64_t fallos = 0;
        while (ctx.seguir(inicio)) {
            const auto [tamano, r] = trabajo->unidad();
            total += tamano;
            if (r != referencia) ++fallos;
        }
        ctx.sumar(total / segundos_desde(inicio), fallos);
    });
    return ctx.resultado();
}

}  // namespace bench
