#pragma once
// The library's running state beyond the game map, owned by the application object and handed to
// the library's commands and threads: the settings of games without a launcher, the games the last
// update hid, the not-a-game keys of the rules database, and the games running now.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/clasificados.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/tareas.hpp"
#include "tiendas/tiendas.hpp"

namespace horas {
struct Horas;
}

namespace biblioteca {

using Claves = std::set<std::string, std::less<>>;

struct Estado {
    CopiaSueltos sueltos;
    clasificados::Copia clasificados;
    nucleo::Cerrojo<std::vector<tiendas::Oculto>> ocultos_no_juego;
    nucleo::Cerrojo<std::vector<Juego>> ocultos_instalados;
    // The rules database's not-a-game keys, read once per run of the application.
    nucleo::Cerrojo<std::optional<Claves>> no_juego;
    // Ids of the library games running now (the running-game watcher replaces it).
    nucleo::Cerrojo<std::vector<std::string>> juegos_abiertos;
    // The listing: whether one has replaced the map yet, and whether the graphics check started.
    std::atomic<bool> ya_listado{false};
    std::atomic<bool> graficos_revisados{false};
    // The requirements hand-off: one worker at a time and the newest list waiting for it. The
    // first lock is always taken before the second.
    nucleo::Cerrojo<bool> requisitos_en_curso;
    nucleo::Cerrojo<std::optional<std::vector<Juego>>> requisitos_pendientes;
    // Set while the card-completion thread runs: one at a time.
    std::atomic<bool> generos_en_curso{false};
};

// The user's classifications as the filter needs them.
struct Clasificados {
    Claves marcas;   // ids the user classified
    Claves mostrar;  // ids shown although the database says "not a game"
};

// A native dialog for one file (with one filter) or one folder.
struct Dialogo {
    bool carpeta = false;
    std::string titulo;
    std::string filtro;                    // the filter's name
    std::vector<std::string> extensiones;  // without the dot
};
// The chosen path, nothing when cancelled, or why the choice is not a path.
using ElegirRuta = std::function<nucleo::Resultado<std::optional<std::string>>(const Dialogo&)>;

// What the library asks of other areas; an empty entry means that area adds nothing.
struct Vecinos {
    std::shared_ptr<Biblioteca> biblioteca;
    std::shared_ptr<horas::Horas> horas;
    std::shared_ptr<Estado> estado;
    // A store-packaged installation: emulated games are left out and programs start outside it.
    bool en_paquete = false;
    std::function<std::vector<Juego>()> escanear_tiendas;  // empty: every store scanner
    std::function<std::vector<Juego>()> emulados;
    std::function<Clasificados()> clasificados;  // empty: the marks of `estado`
    // The graphics profile applied before a start (its failures stay in its own log).
    std::function<void(const Juego&)> aplicar_perfil;
    std::function<bool()> hace_falta_vigilar;  // empty: always
    // The contribution service's endpoint (the owned Steam games are asked there); empty or
    // nothing: no server.
    std::function<std::optional<std::string>()> servidor_contribuciones;
    // One contribution pass in the background with these games (`ahora`: without its waits).
    // Empty: the contribution area adds nothing.
    std::function<void(std::vector<Juego>, bool ahora)> contribuir;
    ElegirRuta elegir;  // empty: every dialog is cancelled
    // The system-requirements fetch of one list of games (blocking). Empty: not fetched.
    std::function<void(const std::vector<Juego>&)> requisitos;
    // Gives their own graphics settings back to games whose profile is still applied while they
    // are not running. Empty: nothing to give back.
    std::function<void()> devolver_graficos;
    // The application's thread registry; empty: background work is not started.
    std::function<void(nucleo::Hilo)> adoptar;
};

}  // namespace biblioteca
