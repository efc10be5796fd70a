#pragma once
// System requirements of the library's games: the record of one requirement set, the cache of
// every game's requirements kept in "requisitos.json", the reader of a store's requirement text,
// and the fetch of one game's requirements and release date from the Steam store.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace fichas {
struct Estado;
}

namespace requisitos {

// One requirement set, reduced to what is compared with this PC plus the texts shown to the user.
// It exists only when at least one of the four numbers does.
struct Req {
    std::optional<float> ram_gb;
    std::optional<std::uint32_t> gpu;  // the lowest graphics score the set names
    std::optional<std::uint32_t> cpu;  // the lowest processor score the set names
    std::optional<float> vram_gb;
    std::string gpu_texto;  // at most 160 characters
    std::string cpu_texto;

    bool operator==(const Req&) const = default;
};
void to_json(Json& j, const Req& r);
void from_json(const Json& j, Req& r);

}  // namespace requisitos

namespace comunidad {

// The cache entry of one game.
struct Entrada {
    std::optional<std::uint64_t> appid;  // the Steam app whose store data made the entry
    std::optional<requisitos::Req> minimo;
    std::optional<requisitos::Req> recomendado;
    std::uint64_t fecha = 0;               // UTC seconds of the last write
    std::optional<std::uint64_t> salida;   // release day, 12:00 UTC, in Unix seconds
    bool con_salida = false;

    bool operator==(const Entrada&) const = default;
};

}  // namespace comunidad

namespace fichas {
struct Estado;
}

namespace requisitos {

namespace fs = std::filesystem;

inline constexpr const char* kArchivo = "requisitos.json";

// Library game id → entry.
using Mapa = std::unordered_map<std::string, comunidad::Entrada>;

// ---- requisitos.json ------------------------------------------------------------------------

// The file in the data folder; nothing when the data folder cannot be resolved.
std::optional<fs::path> ruta_requisitos();

// The file's bytes → the map. Fails on anything but one object of entries (each an object or an
// array of the entry's values in order), on a repeated key and on text after the object.
nucleo::Resultado<Mapa> leer_requisitos(std::string_view bytes);
// Compact, entries in the map's order; a Req always with its six keys.
std::string escribir_requisitos(const Mapa& mapa);
// Adds `clave` to `objeto`: null without a set, else the set's object.
void escribir_req(Json& objeto, std::string_view clave, const std::optional<Req>& req);

// The application's cache. Loaded from the file by its first user: a missing, unreadable or
// damaged file gives an empty cache (a damaged one is set aside first), and it is never read
// again. Hold the guard only for short local work: no request or file write under it.
struct Cache {
    Mapa mapa;
    bool cargado = false;
};
nucleo::Cerrojo<Cache>::Guardia cache_requisitos(fichas::Estado& estado);

// Writes the whole cache to the file. A failure is left for the next save.
void guardar_requisitos(fichas::Estado& estado);

// ---- a store's requirement text ---------------------------------------------------------------

// The first memory quantity of a text in GB ("8 GB", "4096 MB", "16g").
std::optional<float> cantidad_gb(std::string_view texto);

// One requirement set as a store writes it: HTML or plain lines of "label: value".
std::optional<Req> leer_requisitos_html(std::string_view texto);

// ---- the Steam store ---------------------------------------------------------------------------

struct RequisitosSteam {
    std::optional<Req> minimo;
    std::optional<Req> recomendado;
    bool con_salida = false;
    std::uint64_t salida = 0;  // meaningful only with con_salida

    bool operator==(const RequisitosSteam&) const = default;
};

// What the store's application details say about one app. Blocking (one request, 10 s at most);
// a request without an answer, an error status or a body that is not JSON is a failure.
nucleo::Resultado<RequisitosSteam> requisitos_steam(std::uint64_t appid, std::stop_token parada = {});

// The store's answer body → the requirements and release date of `appid`; nothing when the body is
// not JSON.
std::optional<RequisitosSteam> leer_respuesta_steam(std::string_view cuerpo, std::uint64_t appid);

// A store's release-date text ("14 Nov, 2023", "Nov 2023") → 12:00 UTC of that day in Unix
// seconds; nothing without a year.
std::optional<std::uint64_t> fecha_salida(std::string_view texto);

// ---- the Epic and GOG stores -----------------------------------------------------------------

// What a store said about one game. `sin_datos`: it answered without readable requirements (the
// game is stored as having none); `fallo_red`: no answer at all (nothing stored, asked again later).
enum class Desenlace { par, sin_datos, fallo_red };
struct RequisitosTienda {
    Desenlace desenlace = Desenlace::sin_datos;
    std::optional<Req> minimo;
    std::optional<Req> recomendado;
};

// The Epic store's product slug of a game name ("Space Crew: Deluxe & More™" → "space-crew-deluxe-and-more").
std::string slug_epic(std::string_view nombre);
// The Windows requirement details of an Epic product document: the first "systems" entry of type
// Windows, depth first in document order.
std::optional<Json> detalles_windows(const Json& valor);
// "Label: value" lines of the details under `clave` ("minimum" or "recommended").
std::vector<std::string> lineas_epic(const Json& detalles, std::string_view clave);
// The Epic store by the slugs of the name and of the name without its edition words.
RequisitosTienda requisitos_epic(std::string_view nombre, std::string_view sin_edicion, std::stop_token parada = {});

// One GOG requirement item → its line; nothing for an id that is not compared.
std::optional<std::string> linea_gog(const Json& item);
// One operating-system entry of a GOG product → its `tipo` ("minimum", "recommended") set.
std::optional<Req> requisitos_gog_tipo(const Json& sistema, std::string_view tipo);
// GOG's product answer body → the Windows sets; nothing when the body is not JSON.
std::optional<RequisitosTienda> leer_respuesta_gog(std::string_view cuerpo);
// The GOG store by product id (decimal digits). A body that is not JSON counts as no answer.
RequisitosTienda requisitos_gog(std::string_view id, std::stop_token parada = {});

}  // namespace requisitos
