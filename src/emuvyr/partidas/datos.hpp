#pragma once
// Where each emulator keeps its user data and settings, given its executable: its portable
// folder, the folders its Windows build uses (Documents, the registry, %APPDATA%,
// %LOCALAPPDATA%), or, for a build for this host, the folders that build uses (the XDG folders,
// a Flatpak's own ~/.var/app/<id>, an AppImage's portable folders).
#include <filesystem>
#include <string>

namespace emuvyr::partidas {

namespace fs = std::filesystem;

// The data folders of four emulators. Always a path; it need not exist.
fs::path carpeta_pcsx2(const fs::path& exe);
fs::path carpeta_duckstation(const fs::path& exe);
fs::path carpeta_dolphin(const fs::path& exe);
fs::path carpeta_ppsspp(const fs::path& exe);  // the memory-stick folder

// Dolphin.ini: under the user folder's Config, or, where the build for this host split its user
// folder along the XDG folders, in its configuration folder.
fs::path ini_dolphin(const fs::path& exe, const fs::path& usuario);

// RetroArch's configuration: the folder its relative values and defaults hang from, and its text.
struct AjustesRetroarch {
    fs::path carpeta;
    std::string texto;
    bool linux = false;  // the build for this host: "~/" values are the home folder's
};
AjustesRetroarch ajustes_retroarch(const fs::path& exe);

// mGBA's config.ini text.
std::string ajustes_mgba(const fs::path& exe);
// melonDS's settings text and the folder its relative paths hang from.
struct AjustesMelonds {
    fs::path carpeta;
    std::string texto;
};
AjustesMelonds ajustes_melonds(const fs::path& exe);
// Cemu's settings.xml text, and its mlc01 folder when settings.xml names none.
std::string ajustes_cemu(const fs::path& exe);
fs::path mlc_cemu(const fs::path& exe);

}  // namespace emuvyr::partidas
