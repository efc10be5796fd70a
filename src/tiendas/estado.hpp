#pragma once
// The stores area's state: one per application object, which owns it and hands it to the code
// that needs it (the disk page's commands, the library scan's store steps, the Game Pass list,
// the Steam games the account may not own, the save engine's store rules and release dates, the
// covers, the running-game watcher's Steam look-up, the contributions' store data).
// Two applications in one process never share any of it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"
#include "tiendas/desinstalables.hpp"
#include "tiendas/diskvyr.hpp"
#include "tiendas/epic_catalogo.hpp"
#include "tiendas/gog.hpp"
#include "tiendas/steam.hpp"
#include "tiendas/ubisoft.hpp"

namespace plataforma {
class Registro;
}

namespace tiendas {

// A file of a launcher's cache as last seen: a change of any stamp means reading again.
struct HuellaArchivo {
    std::filesystem::path ruta;
    std::optional<std::int64_t> sello;
    auto operator<=>(const HuellaArchivo&) const = default;
};

struct CacheDesinstalables {
    std::optional<nucleo::reloj::Mono::time_point> leido;
    // A reading belongs to the registry it came from: a registry swapped in (a test's fixture,
    // another machine) is never answered from the old one.
    std::weak_ptr<plataforma::Registro> origen;
    std::vector<EntradaDesinstalar> lista;
};

// Play time per app of the Steam account's localconfig.vdf, as last read.
struct CacheMinutosSteam {
    bool hay = false;
    std::filesystem::path ruta;
    std::filesystem::file_time_type modificado;
    std::uintmax_t tamano = 0;
    steam::Minutos tabla;
};

struct CacheGalaxy {
    std::filesystem::path ruta;
    std::int64_t sello = 0;
    std::shared_ptr<const DatosGalaxy> datos;
};

struct CacheNombresUbisoft {
    bool hay = false;
    std::vector<HuellaArchivo> huella;
    std::vector<NombreUbisoft> lista;
};

struct CachePropiosXbox {
    bool hay = false;
    std::vector<HuellaArchivo> huella;
    std::vector<biblioteca::Juego> juegos;
};

// Epic's catalogue as last parsed, with the file and stamp it came from.
struct CacheCatalogoEpic {
    std::filesystem::path ruta;
    std::int64_t sello = 0;
    std::shared_ptr<const epic_catalogo::Catalogo> lista;
};

// gog_nube.json in memory, with the file it came from (the data folder may move between calls).
struct CacheNubeGog {
    bool cargada = false;
    std::optional<std::filesystem::path> origen;
    std::map<std::string, std::vector<std::string>> mapa;
};

// Steam's app cache (appinfo.vdf) as last parsed, with the file time it came from.
struct CacheAppsSteam {
    std::optional<std::filesystem::file_time_type> modificado;
    std::shared_ptr<const TablaApps> tabla;
};

struct Estado {
    std::shared_ptr<diskvyr::Medicion> disco = std::make_shared<diskvyr::Medicion>();
    // A thread that fails inside leaves these usable: at worst a stale reading is answered.
    nucleo::Cerrojo<CacheDesinstalables> desinstalables;
    nucleo::Cerrojo<CacheMinutosSteam> minutos_steam;
    nucleo::Cerrojo<CacheGalaxy> galaxy;
    nucleo::Cerrojo<CacheNombresUbisoft> nombres_ubisoft;
    nucleo::Cerrojo<CachePropiosXbox> propios_xbox;
    // The ids of the owned Xbox games that come through Game Pass, as the last scan found them.
    nucleo::Cerrojo<std::vector<std::string>> game_pass;

    // The launchers' catalogues and the cloud-save locations fetched for them.
    nucleo::Cerrojo<CacheCatalogoEpic> catalogo_epic;
    nucleo::Cerrojo<CacheNubeGog> nube_gog;
    // The GOG games whose locations were asked for in this run: one fetch per game and run, so a
    // service that does not answer is not asked again by every save lookup.
    nucleo::Cerrojo<std::vector<std::string>> nube_gog_pendientes;
    nucleo::Cerrojo<CacheAppsSteam> apps_steam;
    // Where covers and cloud-save locations are asked for outside this machine (tests point them
    // at loopback fakes).
    nucleo::Cerrojo<epic_catalogo::Direcciones> direcciones_epic;
    nucleo::Cerrojo<steam::Direcciones> direcciones_steam;
};

}  // namespace tiendas
