#pragma once
// Whether a path that came from the disk page lies inside a game library of this machine: the
// page's listing and its "open in the file manager" act only on such paths.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace diskvyr {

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

}  // namespace diskvyr
