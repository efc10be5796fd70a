#pragma once
// What the benchmark's environment check asks of the system: how busy the processors and each
// process are, which processors this process may run on, and whether the system saves power.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plataforma {

// One process's processor time so far, in clock ticks.
struct TiempoProceso {
    std::uint32_t pid = 0;
    std::string nombre;
    std::uint64_t ticks = 0;
    std::uint32_t padre = 0;  // the parent's pid (0 unknown)
};

// The processors' time at one moment, in clock ticks summed over every processor; use is
// measured between two of these.
struct MuestraUso {
    std::uint64_t ocupado = 0;
    std::uint64_t total = 0;
    std::vector<TiempoProceso> procesos;
};

class UsoProcesador {
public:
    virtual ~UsoProcesador() = default;
    // Never fails: what cannot be read is left out (a zero total when the machine's line is missing).
    virtual MuestraUso muestra() = 0;
    // Processors the system has (configured, online or not); 0 when unknown.
    virtual std::uint32_t procesadores() = 0;
    // Processors this process may run on; nothing when the system will not say.
    virtual std::optional<std::uint32_t> permitidos() = 0;
    // The active power profile ("power-saver", "balanced", "performance"); nothing without a
    // profile service.
    virtual std::optional<std::string> perfil_energia() = 0;
};

std::shared_ptr<UsoProcesador> uso_procesador();
void fijar_uso_procesador(std::shared_ptr<UsoProcesador> u);  // nullptr: back to the host's

// The host's: /proc under `raiz`, this process's affinity, and power-profiles-daemon on the system
// bus (`bus`: another bus address, for tests).
std::shared_ptr<UsoProcesador> uso_procesador_linux(std::filesystem::path raiz = "/", std::string bus = {});

}  // namespace plataforma
