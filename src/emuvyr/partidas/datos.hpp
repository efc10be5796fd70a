#pragma once
// Where each emulator keeps its user data and settings: its portable folder, the folders its
// Windows build uses (Documents, the registry, %APPDATA%, %LOCALAPPDATA%) or, for a program
// installed in the host's program folders, the XDG folders its Linux build uses.
#include <filesystem>
#include <string>

namespace emuvyr::partidas {

namespace fs = std::filesystem;

// The data folders of four emulators, given the emulator folder. Always a path; it need not exist.
fs::path carpeta_pcsx2(const fs::path& emulador);
fs::path carpeta_duckstation(const fs::path& emulador);
fs::path carpeta_dolphin(const fs::path& emulador);
fs::path carpeta_ppsspp(const fs::path& emulador);  // the memory-stick folder

// Dolphin.ini: under the user folder, or under $XDG_CONFIG_HOME/dolphin-emu for the Linux build.
fs::path ini_dolphin(const fs::path& emulador, const fs::path& usuario);

// RetroArch's configuration: the folder its relative values and defaults hang from, and its text.
struct AjustesRetroarch {
    fs::path carpeta;
    std::string texto;
    bool linux = false;  // the Linux build: "~/" values are the home folder's
};
AjustesRetroarch ajustes_retroarch(const fs::path& emulador);

// mGBA's config.ini text.
std::string ajustes_mgba(const fs::path& emulador);
// melonDS's settings text and the folder its relative paths hang from.
struct AjustesMelonds {
    fs::path carpeta;
    std::string texto;
};
AjustesMelonds ajustes_melonds(const fs::path& emulador);
// Cemu's settings.xml text, and its mlc01 folder when settings.xml names none.
std::string ajustes_cemu(const fs::path& emulador);
fs::path mlc_cemu(const fs::path& emulador);

}  // namespace emuvyr::partidas
