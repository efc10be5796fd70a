#pragma once
// Where a game keeps its saves and settings on this machine: every source asked in a fixed order
// (store and database rules with engine guesses, configuration files, folders named after the
// game, learned locations, registry keys, the user's own folders), merged without nested
// duplicates, pruned by the database's rejections, and never a protected folder, a sensitive
// file or a backups folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "savevyr/ubicacion.hpp"

namespace biblioteca {
struct Juego;
}

namespace savevyr::bd_vornelle {
struct Tablas;
}

namespace savevyr::seguro {
class Protegidas;
}

namespace savevyr::bd {

namespace fs = std::filesystem;
using savevyr::Ubicacion;
struct MarcadoresRuta;
class Contexto;

enum class TipoUbicacion : std::uint8_t { partida, config, probable, manual, aprendida, registro };
// "partida", "config", "probable", "manual", "aprendida", "registro"
const char* texto_tipo(TipoUbicacion t);

struct UbicacionResuelta {
    std::string ruta;  // a host path, or a registry key beginning "HKCU\"
    TipoUbicacion tipo = TipoUbicacion::partida;
    // `ruta` as a value, made once as the resolver answers: what the steps of a command read.
    Ubicacion lugar;
    bool operator==(const UbicacionResuelta&) const = default;
};

// Never fails; a source that cannot be read contributes nothing.
std::vector<UbicacionResuelta> resolver_ubicaciones(Contexto& c, const biblioteca::Juego& juego);
// The same without the paths the user left out of the game's copies.
std::vector<UbicacionResuelta> ubicaciones_de_juego(Contexto& c, const biblioteca::Juego& juego);

struct UbicacionTienda {
    fs::path ruta;
    std::string etiqueta;  // "steam", "comunidad", the store ("epic" ...), an engine ("unity" ...), "steam_nube"
};
// The existing save folders the stores and the public database give for a game, in the order
// found: Steam's cloud rules, the database's templates, the store's own cloud folders (Epic's
// catalogue, Xbox packages, the Ubisoft launcher, GOG's definitions), the engine guesses, Steam's
// user data of the app. A folder found twice counts once (letter case and separators aside); a
// protected folder is never one, and a folder inside another found one is covered by it.
std::vector<UbicacionTienda> plantillas_de_tiendas(Contexto& c, const biblioteca::Juego& juego,
                                                   const MarcadoresRuta& marcadores);
std::vector<fs::path> ubicaciones_de_tiendas(Contexto& c, const biblioteca::Juego& juego,
                                             const MarcadoresRuta& marcadores);
// The same with this machine's protected folders gathered once by a caller that asks for many
// games in a row.
std::vector<fs::path> ubicaciones_de_tiendas(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores,
                                             const savevyr::seguro::Protegidas& de_la_maquina);

// The database's save templates of the game: by its store key, else by its normalised name, else by
// its install folder's name and main executable; none without a loaded database.
std::vector<std::string> plantillas_conocidas(const bd_vornelle::Tablas& tablas, const biblioteca::Juego& juego);
// The database's (kind, template) configuration rules of the game, sorted, unique.
std::vector<std::pair<std::string, std::string>> reglas_config(Contexto& c, const biblioteca::Juego& juego);
struct RutasConfig {
    std::vector<fs::path> config;
    std::vector<std::string> claves;
};
RutasConfig rutas_config_bd(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores);
// Learned registry keys of the game, neither declared not its own nor generically excluded, sorted.
std::vector<std::string> claves_aprendidas(Contexto& c, std::string_view id);

}  // namespace savevyr::bd
