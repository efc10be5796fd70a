#pragma once
// Where a Linux program's icon is: a native game's program carries none, but the desktop entries
// of the data folders' "applications" name one for the program their Exec starts (or for the
// Steam app they open, as Steam's own shortcuts do), as a file or as a name of the icon theme.
// Desktop entries are outside input: every file is size-capped and any text gives an answer or
// nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iconos::escritorio {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxEntrada = 64 * 1024;  // a larger desktop entry is passed over
inline constexpr int kProfundidad = 4;                  // subfolders of "applications" looked into

struct Entrada {
    std::string programa;                      // the program Exec starts; empty when none is named
    std::optional<std::uint32_t> app_steam;    // the app of a "steam://rungameid/<n>" argument
    std::string icono;                         // the Icon key: a file path or a theme name
};

// The "[Desktop Entry]" group of a desktop entry's text: nothing when it is missing, hidden, or
// names no icon. The program is Exec's first word after `env` and its assignments, unquoted and
// unescaped; a relative one is taken in the entry's Path when it has one.
std::optional<Entrada> leer_entrada(std::string_view texto);

struct Indice {
    std::map<std::string, std::string> por_programa;     // program path (made canonical) → Icon
    std::map<std::uint32_t, std::string> por_app_steam;  // Steam app → Icon
};

// Every desktop entry below <carpeta>/applications of each data folder; the first folder wins a
// program or app named twice, as it does for the desktop.
Indice indexar(const std::vector<fs::path>& carpetas_datos);

// The PNG file an Icon key names: an absolute path to a .png file as it is; a theme name in the
// hicolor theme of each data folder (128 × 128 first, then the smallest size larger, then the
// largest), then in its "pixmaps". Scalable and other formats are not looked for.
std::optional<fs::path> archivo_icono(std::string_view icono, const std::vector<fs::path>& carpetas_datos);

// The icon file of a program, or of the Steam app when no entry starts the program itself.
std::optional<fs::path> icono_de(const Indice& indice, const fs::path& programa, std::optional<std::uint32_t> app_steam,
                                 const std::vector<fs::path>& carpetas_datos);

}  // namespace iconos::escritorio
