#pragma once
// What the emulator front end needs of the areas above it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/procesos.hpp"

#include "nucleo/resultado.hpp"

namespace emuvyr {

// The shell's folder picker on the main window; nothing when the user closes it.
class DialogoCarpeta {
public:
    virtual ~DialogoCarpeta() = default;
    virtual nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string& titulo,
                                                                        const std::string& inicio) = 0;
    // The shell's file picker with one filter; nothing when the user closes it.
    virtual nucleo::Resultado<std::optional<std::string>> elegir_archivo(const std::string& titulo, const std::string& filtro,
                                                                        const std::string& extension) = 0;
};

// The running-game watcher's process list, when it is younger than `edad` seconds.
class ProcesosRecientes {
public:
    virtual ~ProcesosRecientes() = default;
    virtual std::optional<std::vector<plataforma::Proceso>> procesos_recientes(std::uint64_t edad) = 0;
};

}  // namespace emuvyr
