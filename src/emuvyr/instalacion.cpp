/*
 * Derives an emulator's folders from the path of its executable. The name and parent folder decide
 * the form of the program, and the form decides whether the folders come from the user's
 * environment, from a Flatpak's own folder or from beside an AppImage. Environment variables are
 * read again at each call, so nothing is cached here.
 */
#include "emuvyr/instalacion.hpp"

#include <system_error>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"

namespace emuvyr {

namespace {

// The error_code overload keeps an unreadable or missing path from throwing; it counts as no
// folder.
bool es_carpeta(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

// An unset, empty or relative value gives nothing, and the caller then falls back to the folder
// under home.
std::optional<fs::path> absoluta(std::string_view nombre) {
    auto v = plataforma::entorno()->variable(nombre);
    if (!v || v->empty() || (*v)[0] != '/') return std::nullopt;
    return fs::path(*v);
}

std::string nombre_bajo(const fs::path& exe) {
    return nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(exe.filename().string()));
}

// Flatpak exports its applications' launchers, named with their ids, into ".../flatpak/exports/bin".
bool de_flatpak(const fs::path& exe) {
    // A path such as ".../exports/bin/./app" normalizes to a folder ending in "/", which has no
    // file name; the next line steps up once so that "bin" can still be compared.
    const fs::path bin = exe.parent_path().lexically_normal();
    fs::path c = bin.has_filename() ? bin : bin.parent_path();
    return c.filename() == "bin" && c.parent_path().filename() == "exports" && c.parent_path().parent_path().filename() == "flatpak";
}

}  // namespace

// The suffixes are tested before the folder, so a name ending in ".exe" is a Windows build
// wherever it lies. Names are lowered first: "Dolphin.AppImage" matches.
FormaPrograma forma_programa(const fs::path& exe) {
    const std::string n = nombre_bajo(exe);
    if (n.ends_with(".exe")) return FormaPrograma::windows;
    if (n.ends_with(".appimage")) return FormaPrograma::appimage;
    if (de_flatpak(exe)) return FormaPrograma::flatpak;
    return FormaPrograma::nativo;
}

std::optional<CarpetasLinux> carpetas_linux(const fs::path& exe) {
    CarpetasLinux c;
    c.forma = forma_programa(exe);
    switch (c.forma) {
        case FormaPrograma::windows: return std::nullopt;
        case FormaPrograma::flatpak: {
            // Flatpak points the XDG folders of its sandbox into the application's own folder;
            // the home folder stays the user's.
            c.flatpak = exe.filename().string();
            const fs::path app = casa() / ".var" / "app" / c.flatpak;
            c.casa = casa();
            c.config = app / "config";
            c.datos = app / "data";
            return c;
        }
        case FormaPrograma::appimage: {
            // The AppImage runtime gives the program "<file>.home" as HOME and "<file>.config" as
            // XDG_CONFIG_HOME when those folders exist.
            const fs::path propia_casa(exe.string() + ".home"), propia_config(exe.string() + ".config");
            if (es_carpeta(propia_casa)) {
                c.casa = propia_casa;
                c.config = propia_casa / ".config";
                c.datos = propia_casa / ".local" / "share";
            } else {
                c.casa = casa();
                c.config = xdg_config();
                c.datos = xdg_datos();
            }
            if (es_carpeta(propia_config)) c.config = propia_config;
            return c;
        }
        case FormaPrograma::nativo: break;
    }
    c.casa = casa();
    c.config = xdg_config();
    c.datos = xdg_datos();
    return c;
}

bool marca_portable_propia(const fs::path& exe) {
    const auto f = forma_programa(exe);
    return f == FormaPrograma::windows || f == FormaPrograma::nativo;
}

// An empty variable counts as unset. With neither variable the path is empty, which callers
// receive as it is.
fs::path casa() {
    if (auto h = plataforma::entorno()->variable("HOME"); h && !h->empty()) return fs::path(*h);
    if (auto p = plataforma::entorno()->variable("USERPROFILE"); p && !p->empty()) return fs::path(*p);
    return {};
}

fs::path xdg_config() { return absoluta("XDG_CONFIG_HOME").value_or(casa() / ".config"); }

fs::path xdg_datos() { return absoluta("XDG_DATA_HOME").value_or(casa() / ".local" / "share"); }

}  // namespace emuvyr
