/*
 * Works out, from an emulator's executable, the folder or settings text that emulator uses, trying
 * the candidate places in a fixed order and stopping at the first that applies. A portable copy
 * comes first, then the folders carpetas_linux gives for a build for this host, then the Windows
 * places. Nothing is kept here between calls. The last candidate is returned without a check, so
 * callers must accept a folder that does not exist or an empty text.
 */
#include "emuvyr/partidas/datos.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "emuvyr/instalacion.hpp"
#include "emuvyr/partidas/lectura.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/registro.hpp"

namespace emuvyr::partidas {

namespace {

// The emulator's own marker of a portable installation beside its program.
bool portable(const fs::path& exe, std::initializer_list<const char*> nombres) {
    // Both conditions are needed: a marker file beside the program counts only when
    // marca_portable_propia accepts the program too.
    if (!marca_portable_propia(exe)) return false;
    for (const char* n : nombres)
        if (es_archivo(exe.parent_path() / n)) return true;
    return false;
}

// The first settings text that is not empty.
std::string primero_no_vacio(std::initializer_list<fs::path> rutas) {
    // An empty text counts as a missing file, so the next path gets its turn; the result is empty
    // only when no path gives text.
    for (const auto& r : rutas)
        if (auto t = leer_ajustes(r); !t.empty()) return t;
    return {};
}

// LocalUserConfig wins over UserConfigPath. It may be stored as a number, where anything but 0
// means the User folder beside the program, or as text, where only "1" does. A stored 0 goes on to
// UserConfigPath.
std::optional<fs::path> dolphin_del_registro(const fs::path& emulador) {
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu, "Software\\Dolphin Emulator");
    if (!clave) return std::nullopt;
    if (auto n = clave.numero("LocalUserConfig")) {
        if (*n != 0) return emulador / "User";
    } else if (auto t = clave.texto("LocalUserConfig"); t && nucleo::texto::recortar(*t) == "1") {
        return emulador / "User";
    }
    // A stale value, such as the path of a deleted folder, is passed over here so that
    // carpeta_dolphin goes on to its next places.
    if (auto t = clave.texto("UserConfigPath"); t && !t->empty()) {
        // Written by Windows: through the one conversion, else as a host path.
        auto p = resolver_ruta(*t, {});
        if (p && !p->empty() && p->is_absolute() && es_carpeta(*p)) return *p;
    }
    return std::nullopt;
}

}  // namespace

fs::path carpeta_pcsx2(const fs::path& exe) {
    if (portable(exe, {"portable.ini", "portable.txt"})) return exe.parent_path();
    if (const auto l = carpetas_linux(exe)) return l->config / "PCSX2";
    return documentos() / "PCSX2";
}

fs::path carpeta_duckstation(const fs::path& exe) {
    if (portable(exe, {"portable.txt"})) return exe.parent_path();
    if (const auto l = carpetas_linux(exe)) return l->datos / "duckstation";
    // The variable is tested for emptiness before it is joined, since an empty one would leave a
    // relative path to be looked up in the current directory.
    if (const auto local = variable_entorno("LOCALAPPDATA"); !local.empty() && es_carpeta(local / "DuckStation"))
        return local / "DuckStation";
    return documentos() / "DuckStation";
}

fs::path carpeta_dolphin(const fs::path& exe) {
    const fs::path emulador = exe.parent_path();
    if (portable(exe, {"portable.txt"})) return emulador / "User";
    if (const auto l = carpetas_linux(exe)) {
        // The build for this host: a folder named by its variable, its old home folder when that
        // is there, else the XDG folders.
        if (l->forma != FormaPrograma::flatpak) {
            // An unset variable gives an empty path, which is not absolute, so this one test
            // covers both the unset and the relative case.
            if (const auto v = variable_entorno("DOLPHIN_EMU_USERPATH"); v.is_absolute()) return v;
            if (const auto antigua = l->casa / ".dolphin-emu"; es_carpeta(antigua)) return antigua;
        }
        return l->datos / "dolphin-emu";
    }
    // On Windows the registry decides first, then the Documents folder if it is there, and
    // %APPDATA% is the answer when neither applies.
    if (auto r = dolphin_del_registro(emulador)) return *r;
    if (const auto d = documentos() / "Dolphin Emulator"; es_carpeta(d)) return d;
    return variable_entorno("APPDATA") / "Dolphin Emulator";
}

