#pragma once
// The backups root, each game's backups folder, the one rule that makes a name a folder name
// Windows accepts, a game's folder following a renamed game, copies named from outside found
// safely, and the user's choice to copy or leave out one save location.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
class Biblioteca;
}  // namespace biblioteca

namespace savevyr {

namespace fs = std::filesystem;
using nucleo::Resultado;
class Estado;
struct Ajustes;

// The name made safe as one path component: the characters Windows refuses and control
// characters become spaces, white space is trimmed, trailing dots and spaces go, a device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9) gets "_" after it, and nothing left is "Juego".
std::string nombre_limpio(std::string_view nombre);
// `base` joined with the cleaned name; with an empty base, the cleaned name alone.
fs::path unir_nombre_limpio(const fs::path& base, std::string_view nombre);

fs::path carpeta_copias(Estado& e);
std::string nombre_carpeta_con_ajustes(const Ajustes& a, const biblioteca::Juego& j);
std::string nombre_carpeta_juego(Estado& e, const biblioteca::Juego& j);
// The root joined with the folder name, found without regard to letter case.
fs::path carpeta_copias_juego(Estado& e, const biblioteca::Juego& j);
// Moves (or merges) the game's folder when the library renamed the game; never fails.
void migrar_carpeta_juego(Estado& e, const biblioteca::Juego& j, bool registrar);

// A copy file name that may come from outside: not empty, no "/", "\", ":" or "..", ends in ".zip".
bool nombre_valido(std::string_view nombre);
// "Copia no válida" or "Esa copia ya no existe", or the copy's path.
Resultado<fs::path> copia_de_juego(const fs::path& carpeta, std::string_view nombre);
// The folder the file manager shows: the game's, when it exists; else the root (created).
fs::path carpeta_copias_existente(Estado& e, const biblioteca::Juego* j);

// The game of the library with this id, or "No se encuentra el juego {id}".
Resultado<biblioteca::Juego> juego_de_biblioteca(biblioteca::Biblioteca& b, std::string_view id);
// Copies again (copiar) or leaves out one save location of a game; emits "savevyr" {id}.
Resultado<Json> carpeta_copiar(Estado& e, biblioteca::Biblioteca& b, std::string_view id, std::string_view ruta,
                               bool copiar);

// A backups root that arrives from another machine (a settings copy, the cloud): accepted only as
// a local drive path that is not a protected folder; nothing otherwise, and the local value stays.
std::optional<std::string> carpeta_de_otra_maquina(std::string_view texto);

}  // namespace savevyr
