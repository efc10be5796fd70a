#pragma once
// Windows programs run by Wine (and Proton, which is Wine started by Steam): which prefix a process
// runs in, which host folder each of its drive letters stands for, and so which host file the
// Windows path it runs names. Every "is this game running" question goes through here, so a game
// started under Proton is seen like a native one.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/rutas.hpp"

namespace plataforma::wine {

namespace fs = std::filesystem;

// The prefix a Wine process with these variables runs in: WINEPREFIX, else the "pfx" folder of
// STEAM_COMPAT_DATA_PATH (Proton's), else ".wine" in `casa` (the process's HOME when it has one).
fs::path prefijo(const BuscarVariable& variable, const fs::path& casa);

// The drive letters of a prefix, from the links in its "dosdevices" folder ("c:" → "../drive_c",
// "z:" → "/"). C: is the prefix's "drive_c" when its link is missing, as Wine makes it again. A
// prefix without a "dosdevices" folder (not made yet, or not one) answers `sin_prefijo`, with
// Wine's own C: ("drive_c") and Z: (the root) where that gives none.
std::map<char, fs::path> unidades(const fs::path& prefijo, const std::map<char, fs::path>& sin_prefijo);

// The host file of the Windows program a Wine loader runs, given the loader's first argument
// ("Z:\\home\\u\\Games\\x.exe", "C:\\Program Files\\X\\x.exe"): nothing when its drive stands for
// no folder, or when the text is neither an absolute Windows path nor an absolute host path.
std::optional<fs::path> ruta_de_programa(std::string_view primero, const std::map<char, fs::path>& unidades);

// The Windows path a host path has inside a prefix (the drive that holds it most closely);
// nothing when it lies outside every drive.
std::optional<std::string> ruta_en_prefijo(const fs::path& ruta, const std::map<char, fs::path>& unidades);

// The prefix that holds a host path (a game installed into one): the folder above its "drive_c"
// that Wine made ("dosdevices" or "system.reg" beside it); nothing for a path outside every prefix.
std::optional<fs::path> prefijo_de_ruta(const fs::path& ruta);

// Whether a program's file name is one of Wine's loaders, whose first argument is the Windows
// program they run.
bool es_cargador(std::string_view nombre);

// The variables of a NUL-separated environment block, as /proc keeps a process's.
BuscarVariable variables_de_bloque(std::string bloque);

}  // namespace plataforma::wine
