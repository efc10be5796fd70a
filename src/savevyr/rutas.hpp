#pragma once
// Path texts compared the way the save area compares Windows paths, the wildcard matcher, and the
// names that never hold saves. Pure text: nothing here touches the disk.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/identidad.hpp"

namespace savevyr::rutas {

// Lower case, "\" separators, no "\\?\" prefix, no trailing "\", trailing dots and spaces
// dropped from every component, "." and ".." resolved without climbing above the first piece.
inline std::string normalizar_ruta(std::string_view ruta) { return nucleo::identidad::clave_ruta_guardado(ruta); }
// Both already normalised: equal, or `ruta` begins with `base` and "\".
bool ruta_dentro_de(std::string_view ruta, std::string_view base);
bool dentro_de_alguna(const std::filesystem::path& ruta, const std::vector<std::filesystem::path>& carpetas);
// "*" any run, "?" one character; whole characters, case-sensitive.
bool coincide_comodin(std::string_view patron, std::string_view nombre);
// The user's patterns (lower case) and the built-in noise folder names and extensions.
bool excluido(const std::vector<std::string>& patrones, std::string_view nombre, bool es_carpeta);

// Whether a written file's name looks like a save file (extension, common save words, the
// numbered save names of some series).
bool parece_partida(const std::filesystem::path& ruta);

}  // namespace savevyr::rutas
