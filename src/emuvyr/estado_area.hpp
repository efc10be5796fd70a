#pragma once
// The emulator front end's state: one per application object, which owns it and hands it to the
// area's commands, its scan, the sessions it watches and the neighbours that read its caches. Two
// applications in one process never share any of it.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/emuladores.hpp"
#include "emuvyr/identificadores.hpp"
#include "emuvyr/identificar.hpp"
#include "emuvyr/movidos.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/tareas.hpp"

namespace emuvyr {

// emuvyr.json as this application last read or wrote it, behind the one settings lock.
struct CacheAjustes {
    std::mutex m;
    std::optional<Ajustes> valor;
};

// The last emulator search; dropped when the settings change.
struct CacheBusqueda {
    std::mutex m;
    std::optional<std::vector<EmuladorInstalado>> lista;
};

// The emulator sessions this application watches, and this run's start.
struct Sesiones {
    nucleo::Cerrojo<std::vector<std::string>> abiertas;
    std::once_flag arrancado;
    std::mutex m_arranque;
    std::optional<std::uint64_t> arranque;
};

// The content checks of game files, by lower-cased path, and whether they still need writing.
struct CacheDeteccion {
    std::mutex m;
    bool cargada = false;
    bool cambiada = false;
    std::map<std::string, Vista> mapa;
};

namespace nombres {

// The name lists read this run, by system.
struct CacheBases {
    std::mutex m;
    std::map<std::string, std::shared_ptr<const BaseDat>> mapa;
};

// What the names thread found, by game id.
struct MapaNombres {
    std::mutex m;
    bool cargado = false;
    std::map<std::string, Hallado> mapa;
};

// The games' checksums and keys, by game id.
struct CacheClaves {
    std::mutex m;
    bool cargada = false;
    std::map<std::string, Guardada> mapa;
};

// The names thread: at most one at a time.
struct HiloNombres {
    std::atomic<bool> activo{false};
    std::mutex m;
    std::condition_variable cv;
    bool corriendo = false;  // until the body has returned, event sent
    nucleo::Hilo hilo;
};

}  // namespace nombres

namespace movidos {

// The id table and its lock, held through the assignment, the write and the table rebuild.
struct EstadoIds {
    std::mutex m;
    bool cargada = false;
    TablaIds tabla;
};

// Read by the save areas at any time; swapped whole by a scan.
struct EstadoMovidos {
    std::shared_mutex m;
    std::vector<Movido> lista;
};

}  // namespace movidos

struct Estado {
    CacheAjustes ajustes;
    CacheBusqueda busqueda;
    Sesiones sesiones;
    CacheDeteccion deteccion;
    CacheIdentificadores identificadores;
    nombres::CacheBases bases;
    nombres::MapaNombres nombres;
    nombres::CacheClaves claves;
    movidos::EstadoIds ids;
    movidos::EstadoMovidos movidos;
    // Last, so it is joined before the caches its thread fills go away.
    nombres::HiloNombres hilo_nombres;
};

}  // namespace emuvyr
