#pragma once
// The folders that hold a library's games: where an installed game lives, which folders gather
// several games (a Steam library, "Epic Games", a folder of the player's own), and whether a path
// lies inside one of them. The disk page measures and opens only such folders; any area that asks
// whether a path belongs to the library asks here.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "biblioteca/biblioteca.hpp"

namespace tiendas::carpetas {

namespace fs = std::filesystem;

// The path without trailing separators ("/" stays "/").
fs::path sin_final(std::string_view ruta);
// The folder above, or nothing at a root.
std::optional<fs::path> padre(const fs::path& p);

// The game's installation folder when it is there (for an Xbox game, the folder above its
// "Content"); nothing for a game without one.
std::optional<std::string> carpeta_del_juego(const biblioteca::Juego& j);
// The user's profile folder itself, a folder right inside it, or one inside its OneDrive.
bool carpeta_de_usuario(std::string_view carpeta);

struct CarpetaJuegos {
    std::string ruta;
    std::vector<std::pair<std::string, std::string>> juegos;  // (id, folder)
};
// The folders above the installed games' folders, most recently played first, with Steam's
// libraries that hold no listed game after them.
std::vector<CarpetaJuegos> carpetas_biblioteca(const std::vector<biblioteca::Juego>& juegos);
// Whether a folder counts as a games library as a whole, given the number of games in it.
bool es_biblioteca(std::string_view carpeta, std::size_t juegos);

// Whether a path lies inside one of the library's folders (no ".." allowed).
bool dentro_de_biblioteca(const std::vector<biblioteca::Juego>& juegos, std::string_view ruta);

// One library folder as the disk measurement finds it, with the folders of its installed games.
struct CarpetaBiblioteca {
    std::string carpeta;
    std::vector<std::string> juegos;
};

// Whether a folder counts as a games library as a whole, given the number of games in it.
using CarpetaCompleta = std::function<bool(std::string_view carpeta, std::size_t juegos)>;

enum class Mayusculas { distintas, iguales };

// "\" → "/", a final "/", and lower case when the file system does not tell cases apart.
std::string normalizar(std::string_view ruta, Mayusculas m);

// False for any path with a ".." component. Otherwise true when it lies inside a game's folder,
// inside a whole library folder, or, for a Steam library ("…/steamapps/common"), inside its
// workshop/content, shadercache or downloading folders. This host's file system tells cases
// apart, so that is the default.
bool ruta_en_biblioteca(const std::vector<CarpetaBiblioteca>& carpetas, std::string_view ruta,
                        const CarpetaCompleta& completa, Mayusculas m = Mayusculas::distintas);

}  // namespace tiendas::carpetas