// usuario has to be the folder carpeta_dolphin gave for the same exe: the split layout is
// recognised by comparing it with the XDG data folder. A portable folder or one named by the
// variable normally differs from that and keeps its own Config.
fs::path ini_dolphin(const fs::path& exe, const fs::path& usuario) {
    // Only the XDG layout keeps the configuration apart from the user folder.
    if (const auto l = carpetas_linux(exe); l && usuario == l->datos / "dolphin-emu")
        return l->config / "dolphin-emu" / "Dolphin.ini";
    return usuario / "Config" / "Dolphin.ini";
}

fs::path carpeta_ppsspp(const fs::path& exe) {
    const fs::path emulador = exe.parent_path();
    const auto l = carpetas_linux(exe);
    // The memstick folder has to exist; a marked copy without one goes on to the places below.
    if (marca_portable_propia(exe))
        if (const auto m = emulador / "memstick"; es_carpeta(m)) return m;
    if (l) return l->config / "ppsspp";
    {
        const std::string t = leer_ajustes(emulador / "installed.txt");
        // The first line names the folder. Without a line break find gives npos and substr takes
        // the whole text. linea is a view into t, so t must outlive its use.
        const auto fin = t.find('\n');
        std::string_view linea = nucleo::texto::recortar(std::string_view(t).substr(0, fin));
        if (!linea.empty())
            if (auto p = resolver_ruta(linea, emulador)) return *p;
    }
    return documentos() / "PPSSPP";
}

AjustesRetroarch ajustes_retroarch(const fs::path& exe) {
    const fs::path emulador = exe.parent_path();
    const fs::path propio = emulador / "retroarch.cfg";
    const auto l = carpetas_linux(exe);
    // A retroarch.cfg beside the program is a portable installation, wherever it lies.
    if (!(marca_portable_propia(exe) && es_archivo(propio)) && l) {
        const fs::path c = l->config / "retroarch";
        return {c, leer_ajustes(c / "retroarch.cfg"), true};
    }
    // Reached by a portable copy and by a Windows build. The flag still tells them apart, because
    // a portable build for this host also writes "~/" values.
    return {emulador, leer_ajustes(propio), static_cast<bool>(l)};
}

std::string ajustes_mgba(const fs::path& exe) {
    if (portable(exe, {"portable.ini"})) return leer_ajustes(exe.parent_path() / "config.ini");
    if (const auto l = carpetas_linux(exe)) return leer_ajustes(l->config / "mgba" / "config.ini");
    return leer_ajustes(variable_entorno("APPDATA") / "mGBA" / "config.ini");
}

// The folder is not always where the text was found: a Windows build's text can come from
// %APPDATA% while its relative paths still hang from the program's folder. In each place the TOML
// file is tried before the INI one.
AjustesMelonds ajustes_melonds(const fs::path& exe) {
    const fs::path emulador = exe.parent_path();
    if (marca_portable_propia(exe))
        if (auto t = primero_no_vacio({emulador / "melonDS.toml", emulador / "melonDS.ini"}); !t.empty()) return {emulador, t};
    if (const auto l = carpetas_linux(exe)) {
        const fs::path c = l->config / "melonDS";
        return {c, primero_no_vacio({c / "melonDS.toml", c / "melonDS.ini"})};
    }
    const fs::path c = variable_entorno("APPDATA") / "melonDS";
    return {emulador, primero_no_vacio({c / "melonDS.toml", c / "melonDS.ini"})};
}

std::string ajustes_cemu(const fs::path& exe) {
    const auto l = carpetas_linux(exe);
    const fs::path otra = l ? l->config / "Cemu" / "settings.xml" : variable_entorno("APPDATA") / "Cemu" / "settings.xml";
    // Without the portable mark, a settings.xml beside the program is ignored. With it, that file
    // comes first and an empty or missing one falls back to the per-user file.
    if (!marca_portable_propia(exe)) return leer_ajustes(otra);
    return primero_no_vacio({exe.parent_path() / "settings.xml", otra});
}

fs::path mlc_cemu(const fs::path& exe) {
    const fs::path emulador = exe.parent_path();
    if (marca_portable_propia(exe)) {
        // The portable folder wins over an mlc01 beside the program, and its mlc01 is returned
        // even if it has not been made yet.
        if (es_carpeta(emulador / "portable")) return emulador / "portable" / "mlc01";
        if (es_carpeta(emulador / "mlc01")) return emulador / "mlc01";
    }
    if (const auto l = carpetas_linux(exe)) return l->datos / "Cemu" / "mlc01";
    return variable_entorno("APPDATA") / "Cemu" / "mlc01";
}

}  // namespace emuvyr::partidas
