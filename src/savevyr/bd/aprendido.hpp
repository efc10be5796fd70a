#pragma once
// Where games wrote on this machine: the record kept in "aprendido.json", its reading and
// writing, and the queries that turn it into save and configuration locations.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace biblioteca {
struct Juego;
}

namespace savevyr::bd {

namespace fs = std::filesystem;
class Contexto;

inline constexpr const char* kArchivoAprendido = "aprendido.json";
inline constexpr std::size_t kMaximoArchivosConfig = 40;

using ConjuntoTextos = std::unordered_set<std::string>;

struct DatosJuego {
    std::uint32_t sesiones = 0;
    std::unordered_map<std::string, std::uint32_t> carpetas;  // folder → sessions that wrote it
    ConjuntoTextos con_partida;
    ConjuntoTextos no_son;  // lower case
    ConjuntoTextos por_proceso;
    ConjuntoTextos solo_config;
    ConjuntoTextos archivos_config;
    ConjuntoTextos claves;
};

struct Aprendido {
    std::unordered_map<std::string, DatosJuego> juegos;
    std::unordered_map<std::string, std::vector<std::string>> duenos;  // lower-case folder → game ids
    std::unordered_map<std::string, std::vector<std::string>> ruido;   // lower-case folder → "%Y-%m-%d"
};
void to_json(Json& j, const DatosJuego& d);
void to_json(Json& j, const Aprendido& a);
// Strict: a wrong type, a number outside 32 bits or an unknown shape throws.
void from_json(const Json& j, DatosJuego& d);
void from_json(const Json& j, Aprendido& a);

// Never fails: missing file empty; unreadable or damaged file empty (and handled by the common
// readers: remembered as unread, or set aside as "dañado").
Aprendido leer_aprendido(const fs::path& ruta);
// Writers call it while they hold the lock, right after changing the cache. A failed write is
// only logged: the cache keeps the change and the next write carries it.
void guardar_aprendido(Contexto& c, const Aprendido& a);

// Learned save folders of the game that still exist, sorted.
std::vector<fs::path> ubicaciones_aprendidas(Contexto& c, const biblioteca::Juego& juego);
// Learned configuration-only folders of the game that still exist, sorted.
std::vector<fs::path> filtrar_con_aprendido(Contexto& c, std::string_view id);
// Learned configuration files of the game that still exist as files, sorted.
std::vector<fs::path> archivos_config_aprendidos(Contexto& c, std::string_view id);

// A learned path text is outside input: it is used only when it names an absolute place without
// "." or ".." steps. The host path it stands for, found without regard to letter case.
std::optional<fs::path> ruta_aprendida(std::string_view texto);

}  // namespace savevyr::bd
