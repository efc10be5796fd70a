#pragma once
// What the emulator front end needs of the areas above it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/procesos.hpp"

#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}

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
    // Waits until the watcher's list holds a process its previous one did not, `limite` at most;
    // false when a stop was asked.
    virtual bool esperar_nuevos(std::stop_token parada, std::chrono::milliseconds limite) = 0;
};

// The save engine's copy when an emulator session of a game ends (it decides whether one is due).
class CopiaAlCerrar {
public:
    virtual ~CopiaAlCerrar() = default;
    virtual void copia_al_cerrar(const biblioteca::Juego& juego, std::uint64_t segundos) = 0;
};

// Runs before an emulator the library starts: a save-state capture cut short is finished or
// undone first, so the emulator never starts over half-put-back state files.
class AntesDeLanzar {
public:
    virtual ~AntesDeLanzar() = default;
    virtual void antes_de_lanzar(const biblioteca::Juego& juego) = 0;
};

// The application's named threads, stopped and joined at shutdown; false when one could not be
// created.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

// The folder that holds the settings file a controller set-up edits, given the emulator id and its
// executable: "inis" in PCSX2's data folder, DuckStation's data folder, Dolphin's Config folder
// (or the configuration folder of its build for this host). Nothing for any other emulator. Those
// folders are the emulator saves' knowledge.
class CarpetasAjustes {
public:
    virtual ~CarpetasAjustes() = default;
    virtual std::optional<std::filesystem::path> carpeta_ajustes(std::string_view id,
                                                                 const std::filesystem::path& exe) = 0;
};

}  // namespace emuvyr
