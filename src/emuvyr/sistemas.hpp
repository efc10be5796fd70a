#pragma once
// The seventeen game systems the emulator front end knows, and which of them a game file is for:
// by its extension, the folders above it inside the scanned folder, and its contents.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace emuvyr {

struct Estado;

namespace fs = std::filesystem;

struct Sistema {
    std::string_view id;
    std::string_view nombre;
    std::span<const std::string_view> extensiones;
    std::span<const std::string_view> nucleos;  // the multi-system emulator's cores, preferred first
};

// In lookup order: an extension belongs to the first entry that lists it.
std::span<const Sistema> sistemas();
// Exact, case-sensitive id.
const Sistema* sistema_por_id(std::string_view id);

// The hinted system accepts the extension (its own, or gb and gbc for each other).
bool pista_encaja(std::string_view pista, std::string_view extension);

// ps1 when the DATA.PSAR part holds a packed PlayStation disc, psp for any other PBP, nothing
// for a file that is not one. Through the detection cache.
std::optional<std::string_view> sistema_de_pbp(Estado& e, const fs::path& ruta);

// The game file's system, or nothing; `raiz` is the scanned folder that holds it. Never fails.
std::optional<std::string_view> detectar_sistema(Estado& e, const fs::path& ruta, const fs::path& raiz);

inline constexpr const char* kArchivoConsolas = "emuvyr_consolas.json";
std::optional<fs::path> ruta_consolas();

// One entry of the detection cache; valid while the file keeps its size and time.
struct Vista {
    std::uint64_t bytes = 0;
    std::uint64_t fecha = 0;  // whole seconds since 1970, 0 before
    std::optional<std::string> dato;
    std::uint32_t v = 1;
    bool operator==(const Vista&) const = default;
};
void to_json(Json& j, const Vista& v);
void from_json(const Json& j, Vista& v);

namespace movidos {
// Loads emuvyr_consolas.json into the detection cache once (a damaged file is set aside).
void leer_cache(Estado& e);
// Writes the cache when a detection changed it since it was loaded or saved.
void guardar_cache(Estado& e);
}  // namespace movidos

// The cache as it is now (lower-cased path → entry), for tests and the scan.
std::map<std::string, Vista> cache_deteccion(Estado& e);

}  // namespace emuvyr
