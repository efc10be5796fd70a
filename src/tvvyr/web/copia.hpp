#pragma once
// The private copy a recording is rewritten into for a TV: a folder of this process alone (0700)
// under the user's runtime folder, never a fixed name in the shared temporary folder, where
// another user could put a link or read the video.
#include <filesystem>

#include "nucleo/resultado.hpp"

namespace tvvyr::web {

struct Copia {
    std::filesystem::path carpeta;
    std::filesystem::path archivo;  // created empty, by this call only
};

// A new folder and its empty file (made with O_EXCL and O_NOFOLLOW).
nucleo::Resultado<Copia> nueva_copia();
// Whether `ruta` is a copy made by `nueva_copia`.
bool es_copia(const std::filesystem::path& ruta);
// Removes the copy `ruta` with its folder.
void borrar_copia(const std::filesystem::path& ruta);
// Removes the copies left by runs of the program that have ended.
void borrar_copias_viejas();

}  // namespace tvvyr::web
