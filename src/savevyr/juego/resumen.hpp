#pragma once
// The backup summary of the save page: for each game its save size, its copies and the newest
// one. Before counting, games whose names clean to one backups folder get folders of their own,
// so each count covers the game's own copies only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
enum class Tienda : std::uint8_t;
}  // namespace biblioteca

namespace savevyr {

namespace fs = std::filesystem;
class Estado;
struct VecinosJuego;

struct Resumen {
    std::uint64_t tamano = 0;
    std::uint64_t copias = 0;
    std::optional<std::uint64_t> ultima;
    bool operator==(const Resumen&) const = default;
};
void to_json(Json& j, const Resumen& r);
void from_json(const Json& j, Resumen& r);
using Resumenes = std::map<std::string, Resumen>;

// Compact JSON: the form of the answer, the event and the file.
std::string escribir_resumenes(const Resumenes& r);
// The file's text; nothing when it is not a summary.
std::optional<Resumenes> leer_resumenes(std::string_view texto);

// "EA", "Battle.net", "GOG"; any other store its name with the first letter in capitals.
std::string etiqueta_tienda(biblioteca::Tienda t);
// The game id the copy's index names, when it reads and names one.
std::optional<std::string> id_de_copia(Estado& e, const fs::path& copia);
// Moves the game's copies from one folder into another (a free " (n)" name when taken); copies
// that name no game are copied instead when `copiar_sin_id`. The caller holds the
// save-operations lock.
nucleo::Resultado<void> mover_copias_de_juego(Estado& e, const fs::path& de, const fs::path& a, std::string_view id,
                                              bool copiar_sin_id);

// Gives each game that shares a backups folder by name a folder of its own; takes the
// save-operations lock. Skipped when the library's lock is unusable.
void mantener_carpetas(VecinosJuego& v);
// Folder maintenance, then the summary of `juegos`. Never fails; blocks (folders, zips, sizes).
Resumenes resumen(VecinosJuego& v, const std::vector<biblioteca::Juego>& juegos);

}  // namespace savevyr
