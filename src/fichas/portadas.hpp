#pragma once
// Covers for games that came without one: the Steam app id of a game name (the store's search,
// remembered in "portadas.json" of the data folder), of a game folder (Steam id files), and the
// cover and background addresses of an app id.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace fichas {
struct Estado;
}

namespace tiendas {
struct Estado;
}
namespace tiendas::steam {
struct Direcciones;
}

namespace portadas {

namespace fs = std::filesystem;

inline constexpr const char* kArchivo = "portadas.json";

// Cover URL first, background URL second.
using Par = std::pair<std::string, std::string>;

struct Entrada {
    std::optional<std::uint64_t> appid;  // nothing: the search found no game
    std::uint64_t fecha = 0;             // UTC seconds of the answer
    std::optional<Par> imagenes;         // the store's images, once asked
};
void to_json(Json& j, const Entrada& e);

using Mapa = std::map<std::string, Entrada>;

// The file's map as this caller last saw it. Changes go through escribir_cache, which merges
// them into the application's one copy under the file's lock, so two callers working at the same
// time never drop each other's answers.
struct Cache {
    fs::path ruta;
    Mapa mapa;
};

// portadas.json: key → entry. A missing "fecha", a repeated key or a wrong type fails the file.
nucleo::Resultado<Mapa> leer_mapa(std::string_view bytes);
std::string escribir_mapa(const Mapa& m);

// The cache of the data folder; a missing, unreadable or damaged file gives an empty map.
Cache leer_cache(fichas::Estado& estado, const fs::path& carpeta_datos);
// Puts `entrada` under `clave` (nothing: leaves the file's entry as it is) and writes the file;
// the caller's map then holds every entry the file holds.
nucleo::Resultado<void> escribir_cache(fichas::Estado& estado, Cache& c, const std::string& clave,
                                       std::optional<Entrada> entrada);

// The name's letters and digits (any script), lower-cased, joined: "thewitcher3wildhunt".
std::string clave(std::string_view nombre);
// Parenthesised parts dropped, words joined by single spaces.
std::string sin_parentesis(std::string_view texto);
// "Game: The Definitive Edition" → "Game"; a name that would be left empty comes back unchanged.
std::string quitar_edicion(std::string_view nombre);

enum class Hallazgo { encontrado, no_encontrado, no_disponible };
struct Busqueda {
    Hallazgo tipo = Hallazgo::no_encontrado;
    std::uint32_t appid = 0;
};

// The app id of a game name: from the cache, else from up to four store searches (spaced 250 ms
// apart in one application, paused 600 s after four failures in a row). Blocking.
Busqueda buscar_portada(fichas::Estado& estado, Cache& cache, std::string_view nombre);

// One store search for `termino`, recognising the result by `clave_nombre` and `nombre`;
// `no_disponible` when the store could not be asked.
Busqueda buscar_en_tienda(std::string_view termino, std::string_view clave_nombre, std::string_view nombre);
// The recognition of an answer to a search (the body of a storesearch answer).
Busqueda leer_busqueda(std::string_view cuerpo, std::string_view clave_nombre, std::string_view nombre);

// The store's item assets of an app: (cover, background), either possibly empty. The image hosts
// and Steam's app cache are those of the stores' state.
nucleo::Resultado<Par> imagenes_steam(tiendas::Estado& tiendas, std::uint32_t appid);
// The GetItems answer; throws nothing.
Par leer_activos(const tiendas::steam::Direcciones& d, std::string_view cuerpo, std::uint32_t appid);
// The final pair: the local Steam client's images, else the store's, else the fixed CDN names.
Par imagenes_cdn_steam(tiendas::Estado& tiendas, std::uint32_t appid, const std::optional<Par>& tienda);
Par portada_steam(tiendas::Estado& tiendas, std::uint32_t appid);

// The app id of a game folder (or its parent) from Steam id files: steam_appid.txt,
// steam_settings/steam_appid.txt, then the "AppId=" line of a steam*.ini.
std::optional<std::uint32_t> appid_de_carpeta(const fs::path& carpeta);
// The id that one such file's text gives (`ini`: the lines of an ini file; else the whole text).
std::optional<std::uint32_t> appid_de_texto(std::string_view texto, bool ini);

struct Pedido {
    std::string id;
    std::string nombre;
    std::optional<std::string> carpeta;
};
// Game id → image pair, for the games an id could be found for. Blocking.
std::map<std::string, Par> completar(fichas::Estado& estado, tiendas::Estado& tiendas, const fs::path& carpeta_datos,
                                     const std::vector<Pedido>& juegos);

// The Steam web API's address (KESTRUN_API_STEAM_URL overrides it), without a trailing "/".
std::string base_api();

}  // namespace portadas
