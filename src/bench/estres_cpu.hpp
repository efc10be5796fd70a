#pragma once
// The CPU stress engine: worker threads that run the plan's workloads in rotation at a set duty
// cycle and count every wrong result, and the mode in which one worker hops from core to core.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/comun.hpp"
#include "bench/cpu.hpp"
#include "bench/reloj.hpp"

namespace bench::estres {

struct Matrices;
struct Caches;

// The fourteen workloads in their fixed order.
inline constexpr const char* kCargas[] = {"avx512",  "avx2",        "sse2", "matrices",  "primos",
                                          "mezcla",  "cache",       "enteros_vec", "f64", "comprimir",
                                          "resumenes", "fisica",    "logica", "juego"};

// A workload as (kind, row).
struct Prueba {
    std::uint64_t tipo = 0;
    std::uint64_t fila = 0;
    bool operator==(const Prueba&) const = default;
};

struct NivelPlan {
    std::string nombre;
    std::uint64_t referencia = 0;  // the register kernel's fingerprint at this level
};

// The streamed buffer and, per offered level, each chunk's reference.
struct Flujo {
    std::vector<float> datos;
    std::vector<std::vector<std::uint64_t>> referencias;
};

// Built once per stress test, read by every worker without locks.
struct Plan {
    std::vector<Prueba> pruebas;
    std::uint64_t tanda = 0;        // seconds per test; 0 counts as 1
    std::uint8_t modo_carga = 0;    // 0 fixed, 1 variable, 2 alternating seconds
    std::uint8_t carga_min = 100;
    std::uint8_t carga_max = 100;
    std::vector<NivelPlan> niveles;  // best first
    std::optional<Flujo> flujo;
    std::shared_ptr<const cpu::Mundo> mundo;
    std::vector<std::uint32_t> cadena;
    // [0..4] application workloads, [5] matrix order, [6] matrices, [7] primos words, [8] primos,
    // [9..11] the cache passes, [12] enteros_vec, [13] f64.
    std::array<std::uint64_t, 14> referencias{};
};

// One worker's own state.
struct Hilo {
    cpu::Datos datos;
    std::unique_ptr<Matrices> matrices;
    std::unique_ptr<Caches> caches;
    std::uint64_t azar = 0;
    std::uint64_t siguiente = 0;
    // The processor facility, taken when the worker is made: asking for it takes a lock, and
    // eight workers asking after every unit of a few microseconds waited on it, idle.
    std::shared_ptr<plataforma::Procesador> procesador;
    Hilo();
    Hilo(Hilo&&) noexcept;
    ~Hilo();
};
Hilo crear_hilo(const Plan& plan, std::size_t indice);

struct Contadores {
    std::atomic<std::uint64_t> errores{0};
    std::atomic<std::uint64_t> hechos{0};
    std::vector<std::atomic<std::uint64_t>> por_nucleo;  // core-hopping mode only
    explicit Contadores(std::size_t nucleos = 0) : por_nucleo(nucleos) {}
};

using Duracion = std::chrono::nanoseconds;
using MapaTiempo = std::function<Duracion(Duracion)>;
using AlError = std::function<void(std::uint64_t)>;

std::optional<Prueba> prueba_de_nombre(const std::vector<std::string>& niveles, std::string_view nombre);

// Runs the test once: (errors, units).
std::pair<std::uint64_t, std::uint64_t> ejecutar_prueba(const Plan& plan, const Prueba& prueba, Hilo& hilo);
// The test mezcla picks next (advancing the worker's generator).
Prueba elegir_mezcla(const Plan& plan, Hilo& hilo);
std::pair<std::uint64_t, std::uint64_t> mezcla(const Plan& plan, Hilo& hilo);

// The target load at that elapsed time, and whether the worker works then.
std::uint64_t carga_objetivo(const Plan& plan, Duracion transcurrido);
bool toca_trabajar(const Plan& plan, Duracion transcurrido);
// The test the rotation runs at that (mapped) time.
const Prueba& prueba_en(const Plan& plan, Duracion tiempo);

// The worker loop, until the stop flag is set. An empty mapping is the identity.
void trabajar(const Plan& plan, std::size_t indice, const std::atomic<bool>& parar, Contadores& contadores,
              const MapaTiempo& tiempo, const AlError& al_error);

// max(hilos, 1) workers at below-normal priority, optionally confined; returns once all stopped.
void lanzar_cpu(std::size_t hilos, const Plan& plan, const std::atomic<bool>& parar, Contadores& contadores,
                const std::optional<Afinidad>& afinidad);

// The hopping mode's time mapping: pins the thread to floor(e / P) modulo n, publishes the core
// and, more than 14 s after each hop, the core's clock; answers e modulo P.
class Recorrido {
public:
    using Medir = std::function<reloj::Lectura(std::uint32_t)>;
    Recorrido(std::uint64_t periodo_s, const std::vector<Afinidad>& tabla, std::atomic<std::uint64_t>& nucleo,
              std::atomic<std::uint64_t>& mhz, Medir medir = reloj::frecuencia);
    Duracion operator()(Duracion transcurrido);
    std::optional<std::size_t> actual() const { return actual_; }
    std::uint64_t periodo() const { return periodo_; }

private:
    std::uint64_t periodo_;
    const std::vector<Afinidad>& tabla_;
    std::atomic<std::uint64_t>& nucleo_;
    std::atomic<std::uint64_t>& mhz_;
    Medir medir_;
    std::optional<std::size_t> actual_;
    Duracion muestra_{};
};

// One worker on the calling thread visiting the table's cores in turn, until the stop flag is set.
void recorrer_nucleos(const Plan& plan, const std::atomic<bool>& parar, Contadores& contadores, std::uint64_t periodo_s,
                      const std::vector<Afinidad>& tabla, std::atomic<std::uint64_t>& nucleo,
                      std::atomic<std::uint64_t>& mhz);

}  // namespace bench::estres
