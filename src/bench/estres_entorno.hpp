#pragma once
// What would spoil a measurement right now: a game or other programs using the processor,
// battery power, a power-saving profile, no readable processor temperature, processors
// withheld from the application. The page warns; nothing here refuses.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace plataforma {
struct MuestraUso;
}

namespace puente {
class Despachador;
}

namespace bench {
class Estado;
}
namespace gpu_extra {
struct Memoria;
}  // namespace gpu_extra

namespace bench::estres {

struct Entorno {
    bool juego_abierto = false;
    float carga_pct = 0;
    std::vector<std::pair<std::string, float>> procesos;  // busiest first, at most three
    bool sin_enchufe = false;
    bool ahorro = false;
    float ram_libre_gb = 0;
    std::vector<std::string> sensores;
    bool sin_temperatura = true;
    std::uint64_t hilos = 1;
    std::uint64_t hilos_quitados = 0;
};

// The two counts of logical processors: (may use, at least 1; of the machine's left out).
std::pair<std::uint64_t, std::uint64_t> hilos_de(std::uint32_t procesadores, std::optional<std::uint32_t> permitidos);

// The machine's load and the busiest other processes between two samples, over `procesadores`
// logical processors: (load %, processes) as the findings hold them.
std::pair<float, std::vector<std::pair<std::string, float>>> carga_entre(const plataforma::MuestraUso& antes,
                                                                         const plataforma::MuestraUso& despues,
                                                                         std::uint32_t procesadores,
                                                                         std::uint32_t propio);

// A power-saving state: the system's power profile is "power-saver", else the stored power
// scheme or the overlay for the current supply (battery or mains) is the power-saving one.
bool ahorro_activo(bool con_bateria);

// Every finding; takes the 1.5 s of its load window on nucleo::reloj. `juego_o_prueba`: a game
// is open or a benchmark already runs; `lecturas`: the application's memory of the live readings.
// Never fails: a finding that cannot be made is harmless.
Entorno comprobar_entorno(bool juego_o_prueba, gpu_extra::Memoria& lecturas);

// Keeps the system from slowing this process down while a test runs. Linux has no such
// throttling of a process, so there is nothing to do.
nucleo::Resultado<void> ahorro_proceso(bool activo);

Json escribir_entorno(const Entorno& e);

// Whether a game session is running, as the session watcher knows it.
class JuegoAbierto {
public:
    virtual ~JuegoAbierto() = default;
    virtual bool juego_abierto() = 0;
};

struct VecinosEntorno {
    std::shared_ptr<const Estado> estado;  // the in-progress flag and the live readings' memory
    std::shared_ptr<JuegoAbierto> juego;
};

void registrar_comandos_entorno(puente::Despachador& d, VecinosEntorno v);

}  // namespace bench::estres
