#pragma once
// The thread "prioridad": gives the running games' processes the priority and processors of
// their launch options, once per process, and puts back normal priority and every processor when
// the user clears them. It works from the watcher's process snapshot.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "plataforma/procesos.hpp"
#include "puente/conexiones.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace opciones_lanzar {
struct Cpu;
}

namespace sesiones {

struct Estado;

struct Objetivo {
    std::string id;
    std::string prioridad;
    std::vector<std::uint32_t> hilos;
};

// The target of a game: every processor at normal priority when it is queued for a reset, its
// stored settings when it has some, nothing otherwise.
std::optional<Objetivo> objetivo_de_juego(const std::vector<std::string>& restablecer,
                                          const std::map<std::string, opciones_lanzar::Cpu>& cpu,
                                          const std::string& id, std::uint32_t procesadores);

// Bit i for each processor i below 64.
std::uint64_t mascara(const std::vector<std::uint32_t>& hilos);
std::optional<plataforma::Prioridad> prioridad_de_nombre(const std::string& nombre);

// Applies a target to one process; failures are not retried.
void aplicar_a_proceso(plataforma::Procesos& procesos, plataforma::Pid pid, const Objetivo& o);

// The launch options' processor settings by game id.
class LeerCpu {
public:
    virtual ~LeerCpu() = default;
    virtual std::map<std::string, opciones_lanzar::Cpu> leer_cpu() = 0;
};

// The stored launch options of the data folder (nothing without one).
class CpuGuardada final : public LeerCpu, public puente::DeArea {
public:
    explicit CpuGuardada(std::optional<std::filesystem::path> carpeta_datos)
        : DeArea("biblioteca"), datos_(std::move(carpeta_datos)) {}
    std::map<std::string, opciones_lanzar::Cpu> leer_cpu() override;

private:
    std::optional<std::filesystem::path> datos_;
};

// Every entry is required.
struct VecinosPrioridad {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<Estado> estado;
    std::shared_ptr<plataforma::Procesos> procesos;
    std::shared_ptr<LeerCpu> cpu;
};

// One pass of the thread.
void pasada_prioridad(const VecinosPrioridad& v);
// Passes 5 s apart until stopped.
void vigilar_prioridad(std::stop_token parada, const VecinosPrioridad& v);

}  // namespace sesiones
