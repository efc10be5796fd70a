#pragma once
// What the save watcher needs of other areas. The application object hands each one over in
// savevyr::observar::conectar; an area that is not built yet answers through its stand-in.
// Whether a library game runs is the save engine's capability (savevyr::JuegoAbierto): the same
// answer holds back the learning and the discovery here.
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "plataforma/procesos.hpp"

namespace savevyr::observar {

// The application's named threads; false when one could not be created.
class Hilos {
public:
    virtual ~Hilos() = default;
    virtual bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) = 0;
};

// Potato mode is on: nothing is learned.
class ModoPotato {
public:
    virtual ~ModoPotato() = default;
    virtual bool potato_activo() = 0;
};

// The session watcher's process list when it is less than 15 s old; nothing: list our own.
class ProcesosRecientes {
public:
    virtual ~ProcesosRecientes() = default;
    virtual std::optional<std::vector<plataforma::Proceso>> procesos_recientes() = 0;
};

// The foreground process when its window covers its whole monitor.
class PantallaCompleta {
public:
    virtual ~PantallaCompleta() = default;
    virtual std::optional<plataforma::Pid> pantalla_completa() = 0;
};

// The main window is shown and not minimised: the page tells the user, no notification does.
class PrincipalVisible {
public:
    virtual ~PrincipalVisible() = default;
    virtual bool principal_visible() = 0;
};

// Steam's own folder, when Steam is installed.
class CarpetaSteam {
public:
    virtual ~CarpetaSteam() = default;
    virtual std::optional<std::filesystem::path> carpeta_steam() = 0;
};

}  // namespace savevyr::observar
