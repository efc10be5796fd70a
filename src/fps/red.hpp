#pragma once
// The network speed test: latency, download and upload against a speed-test service over HTTPS,
// shown live through the event "red_progreso" and kept in the hardware profile.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fps/capacidades.hpp"
#include "hw/hw.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"

namespace puente {
class Despachador;
}

namespace red {

// Where the service answers. Configuration, so tests point it at a loopback fake.
struct Servicio {
    std::string host;
    std::uint16_t puerto = 443;
    std::string camino_bajada = "/__down?bytes=";
    std::string camino_subida = "/__up";
    std::string ca;  // a file of trusted certificates; empty: the system's
};

// What the test reads of other areas: a running game, a benchmark or stress run, a live stream,
// and the hardware profile it stores its result in.
struct Vecinos {
    std::shared_ptr<hw::Estado> hw;
    std::shared_ptr<fps::JuegosAbiertos> juegos;
    std::shared_ptr<fps::PruebaEnCurso> prueba;
    std::shared_ptr<fps::Directo> directo;
};

struct Progreso {
    std::string fase;  // "ping", "bajada", "subida" or "fin"
    float mbps = 0;
    float avance = 0;
    std::optional<float> ping;
    std::optional<float> bajada;
    std::optional<float> subida;
};
void to_json(Json& j, const Progreso& p);

inline constexpr int kHilosPorFase = 8;
inline constexpr std::uint64_t kBytesPorBajada = 50'000'000;
inline constexpr std::uint64_t kBytesPorSubida = 20'000'000;

// The test's state, one per application: whether a test runs, the stop request, where the
// service answers, what it reads of other areas, and the workers that outlived their phase.
struct Estado {
    std::atomic<bool> midiendo{false};
    std::atomic<bool> parar{false};
    Servicio servicio;
    Vecinos vecinos;
    std::mutex m;
    // Workers that did not end within a second of their phase's end: they end by themselves and
    // are joined when the state ends.
    std::vector<nucleo::Hilo> rezagados;
};

// The application's test state, with what the test needs.
std::shared_ptr<Estado> conectar(Servicio s, Vecinos v);
void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e);

// The ping of the probe times in the order taken (none: a failed probe): the first success is a
// warm-up; of the rest, sorted, the one at count ÷ 2, to one decimal. None without a kept time.
std::optional<float> mediana_ping(const std::vector<std::optional<float>>& sondeos);
// A phase's result from its samples (seconds, bytes): the first 2.5 s are left out.
nucleo::Resultado<float> resultado_fase(const std::vector<std::pair<double, std::uint64_t>>& muestras);
// The current rate over the last second of samples, one decimal.
float tasa_actual(const std::vector<std::pair<double, std::uint64_t>>& muestras);

// One latency probe: a TCP connection opened and closed, in ms; none on failure or after 2 s.
std::optional<float> tiempo_conexion(const std::string& direccion, std::uint16_t puerto);
// "Prueba parada" when a stop was requested.
nucleo::Resultado<void> comprobar_parada(Estado& e);
// One transfer phase of 10 s; `progreso` gets (Mbps now, share of the phase elapsed).
nucleo::Resultado<float> medir_fase(Estado& e, bool subida, const std::function<void(float, float)>& progreso);
// The full test; the updated profile.
nucleo::Resultado<hw::Hw> medir_velocidad(Estado& e);
// The upload alone, for the stream's bitrate; takes the measuring flag itself.
nucleo::Resultado<double> medir_subida(Estado& e);

}  // namespace red
