#pragma once
// How an emulator's program is installed on this host, and so where it keeps its settings and
// data: a Windows build follows the Windows rules; a build for this host keeps them in the XDG
// folders, a Flatpak in its own ~/.var/app/<id>, and an AppImage beside itself when the folders
// "<name>.home" or "<name>.config" are there (the AppImage's portable mode).
#include <filesystem>
#include <optional>
#include <string>

namespace emuvyr {

namespace fs = std::filesystem;

enum class FormaPrograma { windows, nativo, appimage, flatpak };

// By the executable's name and folder alone; nothing is read.
FormaPrograma forma_programa(const fs::path& exe);

// The folders a build for this host sees as its home and its XDG configuration and data folders.
struct CarpetasLinux {
    FormaPrograma forma = FormaPrograma::nativo;
    fs::path casa;
    fs::path config;
    fs::path datos;
    std::string flatpak;  // the application id of a Flatpak's launcher
};
// Nothing for a Windows build.
std::optional<CarpetasLinux> carpetas_linux(const fs::path& exe);

// Whether an emulator's own portable marker beside the executable counts: not for an AppImage
// or a Flatpak launcher, whose program folder is not where the emulator runs from.
bool marca_portable_propia(const fs::path& exe);

// The home folder, $XDG_CONFIG_HOME and $XDG_DATA_HOME as this user's programs see them.
fs::path casa();
fs::path xdg_config();
fs::path xdg_datos();

}  // namespace emuvyr
