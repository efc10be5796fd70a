#pragma once
// The library's running state beyond the game map, owned by the application object and handed to
// the library's commands and threads: the settings of games without a launcher, the games the last
// update hid, the not-a-game keys of the rules database, and the games running now.
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "biblioteca/juegos/clasificados.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/tareas.hpp"
#include "tiendas/tiendas.hpp"

namespace supabase {
struct Estado;
}
namespace fichas {
struct Estado;
}
namespace tiendas {
struct Estado;
}
namespace savevyr::steam_reglas {
struct CacheLogros;
}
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
    nucleo::Cerrojo<Lista> requisitos_pendientes;
    // The number of the newest snapshot of the library bound for biblioteca.json, taken under the
    // map's lock: a write of an older one is skipped.
    std::atomic<std::uint64_t> ultima_instantanea{0};
    // Set while the card-completion thread runs: one at a time.
    std::atomic<bool> generos_en_curso{false};
    // Set while the image preload runs: one at a time.
    std::atomic<bool> precarga_en_curso{false};
};

// A native dialog for one file (with one filter) or one folder.
struct Dialogo {
    bool carpeta = false;
    std::string titulo;
    std::string filtro;                    // the filter's name
    std::vector<std::string> extensiones;  // without the dot
};
// What the library asks of other areas (capacidades.hpp) and the state it works on. Every entry
// is required (biblioteca::registrar_comandos refuses a missing one: std::logic_error).
struct Vecinos {
    std::shared_ptr<Biblioteca> biblioteca;
    std::shared_ptr<horas::Horas> horas;
    std::shared_ptr<Estado> estado;
    // A store-packaged installation: emulated games are left out and programs start outside it.
    bool en_paquete = false;
    std::shared_ptr<Tiendas> tiendas;
    std::shared_ptr<Emulados> emulados;
    std::shared_ptr<LanzarEmulado> emulador;
    std::shared_ptr<Graficos> graficos;
    std::shared_ptr<Vigilar> vigilar;
    std::shared_ptr<ServidorContribuciones> servidor;
    std::shared_ptr<Contribuir> contribuir;
    std::shared_ptr<Dialogos> dialogos;
    std::shared_ptr<Requisitos> requisitos;
    std::shared_ptr<EntornoLanzamiento> entorno;
    // The application's thread registry: background work is handed to it.
    std::shared_ptr<catalogo::Hilos> hilos;
    // The game cards' caches (store cards, covers, images) of this application.
    std::shared_ptr<fichas::Estado> fichas;
    // The backend client's state: whether the user lets this PC send (contribuir.json).
    std::shared_ptr<supabase::Estado> supabase;
    // The stores' caches and addresses the covers are completed with (Steam's app cache, its
    // image hosts).
    std::shared_ptr<tiendas::Estado> estado_tiendas;
    // The Steam achievement summaries of the cards and of the achievement shares.
    std::shared_ptr<savevyr::steam_reglas::CacheLogros> logros_steam;
};

}  // namespace biblioteca
