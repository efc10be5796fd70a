#pragma once
// The restart marker "reinicio.json": what a restart out of or into potato mode hands the next
// process while a game runs. Written whole and safely just before the restart; read and deleted by
// the next start, which trusts only a marker that parses and is fresh.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace potato {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoReinicio = "reinicio.json";
inline constexpr std::int64_t kVidaReinicio = 120;  // seconds

struct Reinicio {
    std::map<std::string, std::int64_t> inicios;   // game id → start mark
    bool volver_normal = false;
    std::optional<std::string> plus_hasta_cerrar;
    std::int64_t escrito = 0;                      // UTC seconds
};
void to_json(Json& j, const Reinicio& r);
// `plus_hasta_cerrar` may be missing; the others are required. Also [inicios, volver_normal,
// plus_hasta_cerrar, escrito].
void from_json(const Json& j, Reinicio& r);

// Writes the marker into a folder with the safe writer: a restart that dies halfway leaves either
// no marker or a whole one.
[[nodiscard]] nucleo::Resultado<void> escribir_reinicio(const fs::path& carpeta, const Reinicio& r);

// Reads and deletes the marker of a folder; answers it when it parsed and is younger than 120 s
// at `ahora` (UTC seconds; a marker from the future counts as 0 s old). A file that is not one
// (torn, someone else's, too large to be one) reads as no marker.
std::optional<Reinicio> tomar_reinicio(const fs::path& carpeta, std::int64_t ahora);

}  // namespace potato
