#pragma once
// Watching folders for written files: each watch covers the folder and every folder below it,
// including folders that appear later, and the handler hears the paths created or modified.
// On this host: inotify, a watch per folder, kept below the user's inotify watch limit.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

enum class TipoCambio { creado, modificado, otro };

struct CambioArchivos {
    TipoCambio tipo = TipoCambio::otro;
    std::vector<fs::path> rutas;
};

// Runs on the watcher's own thread; it must not block for long.
using ManejadorCambios = std::function<void(const CambioArchivos&)>;

// One watcher with its own watches; destroying it stops them all, and once the destructor has
// returned the handler is never called again.
class Vigilante {
public:
    virtual ~Vigilante() = default;
    // Watches `carpeta` and everything below it.
    [[nodiscard]] virtual nucleo::Resultado<void> vigilar(const fs::path& carpeta) = 0;
};

class Vigilancia {
public:
    virtual ~Vigilancia() = default;
    virtual nucleo::Resultado<std::unique_ptr<Vigilante>> crear(ManejadorCambios manejador) = 0;
};

std::shared_ptr<Vigilancia> vigilancia();
void fijar_vigilancia(std::shared_ptr<Vigilancia> v);  // nullptr: back to the host's

// The host's: inotify. `limite` is the file that holds the user's watch limit.
std::shared_ptr<Vigilancia> vigilancia_inotify(fs::path limite = "/proc/sys/fs/inotify/max_user_watches");

}  // namespace plataforma
