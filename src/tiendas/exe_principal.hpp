#pragma once
// Which program in an install folder is the game itself, and which executables are only the
// services, anti-cheats, overlays and generic helpers that run beside games. Shared by the store
// scanners, the games without a launcher, the catalogue and the running-game side.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/identidad.hpp"
#include "tiendas/appinfo.hpp"

namespace tiendas {

// The game's main program in `carpeta` (one level, plus a few named engine and bin subfolders),
// or nothing. A folder that cannot be listed gives nothing; entries that cannot be read are passed
// over. Ties of size go to the later entry in name order.
std::optional<std::filesystem::path> buscar_exe_principal(const std::filesystem::path& carpeta);

// Whether the file name of a path (either separator, any case) is one of the anti-cheat,
// launcher-service and overlay executables that are never the game.
bool es_proceso_de_servicio(std::string_view texto);

// Whether the file name of a path (either separator, ASCII case ignored) is a generic executable
// name ("game.exe", "launcher.exe", crash handlers, installers...) that never identifies a game.
using nucleo::identidad::es_exe_generico;

// The root folder of a game known by its executable. With `hasta`, the nearest folder above the
// executable whose name is `hasta` (ASCII case ignored), when there is one. Otherwise the
// executable's folder, climbed over build folders ("win64", "bin", "binaries" ...) while it still
// has a grandparent, so a drive root is never the answer; then, when the folder above it holds
// "Engine", that folder (an Unreal project sits beside the engine in the game's folder).
std::filesystem::path carpeta_raiz_juego(const std::filesystem::path& exe, const std::optional<std::string>& hasta);
// The display name of a game known by its executable: the last component of its root folder,
// invalid text replaced; empty when the root has no last component.
std::string nombre_de_carpeta(const std::filesystem::path& exe);

// Apps of type game whose launch executables include `exe` (a lower-cased file name), by app id.
std::vector<std::uint32_t> apps_por_exe(const TablaApps& tabla, std::string_view exe);

// Apps of type game whose install folder name (4 characters or more) equals one of `carpetas`,
// ASCII case ignored, by app id.
std::vector<std::uint32_t> apps_por_carpeta(const TablaApps& tabla, const std::vector<std::string>& carpetas);

}  // namespace tiendas
