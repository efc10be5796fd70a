/*
 * Holds the shared parts of a measurement: the median and hash of results, SIMD level choice,
 * thread placement, and the threads and timing behind medir_trabajo. There, en_hilos starts the
 * workers, each meets the others in Contexto::esperar_salida, works until the time is up and adds
 * its rate through sumar. The total is read with resultado after en_hilos has joined them.
 */
#include "bench/comun.hpp"

#include "plataforma/entorno.hpp"
#include "plataforma/hilo.hpp"

namespace bench {

// An unset variable is an empty optional and compares unequal, so only the exact text 1 turns this
// on.
bool ejecucion_breve() { return plataforma::entorno()->variable("KESTRUN_BENCH_BREVE") == std::optional<std::string>("1"); }

// Order counts, since each step rotates what came before; an empty list gives the starting value.
std::uint64_t huella(const std::vector<std::uint64_t>& valores) {
    Huella h;
    for (auto v : valores) h(v);
    return h.h;
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    // Total order: a NaN sorts to an end by its sign instead of breaking the sort.
    auto clave = [](double d) {
        const auto b = std::bit_cast<std::int64_t>(d);
        // For negatives this flips the 63 bits below the sign, so larger magnitudes sort lower.
        // -0.0 becomes -1, just under +0.0 at 0.
        return b ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(b >> 63) >> 1);
    };
    std::sort(v.begin(), v.end(), [&](double a, double b) { return clave(a) < clave(b); });
    // For 1, 2, 3, 4, m is 2 and the answer is (2 + 3) / 2 = 2.5.
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// --- SIMD levels ---------------------------------------------------------------------------

namespace lab {

std::vector<std::string> niveles_de(const Cpuid& c) {
    // The system must save the vector state it would lose on a switch: SSE+AVX (bits 1, 2), and
    // for AVX-512 also the mask and upper-register state (bits 5, 6, 7).
    const bool ymm = c.avx && (c.xcr0 & 0x6) == 0x6;
    const bool zmm = ymm && (c.xcr0 & 0xE0) == 0xE0;
    std::vector<std::string> r;
    if (c.avx512f && zmm) r.push_back("avx512");
    if (c.avx2 && c.fma && ymm) r.push_back("avx2");
    r.push_back("sse2");
    return r;
}

std::vector<std::string> niveles_simd() { return niveles_de(plataforma::procesador()->banderas()); }

// front() needs a non-empty list, which the unconditional sse2 entry guarantees.
std::string mejor_simd() { return niveles_simd().front(); }

}  // namespace lab

// --- priority and placement ----------------------------------------------------------------

namespace estres {

int bajar_prioridad() { return plataforma::hilo::mover_prioridad(1); }

int subir_prioridad() { return plataforma::hilo::mover_prioridad(-2); }

bool fijar(const Afinidad& a) {
    std::vector<std::size_t> cpus;
    // Group 1 with bit 3 set gives processor 67.
    for (unsigned bit = 0; bit < 64; ++bit)
        if (a.mascara >> bit & 1) cpus.push_back(64u * a.grupo + bit);
    return plataforma::hilo::fijar_procesadores(cpus);
}

void fijar_nucleo(const std::vector<Afinidad>& tabla, std::size_t indice) {
    if (indice < tabla.size()) fijar(tabla[indice]);
}

bool preparar_hilo(const std::optional<Afinidad>& afinidad) {
    bajar_prioridad();
    // The result of lowering the priority is ignored; without a placement the answer is true.
    return !afinidad || fijar(*afinidad);
}

}  // namespace estres

// --- worker model --------------------------------------------------------------------------

std::chrono::nanoseconds duracion(double segundos) {
    // 9e9 s is far below the nanosecond count's limit (about 292 years).
    if (!std::isfinite(segundos) || segundos < 0 || segundos > 9e9)
        throw std::invalid_argument("tiempo de medida no válido");
    return std::chrono::nanoseconds(static_cast<std::int64_t>(segundos * 1e9));
}

// The barrier count must equal the workers that will arrive or drop out, or the rest wait forever.
// The cancel flag is held by reference and must outlive this object.
Contexto::Contexto(std::size_t hilos, double segundos, const std::atomic<bool>& cancelado)
    : barrera_(static_cast<std::ptrdiff_t>(hilos)), duracion_(duracion(segundos)), cancelado_(cancelado) {}

std::chrono::steady_clock::time_point Contexto::esperar_salida() {
    barrera_.arrive_and_wait();
    // The first worker through reads the clock after all have arrived; call_once makes the others
    // wait for that value and share it.
    std::call_once(una_vez_, [this] { inicio_ = std::chrono::steady_clock::now(); });
    return inicio_;
}

void Contexto::sumar(double tasa, std::uint64_t fallos) {
    std::lock_guard l(mutex_);
    suma_ += tasa;
    fallos_ += fallos;
}

Medida Contexto::resultado() {
    std::lock_guard l(mutex_);
    return {fallos_, suma_};
}

double segundos_desde(std::chrono::steady_clock::time_point inicio) {
    // The floor keeps a rate divided by this time finite.
    return std::max(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(), 1e-9);
}

void en_hilos(std::size_t hilos, const std::function<void(std::size_t)>& hilo) {
    hilos = std::max<std::size_t>(hilos, 1);
    std::mutex m;
    std::exception_ptr fallo;
    {
        // Leaving this block joins the threads, so fallo can then be read without the mutex.
        std::vector<std::jthread> trabajadores;
        trabajadores.reserve(hilos);
        for (std::size_t i = 0; i < hilos; ++i) {
            trabajadores.emplace_back([&, i] {
                // An exception leaving a thread function would end the program; the first one
                // caught is kept and rethrown to the caller.
                try {
                    hilo(i);
                } catch (...) {
                    std::lock_guard l(m);
                    if (!fallo) fallo = std::current_exception();
                }
            });
        }
    }
    if (fallo) std::rethrow_exception(fallo);
}

}  // namespace bench
