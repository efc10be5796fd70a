#pragma once
// Engine guesses: fingerprints of Unity, Unreal, Ren'Py, RPG Maker, GameMaker and Godot in a
// game's install folder turned into the folders where those engines keep saves, and the registry
// key of Unity's player preferences. Cached per game and install folder for ten minutes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace savevyr::bd {

namespace fs = std::filesystem;
struct MarcadoresRuta;
class Contexto;

struct Adivinada {
    fs::path ruta;
    std::string origen;  // "unity", "unreal", "renpy", "rpgmaker", "gamemaker", "godot"
};

struct Adivinanza {
    std::vector<Adivinada> ubicaciones;
    std::optional<std::string> clave_registro;  // "HKCU\..."
};

inline constexpr int kSegundosAdivinanza = 600;

Adivinanza adivinar_ubicaciones(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores);
// The uncached scan of an existing install folder.
Adivinanza buscar_ubicaciones_probables(const biblioteca::Juego& juego, const fs::path& instalacion,
                                        const MarcadoresRuta& marcadores);

// Readers of the engines' own files (outside input, read with bounds).
// "app.info": company and product, each 1 to 119 bytes, no path characters, not "." or "..".
std::optional<std::pair<std::string, std::string>> leer_app_info(std::string_view texto);
// A Ren'Py script's save directory line: nothing when no line sets it; an empty text when the
// first line that sets it is refused (None, a path, "..", nothing after "=").
std::optional<std::string> leer_save_directory(std::string_view texto);

}  // namespace savevyr::bd
