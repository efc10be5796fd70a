#pragma once
// Play time per game (horas.json) and the shared state that holds it while the application runs.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"

namespace horas {

namespace fs = std::filesystem;

inline constexpr const char* kArchivo = "horas.json";

struct Registro {
    std::uint64_t segundos = 0;
    std::uint64_t ultima_vez = 0;   // UTC seconds, end of the last session
    std::uint32_t sesiones = 0;
    std::vector<std::string> exes;  // relative to the game's folder, at most eight
    std::map<std::string, std::uint64_t> meses;  // "%Y-%m" → seconds
};
void to_json(Json& j, const Registro& r);
// `segundos`, `ultima_vez` and `sesiones` are required; other keys are skipped.
void from_json(const Json& j, Registro& r);

using Mapa = std::map<std::string, Registro>;

// The managed state: the file's path and the map, behind one lock.
struct Horas {
    fs::path ruta;
    nucleo::Cerrojo<Mapa> mapa;
};

// horas.json of a folder under the common load rules: a missing, unreadable or damaged file gives
// an empty map (a damaged one is set aside).
Mapa leer_horas(const fs::path& ruta);

// Writes the whole map to `ruta` (two-space layout), creating its folder. The caller holds the
// state's lock; a failed write is logged and left for the next change to write again.
void guardar_horas(const fs::path& ruta, const Mapa& mapa);

// Merges the records of another machine's horas.json (`entrante`, an object of game id → record)
// into `base` in place. Both sides are taken as they arrive: a game both hold keeps the larger
// `segundos` (never the sum), the larger `ultima_vez` and `sesiones`, the larger seconds per month
// and the executables of both, eight at most. Not-object records of `entrante` are ignored.
void fusionar(Json& base, const Json& entrante);

// Adds a finished session to the game's record (created when missing): the seconds to `segundos`
// and to the months it covers in local time (split where the end's month begins), `ultima_vez`
// to the end and one more session. The caller holds the lock and saves.
void sumar_sesion(Mapa& mapa, const std::string& id, std::uint64_t segundos, std::uint64_t fin);

// "%Y-%m" of a Unix time in local time; empty when the calendar cannot hold it.
std::string mes_local(std::uint64_t t);

// A game folder as the lookups compare it: "/" separators, lower case, one trailing "/" (so a
// folder only matches whole path components).
std::string normalizar_carpeta(std::string_view carpeta);

// (normalised folder, game id) of every library game with a folder, in library order.
using Carpetas = std::vector<std::pair<std::string, std::string>>;

// The game whose folder holds an executable path (the longest folder wins; of equal ones the
// later), with the rest of the normalised path after that folder.
struct Coincidencia {
    std::string id;
    std::string resto;
};
std::optional<Coincidencia> juego_de_ruta(std::string_view ruta, const Carpetas& carpetas);
std::optional<std::string> id_de_ruta(std::string_view ruta, const Carpetas& carpetas);

}  // namespace horas
