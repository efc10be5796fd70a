#pragma once
// What the graphics settings area needs of others.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}

namespace graficos {

// Where a game keeps its saves and settings on this machine, as the save rules and what the save
// watcher learned tell.
class LugaresJuego {
public:
    virtual ~LugaresJuego() = default;
    // Save folders resolved here, without registry keys.
    virtual std::vector<std::filesystem::path> ubicaciones(const biblioteca::Juego& j) = 0;
    // Configuration files learned for the game, sorted as paths.
    virtual std::vector<std::filesystem::path> archivos_config(const biblioteca::Juego& j) = 0;
    // Registry keys learned or given by the game's rules, sorted, without duplicates.
    virtual std::vector<std::string> claves_registro(const biblioteca::Juego& j) = 0;
};

// The machine as the catalogues of editable settings need it.
class Equipo {
public:
    virtual ~Equipo() = default;
    // The main graphics adapter's model in the hardware profile; none without a profile.
    virtual std::optional<std::string> modelo_gpu() = 0;
    // Connected displays; 0 when they cannot be counted.
    virtual std::uint64_t monitores() = 0;
};

// Whether a library game runs now. A game that is running writes its own settings back when it
// exits, over anything written meanwhile. A failure: it cannot be told, so nothing is written.
// Answers about many games from one read of the process table, taken at the first question that
// needs it and kept for the ronda's life: a pass over a whole library asks about each game.
class RondaEnEjecucion {
public:
    virtual ~RondaEnEjecucion() = default;
    virtual nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) = 0;
};

class EnEjecucion {
public:
    virtual ~EnEjecucion() = default;
    virtual nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) = 0;
    virtual std::unique_ptr<RondaEnEjecucion> ronda() = 0;
};

}  // namespace graficos
