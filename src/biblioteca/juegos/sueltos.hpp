#pragma once
// Games without a launcher: games added by hand, and games found one per subfolder of the folders
// the user chose (and of the Games / Juegos folders at the root of the drives). Their settings
// live in sin_launcher.json.
#include "biblioteca/juegos/compatibilidad.hpp"
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/lanzador_escritorio.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"

namespace biblioteca {

inline constexpr const char* kArchivoSueltos = "sin_launcher.json";

// One game added by hand.
struct Manual {
    std::string id;
    std::string nombre;
    std::string exe;
    std::string tienda;  // a store name; may be empty (left out when written)
    // How a Windows .exe starts off Windows, chosen when it was added ("proton:<path>" or
    // "wine:<path>"); empty for anything else (left out when written).
    std::string compatibilidad;
};
void to_json(Json& j, const Manual& m);
void from_json(const Json& j, Manual& m);

struct AjustesSueltos {
    std::vector<Manual> juegos;
    std::vector<std::string> carpetas;    // each holds one subfolder per game
    std::vector<std::string> quitadas;    // removed by the user; a detected one is not added again
    std::vector<std::string> pendientes;  // proposals waiting for the user's answer
};
void to_json(Json& j, const AjustesSueltos& a);
void from_json(const Json& j, AjustesSueltos& a);

// The settings as read once per application; `guardar_sueltos` keeps it current.
using CopiaSueltos = nucleo::Cerrojo<std::optional<AjustesSueltos>>;

// The copy, loading sin_launcher.json under the common rules the first time (a damaged file is
// set aside; defaults on any failure or without a data folder).
AjustesSueltos leer_sueltos(CopiaSueltos& copia, const std::optional<fs::path>& carpeta_datos);

// Writes sin_launcher.json (two-space layout) when there is a data folder, then replaces the copy
// whatever the write gave.
[[nodiscard]] nucleo::Resultado<void> guardar_sueltos(CopiaSueltos& copia, const std::optional<fs::path>& carpeta_datos,
                                                      const AjustesSueltos& a);

// Folders named "games" or "juegos" (any case) at the root of the fixed and removable drives C to Z.
std::vector<std::string> carpetas_detectadas();
AjustesSueltos anadir_carpetas_detectadas(AjustesSueltos a);

// "sinlauncher:" and 12 hex digits of the SHA-256 of the lower-cased path text.
std::string id_sin_launcher(std::string_view ruta_exe);

// What starting a hand-added Windows game needs on this PC, found once per scan.
struct Arranque {
    bool windows = true;                          // the host runs a .exe by itself
    std::optional<Compatibilidad> hallada;        // Proton or Wine, when the game kept none
    std::optional<fs::path> steam;                // Steam's folder, for Proton
    std::optional<fs::path> datos;                // where Proton keeps each game's Windows folder
    std::optional<Compatibilidad> hallada_wine = std::nullopt;  // the same with Wine first, for a prefix Wine made
};
Arranque arranque_de_este_equipo(const std::optional<fs::path>& carpeta_datos);

// `compatibilidad` is the game's kept choice, used while its program is still there.
Juego juego_suelto(std::string id, std::string nombre, const fs::path& exe, std::string_view tienda,
                   const Arranque& arranque = {}, std::string_view compatibilidad = {});

// A desktop entry added by hand: it starts what its Exec line says, in its Path; its name is the
// entry's. The game's folder is that Path, or the program's own folder when Exec names it by its
// path outside the system's folders, else none.
Juego juego_de_escritorio(std::string id, const fs::path& entrada, const lanzador_escritorio::Lanzador& l, std::string_view tienda);

std::vector<Juego> juego_manual(const std::vector<Manual>& entradas, const Arranque& arranque = {});

// The hand-added games, then those found in the folders (detected ones included).
std::vector<Juego> escanear_sueltos(CopiaSueltos& copia, const std::optional<fs::path>& carpeta_datos);

}  // namespace biblioteca
