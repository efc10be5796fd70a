#pragma once
// The emulators the front end knows, how their executables are told apart, and the version
// texts and number read from a Windows executable's version resource.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emuvyr {

namespace fs = std::filesystem;

enum class ModoArranque { PorNucleo, SoloRuta, ConArgumentos };

struct EmuladorConocido {
    ModoArranque arranque;
    std::span<const std::string_view> argumentos;
    std::string_view id;
    std::string_view nombre;
    // Lower case, preferred first; "x*" is any "x….exe", "x*.appimage" any "x….appimage". The
    // Windows names come first, then this host's program names, its AppImages and its Flatpak
    // launchers (the application ids).
    std::span<const std::string_view> exes;
    std::span<const std::string_view> consolas;
    std::optional<std::string_view> web;
};

std::span<const EmuladorConocido> emuladores_conocidos();

// The row whose executable names match the path's file name; the first match wins.
const EmuladorConocido* emulador_por_exe(const fs::path& ruta);
// Exact, case-sensitive id.
const EmuladorConocido* emulador_por_id(std::string_view id);
// Position of the name in the row's list of executables; nothing when it does not match.
std::optional<std::size_t> puesto_de_exe(const EmuladorConocido& e, const fs::path& ruta);

// One of the text's words (runs of letters and digits, lower-cased) is an emulator's id or
// lower-cased name.
bool nombra_emulador(std::string_view texto);

// The version resource's product, company, description and file names, once each, in the order
// of the file's translations and then the usual ones. Empty for a file without one, a file that
// is not an executable or a damaged resource.
std::vector<std::string> textos_version(const fs::path& ruta);
// "major.minor.build" from the fixed file information; nothing without it or at 0.0.0.
std::optional<std::string> numero_version(const fs::path& ruta);

// The same, on bytes already read (at most the first 16 MiB of a file).
std::vector<std::string> textos_version_de(std::string_view bytes);
std::optional<std::string> numero_version_de(std::string_view bytes);

// A file with no version texts passes unless `estricto`; otherwise one text must name the row.
bool version_encaja(const EmuladorConocido& e, const std::vector<std::string>& textos, bool estricto);

// The row of emulador_por_exe when its texts pass the strict check.
const EmuladorConocido* emulador_verificado(const fs::path& ruta);

// Where a RetroArch installation loads its cores from, in the order it looks: "cores" beside the
// executable (Windows builds), then for a build for this host its configuration folder's "cores"
// and the host's libretro folder.
struct CarpetaNucleos {
    fs::path carpeta;
    std::string_view sufijo;  // "_libretro.dll" or "_libretro.so"
};
std::vector<CarpetaNucleos> carpetas_nucleos(const fs::path& exe);
// The core names found there, each once.
std::vector<std::string> nucleos_instalados(const fs::path& exe);

// Where this host keeps programs and RetroArch cores; tests point them at a fixture machine.
struct CarpetasAnfitrion {
    std::vector<fs::path> programas;  // the system's program folders, then those of the PATH
    fs::path libretro;
    std::vector<fs::path> flatpak;  // the system-wide exports of Flatpak's launchers
};
CarpetasAnfitrion carpetas_anfitrion();
// The absolute folders of a PATH value, each once, in order.
std::vector<fs::path> carpetas_de_path(std::string_view path);
void fijar_carpetas_anfitrion(std::optional<CarpetasAnfitrion> c);  // nothing: the host's own

}  // namespace emuvyr
