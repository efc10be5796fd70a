#pragma once
// The stored save states of an emulated game: the folder "Estados automáticos" beside the game's
// save backups with its automatic states ("auto-N") and safety copies ("antes-N"), the record of
// each copy, listing them, putting one back over the emulator's own files, pruning, and the
// automatic-state settings per game.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}  // namespace biblioteca
namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente
namespace savevyr {
class Estado;
}
namespace emuvyr {
struct Estado;
}

namespace emuvyr::partidas {

namespace fs = std::filesystem;

inline constexpr const char* kCarpetaEstados = "Estados automáticos";
inline constexpr const char* kMetaEstado = "estado.json";
inline constexpr const char* kRespaldo = ".respaldo";
inline constexpr std::uint64_t kMaximoDefecto = 5;
inline constexpr std::size_t kAntesGuardados = 3;

// estado.json of a copy folder.
struct Meta {
    std::uint64_t fecha = 0;          // Unix seconds the copy was made
    std::vector<std::string> rutas;  // where each copied file belongs
    bool operator==(const Meta&) const = default;
};
void from_json(const Json& j, Meta& m);  // both fields required; an array of the two accepted
nucleo::Resultado<Meta> leer_meta_texto(std::string_view texto);
// The text written for a copy; empty when a path cannot be written as text, so the copy is
// never listed.
std::string escribir_meta(const Meta& m);

// Where the k-th file of one name is kept in a copy folder: its own name for the first, and a
// numbered sub-folder ("2", "3", …) for the later ones, so two state files of one name in two
// folders keep both their bytes.
std::vector<fs::path> archivos_de_copia(const fs::path& copia, const std::vector<std::string>& rutas);

struct EntradaEstado {
    std::string nombre;
    std::uint64_t fecha = 0;
    std::uint64_t bytes = 0;
    bool antes = false;
    bool operator==(const EntradaEstado&) const = default;
};
void to_json(Json& j, const EntradaEstado& e);

struct UltimoEstado {
    std::uint64_t fecha = 0;
    std::optional<std::string> error;
};

// The area's running state: the last automatic attempt per game (memory only), the one lock that
// keeps a put-back, a capture and the launch-time recovery apart, and where the save backups are.
struct Estados {
    std::shared_ptr<emuvyr::Estado> emuvyr;  // the front end's caches: settings, identifiers, moved files
    std::shared_ptr<savevyr::Estado> savevyr;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    nucleo::Cerrojo<std::map<std::string, UltimoEstado>> ultimos;
    nucleo::Cerrojo<bool> cerrojo_estados;
};

// The game's state folder: the backups root, the game's cleaned name, "Estados automáticos".
fs::path carpeta_estados(const fs::path& raiz_copias, const biblioteca::Juego& juego);
fs::path carpeta_estados(Estados& e, const biblioteca::Juego& juego);

// Keeps the `guardar` newest folders named `prefijo` and a decimal number; the rest are removed.
void podar_estados(const fs::path& carpeta, std::string_view prefijo, std::size_t guardar);

// The copies that can be listed, newest first (equal dates in listing order).
std::vector<EntradaEstado> listar_copias(const fs::path& carpeta);

// How the game's emulator is made to save, as the user reads it: "red", or the keys joined by
// " + "; nothing when it cannot be made to.
std::optional<std::string> texto_como(emuvyr::Estado& area, const biblioteca::Juego& juego);
std::string nombre_tecla(std::uint16_t vk);

void anotar_ultimo(Estados& e, const std::string& id, std::optional<std::string> error);

// The answer of emuvyr_estados.
Json estados_de_juego(Estados& e, const biblioteca::Juego& juego);
// Puts the copy `nombre` back, with a safety copy of the files it replaces.
[[nodiscard]] nucleo::Resultado<void> poner_estado(Estados& e, const biblioteca::Juego& juego, const std::string& nombre);
[[nodiscard]] nucleo::Resultado<void> ajustar_estados(emuvyr::Estado& area, const biblioteca::Juego& juego, std::uint32_t cada,
                                                       std::uint64_t maximo);

// The first folder `prefijo`+N with N ≥ `fecha` that does not exist; `fecha` becomes N.
fs::path copia_libre(const fs::path& carpeta, std::string_view prefijo, std::uint64_t& fecha);
// Copies each path into the new folder `copia` (made first), then writes its estado.json.
[[nodiscard]] nucleo::Resultado<void> guardar_copia(const fs::path& copia, std::uint64_t fecha,
                                                    const std::vector<std::string>& rutas);

// The allowed places of a game's state files: normalised for the comparison, and as they are.
struct Lugares {
    std::vector<std::string> normalizados;
    std::vector<fs::path> carpetas;
};
Lugares lugares_permitidos(emuvyr::Estado& area, const biblioteca::Juego& juego);
// Absolute, inside the allowed places, not a sensitive file.
bool ruta_permitida(const Lugares& lugares, const std::string& ruta);
// The folder of the allowed places a permitted path lies in, from which a write to it may follow
// no link (a place that is the file itself: its folder). Empty when none holds it.
fs::path carpeta_de_lugar(const Lugares& lugares, const std::string& ruta);

void conectar_estados(puente::Despachador& d, std::shared_ptr<Estados> e);

}  // namespace emuvyr::partidas
