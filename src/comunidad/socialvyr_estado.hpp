#pragma once
// What the last checks found of each followed channel: estado.json in the social folder, a cache
// the poller rewrites whole after each poll and that reads as empty whenever it cannot be used.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "nucleo/json.hpp"

namespace socialvyr {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxVideos = 15;

struct Video {
    std::string id;
    std::string titulo;
    std::int64_t fecha = 0;
    bool operator==(const Video&) const = default;
};

// One channel's state (the area's shared state object already holds the name `Estado`).
struct EstadoCanal {
    bool directo = false;
    std::string titulo;
    std::string juego;
    std::optional<std::string> miniatura;
    std::optional<std::string> video_directo;
    std::vector<Video> videos;
    std::int64_t mirado = 0;
    std::int64_t mirado_videos = 0;
    bool fallo = false;
    std::int64_t mirado_directo = 0;
    std::int64_t fin = 0;
    bool operator==(const EstadoCanal&) const = default;
};

// "<plataforma>:<id>" to the channel's state.
using MapaEstados = std::unordered_map<std::string, EstadoCanal>;

std::string clave_estado(std::string_view plataforma, std::string_view id);

// The file's map; missing, unreadable or damaged gives the empty map (a damaged file is set aside).
MapaEstados leer_estado(const fs::path& carpeta);
// The compact text of the whole map, as estado.json holds it.
std::string texto_estado(const MapaEstados& m);
// Writes estado.json; a failure leaves the previous file, which the next poll reads.
void escribir_estado(const fs::path& carpeta, const MapaEstados& m);

// The "videos" array; throws std::runtime_error on a value of the wrong kind.
std::vector<Video> leer_videos(const Json& j);
// Puts "videos" (each {id, titulo, fecha}) into an object being written.
void escribir_videos(Json& objeto, const std::vector<Video>& videos);

// One state from its object; throws std::runtime_error on a member of the wrong kind.
EstadoCanal leer_estado_canal(const Json& j);
Json a_json(const EstadoCanal& e);

}  // namespace socialvyr
