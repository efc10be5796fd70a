#pragma once
// Steam games: the installed ones from the app manifests of every library folder, and the ones
// the client knows without them being installed (its library-image cache and app cache), with
// the account's play time and the covers. The client's files are only read.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/appinfo.hpp"

namespace tiendas {
struct Estado;
}

namespace tiendas::steam {

namespace fs = std::filesystem;

// Apps of the client itself (redistributables, runtimes, tools) that are never games.
inline constexpr std::array<std::string_view, 15> apps_excluidas = {
    "228980",  "1070560", "1391110", "1628350", "1493710", "2180100", "961940",  "1113280",
    "1245040", "1420170", "1580130", "1887720", "2348590", "2805730", "3658110",
};

inline constexpr std::uint64_t kBaseSteamId = 76561197960265728ull;

// Where covers are found outside this machine, and the web view's address of the scheme that
// serves the client's local image cache; kept in the stores' state.
struct Direcciones {
    std::string activos = "https://shared.akamai.steamstatic.com";  // store asset host
    std::string cdn = "https://cdn.akamai.steamstatic.com";         // store image CDN
    std::string steamcache = "steamcache://localhost";
};
void fijar_direcciones(Estado& estado, Direcciones d);
Direcciones direcciones(Estado& estado);

// The client's folder: HKCU SteamPath, else the 32-bit view's InstallPath, each only when it
// names an existing folder on this machine.
std::optional<fs::path> carpeta_steam();

// The library folders: the client's folder first, then those of steamapps/libraryfolders.vdf,
// without repeats.
std::vector<fs::path> bibliotecas_steam(const fs::path& carpeta);

// This machine's current Steam account (32-bit id): the running client's user, else the
// auto-login account of loginusers.vdf, else the userdata folder with the newest localconfig.vdf.
std::optional<std::uint32_t> usuarios_steam(const fs::path& carpeta);

struct Localconfig {
    std::uint32_t cuenta = 0;
    fs::file_time_type modificado;
};
// One entry of userdata: an account id folder holding config/localconfig.vdf.
std::optional<Localconfig> leer_localconfig(const fs::directory_entry& entrada);

// App id text → minutes played, from the account's localconfig.vdf; re-read only when the
// file's path, modification time or size change.
using Minutos = std::unordered_map<std::string, std::uint64_t>;
Minutos minutos_localconfig(Estado& estado, const fs::path& carpeta, std::uint32_t cuenta);

std::vector<biblioteca::Juego> leer_biblioteca(Estado& estado);
std::vector<biblioteca::Juego> leer_cuentas_y_juegos(Estado& estado);

// The app cache's table, parsed once per modification of appinfo.vdf and kept in the stores'
// state; nothing when the file's metadata cannot be read. A file that does not parse gives an
// empty table.
std::shared_ptr<const TablaApps> tabla_apps(Estado& estado, const fs::path& carpeta);

// One Steam Cloud rule of an app as a save-path template ("<winDocuments>/Studio/Game"), the
// account's ids put in when the account is known ("*" otherwise); nothing for a rule of another
// platform, an unknown root, a leftover "{...}" or a first component that is a wildcard.
std::optional<std::string> plantilla_regla_nube(const ReglaNube& raiz, std::optional<std::uint32_t> cuenta);

struct AppJuego {
    std::uint32_t id = 0;
    std::string nombre;
};
std::vector<AppJuego> info_app(Estado& estado, const fs::path& carpeta);
std::optional<AppJuego> app_juego(const TablaApps& tabla, std::uint32_t id);
std::optional<biblioteca::Juego> juego_de_cuenta(Estado& estado, const AppJuego& app, const fs::path& carpeta,
                                                 const Minutos& minutos);

// Steam's own tools, runtimes and servers, told by name.
bool es_herramienta(std::string_view nombre);

// How the client runs an installed game here: under the compatibility tool it was given (its own
// entry of config.vdf's mapping, else the client's default one for a game installed from its
// Windows build), inside the Wine prefix the tool keeps for it in the game's library. A game the
// client says nothing about runs under a tool when the tool's prefix for it exists. Nothing for a
// game the client runs natively, or under a tool that starts a Linux program (its runtimes,
// engine replacements).
struct Compatibilidad {
    std::string herramienta;  // the tool's internal name ("proton_9", "GE-Proton9-20"), possibly empty
    fs::path prefijo;         // <library>/steamapps/compatdata/<appid>/pfx, even before the first run
};
std::optional<Compatibilidad> compatibilidad(const fs::path& carpeta, std::string_view appid);

struct Imagenes {
    std::optional<std::string> portada;
    std::optional<std::string> fondo;
};
Imagenes imagenes(Estado& estado, const fs::path& carpeta, std::string_view appid);
Imagenes urls_imagenes(Estado& estado, const fs::path& carpeta, std::uint32_t appid);
std::string url_imagen(const Direcciones& d, const fs::path& carpeta, std::string_view appid, std::string_view archivo);

// The file of the client's library-image cache for an app, directly in its folder or one folder
// deeper. `appid` and `archivo` must each be one plain name: anything that could leave the
// cache folder gives nothing.
std::optional<fs::path> imagen_local(const fs::path& carpeta, std::string_view appid, std::string_view archivo);

}  // namespace tiendas::steam
