#pragma once
// The stress page's live sensor view: a thread that samples once a second while the page keeps
// asking (and pauses while a test samples instead), the sensor table it shares with the stress
// engine, and the two commands that ask for readings and start the table again.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "bench/fila_sensor.hpp"
#include "nucleo/json_fwd.hpp"

namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente

namespace bench {
class Estado;
}

namespace bench::lab {
struct ContadoresCpu;
}

namespace gpu_extra {
struct Lector;
}

namespace bench::estres_sensores {

// The thread ends once no request came for this long.
inline constexpr std::int64_t kSinPeticionMs = 5999;
inline constexpr const char* kNombreHilo = "estres_sensores";

// Merges one sample into a table: every row loses its current value, then each finite reading
// sets its row's (appended when new) current, lowest and highest values.
void leer_muestra(std::vector<Fila>& tabla, std::vector<estres::FilaActual> lecturas);
// The rows ordered by group (cpu, gpu, ram, placa, others), each group in first-seen order.
std::vector<Fila> copia_ordenada(const std::vector<Fila>& tabla);

// The application's thread set: false when the thread could not be created.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

// One sample of the view, `s` seconds into the thread: reads the processor counters (or the
// outside sources' temperature without them) and the graphics card through `lector`, merges the
// rows into the shared table and answers the event's payload.
Json muestrear(Estado& estado, const std::optional<lab::ContadoresCpu>& contadores, gpu_extra::Lector& lector,
               std::uint64_t s);

// The thread's body: samples until no request came for 6 s or a stop is asked, then clears the
// running flag.
void hilo_sensores(const std::shared_ptr<Estado>& estado, std::stop_token parada);

// The page asks for readings: notes the time and starts the thread unless one lives.
void pedir(const std::shared_ptr<Estado>& estado, Hilos& hilos);
// Empties the shared table, so the lowest and highest values start again.
void limpiar(Estado& estado);

struct Vecinos {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<Hilos> hilos;
};
void conectar_sensores(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace bench::estres_sensores
