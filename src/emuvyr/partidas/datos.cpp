#include "emuvyr/partidas/datos.hpp"

#include <cstdint>
#include <initializer_list>

#include "emuvyr/partidas/lectura.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/registro.hpp"

namespace emuvyr::partidas {

namespace {

bool hay_alguno(const fs::path& carpeta, std::initializer_list<const char*> nombres) {
    for (const char* n : nombres)
        if (es_archivo(carpeta / n)) return true;
    return false;
}

// The first settings text that is not empty.
std::string primero_no_vacio(std::initializer_list<fs::path> rutas) {
    for (const auto& r : rutas)
        if (auto t = leer_ajustes(r); !t.empty()) return t;
    return {};
}

std::optional<fs::path> dolphin_del_registro(const fs::path& emulador) {
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu, "Software\\Dolphin Emulator");
    if (!clave) return std::nullopt;
    if (auto n = clave.numero("LocalUserConfig")) {
        if (*n != 0) return emulador / "User";
    } else if (auto t = clave.texto("LocalUserConfig"); t && nucleo::texto::recortar(*t) == "1") {
        return emulador / "User";
    }
    if (auto t = clave.texto("UserConfigPath"); t && !t->empty()) {
        // Written by Windows: through the one conversion, else as a host path.
        auto p = resolver_ruta(*t, {});
        if (p && !p->empty() && p->is_absolute() && es_carpeta(*p)) return *p;
    }
    return std::nullopt;
}

}  // namespace

fs::path carpeta_pcsx2(const fs::path& emulador) {
    if (hay_alguno(emulador, {"portable.ini", "portable.txt"})) return emulador;
    if (carpeta_de_programas(emulador)) return xdg_config() / "PCSX2";
    return documentos() / "PCSX2";
}

fs::path carpeta_duckstation(const fs::path& emulador) {
    if (hay_alguno(emulador, {"portable.txt"})) return emulador;
    if (carpeta_de_programas(emulador)) return xdg_datos() / "duckstation";
    if (const auto local = variable_entorno("LOCALAPPDATA"); !local.empty() && es_carpeta(local / "DuckStation"))
        return local / "DuckStation";
    return documentos() / "DuckStation";
}

fs::path carpeta_dolphin(const fs::path& emulador) {
    if (hay_alguno(emulador, {"portable.txt"})) return emulador / "User";
    if (carpeta_de_programas(emulador)) return xdg_datos() / "dolphin-emu";
    if (auto r = dolphin_del_registro(emulador)) return *r;
    if (const auto d = documentos() / "Dolphin Emulator"; es_carpeta(d)) return d;
    return variable_entorno("APPDATA") / "Dolphin Emulator";
}

fs::path ini_dolphin(const fs::path& emulador, const fs::path& usuario) {
    if (!hay_alguno(emulador, {"portable.txt"}) && carpeta_de_programas(emulador))
        return xdg_config() / "dolphin-emu" / "Dolphin.ini";
    return usuario / "Config" / "Dolphin.ini";
}

fs::path carpeta_ppsspp(const fs::path& emulador) {
    if (const auto m = emulador / "memstick"; es_carpeta(m)) return m;
    {
        const std::string t = leer_ajustes(emulador / "installed.txt");
        const auto fin = t.find('\n');
        std::string_view linea = nucleo::texto::recortar(std::string_view(t).substr(0, fin));
        if (!linea.empty())
            if (auto p = resolver_ruta(linea, emulador)) return *p;
    }
    if (carpeta_de_programas(emulador)) return xdg_config() / "ppsspp";
    return documentos() / "PPSSPP";
}

AjustesRetroarch ajustes_retroarch(const fs::path& emulador) {
    const fs::path propio = emulador / "retroarch.cfg";
    // A retroarch.cfg beside the program is a portable installation, wherever it lies.
    if (!es_archivo(propio) && carpeta_de_programas(emulador)) {
        const fs::path c = xdg_config() / "retroarch";
        return {c, leer_ajustes(c / "retroarch.cfg"), true};
    }
    return {emulador, leer_ajustes(propio), false};
}

std::string ajustes_mgba(const fs::path& emulador) {
    if (es_archivo(emulador / "portable.ini")) return leer_ajustes(emulador / "config.ini");
    if (carpeta_de_programas(emulador)) return leer_ajustes(xdg_config() / "mgba" / "config.ini");
    return leer_ajustes(variable_entorno("APPDATA") / "mGBA" / "config.ini");
}

AjustesMelonds ajustes_melonds(const fs::path& emulador) {
    if (auto t = primero_no_vacio({emulador / "melonDS.toml", emulador / "melonDS.ini"}); !t.empty()) return {emulador, t};
    if (carpeta_de_programas(emulador)) {
        const fs::path c = xdg_config() / "melonDS";
        return {c, primero_no_vacio({c / "melonDS.toml", c / "melonDS.ini"})};
    }
    const fs::path c = variable_entorno("APPDATA") / "melonDS";
    return {emulador, primero_no_vacio({c / "melonDS.toml", c / "melonDS.ini"})};
}

std::string ajustes_cemu(const fs::path& emulador) {
    const fs::path otra = carpeta_de_programas(emulador) ? xdg_config() / "Cemu" / "settings.xml"
                                                         : variable_entorno("APPDATA") / "Cemu" / "settings.xml";
    return primero_no_vacio({emulador / "settings.xml", otra});
}

fs::path mlc_cemu(const fs::path& emulador) {
    if (es_carpeta(emulador / "portable")) return emulador / "portable" / "mlc01";
    if (es_carpeta(emulador / "mlc01")) return emulador / "mlc01";
    if (carpeta_de_programas(emulador)) return xdg_datos() / "Cemu" / "mlc01";
    return variable_entorno("APPDATA") / "Cemu" / "mlc01";
}

}  // namespace emuvyr::partidas
