/*
 * Turns a change set into edits of INI text and of key-and-value settings lines held in memory,
 * and copies an already written settings file over its existing backup. The INI writers parse the
 * text once, before the first edit, and take each key's section or old value from those entries,
 * so their choices rest on the text as it was on entry. One of them gathers its values and writes
 * them in a single pass; the others edit line by line. Change sets are walked in key order, which
 * puts "@" keys before those starting with a letter, so a single setting overrides a preset given
 * with it.
 */
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "graficos/catalogo.hpp"
#include "graficos/escritores.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/texto.hpp"

namespace graficos_editar {

namespace fs = std::filesystem;
using nucleo::texto::iguales_sin_mayusculas_ascii;

namespace {

// One optional sign, digits only, no overflow; anything else is 0.
std::int64_t entero_o_cero(std::string_view v) {
    // `from_chars` accepts a minus but no plus, so the plus is removed by hand; without the second
    // test "+-5" would then read as -5.
    if (v.starts_with('+')) {
        v.remove_prefix(1);
        if (v.starts_with('-')) return 0;
    }
    std::int64_t n = 0;
    const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text has to be consumed: "60" gives 60, while "60fps" and "60.5" give 0.
    return !v.empty() && ec == std::errc() && p == v.data() + v.size() ? n : 0;
}

std::string seis_decimales(double x) {
    // The largest double needs 309 digits before the point, so with sign, point, six decimals and
    // terminator it still fits.
    char buf[384];
    std::snprintf(buf, sizeof buf, "%.6f", x);
    return buf;
}

// Returns the first match in file order, or null. The pointer leads into the vector, which must
// not change while it is in use.
const EntradaIni* primera(const std::vector<EntradaIni>& e, std::string_view clave, bool exacta) {
    for (const auto& x : e)
        if (exacta ? x.clave == clave : iguales_sin_mayusculas_ascii(x.clave, clave)) return &x;
    return nullptr;
}

}  // namespace

// Both parts are views into `v` and are not checked as numbers: "1920x1080" gives 1920 and 1080,
// and "x1080" gives an empty width.
std::optional<PartesResolucion> partir_resolucion(std::string_view v) {
    const auto x = v.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    return PartesResolucion{v.substr(0, x), v.substr(x + 1)};
}

std::optional<double> flotante_finito(std::string_view v) {
    const auto x = leer_decimal(v);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    return x;
}

void escribir_unreal(std::string& texto, const Cambios& cambios) {
    const auto entradas = leer_ini(texto);
    // The first entry of each key, as spelled and with ASCII case ignored; and every value to
    // write, the last one given for a line winning as it would one change after another. The
    // text is then written once: a pass over it per change, and a search of the entries per
    // change, made a file of many keys the square of its length.
    std::unordered_map<std::string_view, const EntradaIni*> exacta;
    // Both maps point into `entradas`, which must stay unchanged until the values have been
    // gathered.
    std::unordered_map<std::string, const EntradaIni*> sin_mayusculas;
    for (const auto& e : entradas) {
        // `emplace` leaves a key that is already there alone, which is what keeps the first entry
        // of a repeated key.
        exacta.emplace(e.clave, &e);
        sin_mayusculas.emplace(nucleo::texto::minusculas_ascii(e.clave), &e);
    }
    auto primera_de = [&](std::string_view clave, bool como_esta) -> const EntradaIni* {
        if (como_esta) {
            const auto it = exacta.find(clave);
            return it == exacta.end() ? nullptr : it->second;
        }
        const auto it = sin_mayusculas.find(nucleo::texto::minusculas_ascii(clave));
        return it == sin_mayusculas.end() ? nullptr : it->second;
    };
    ValoresIni valores;
    auto poner = [&](std::string_view seccion, std::string_view clave, std::string valor) {
        valores.insert_or_assign(clave_ini(seccion, clave), std::move(valor));
    };
    // Where the entries first hold the key, in any case.
    auto poner_en_su_seccion = [&](std::string_view clave, std::string valor) {
        // A key the text lacks has no entry to take a section from, so its change is dropped here.
        if (const auto* e = primera_de(clave, false)) poner(e->seccion, clave, std::move(valor));
    };
    for (const auto& [k, v] : cambios) {
        if (k == "@calidad") {
            // An empty preset would otherwise blank every quality line.
            if (v.empty()) continue;
            // sg.ResolutionQuality is left out because it holds a percentage with decimals, not a
            // level; it has its own branch below.
            for (const auto& e : entradas)
                if (e.clave.starts_with("sg.") && !iguales_sin_mayusculas_ascii(e.clave, "sg.ResolutionQuality")) poner(e.seccion, e.clave, v);
        } else if (k == "@resolucion") {
            const auto p = partir_resolucion(v);
            if (!p) continue;
            // The confirmed size is written together with the wanted one, so the two pairs agree
            // wherever the file holds both.
            poner_en_su_seccion("ResolutionSizeX", std::string(p->ancho));
            poner_en_su_seccion("ResolutionSizeY", std::string(p->alto));
            poner_en_su_seccion("LastUserConfirmedResolutionSizeX", std::string(p->ancho));
            poner_en_su_seccion("LastUserConfirmedResolutionSizeY", std::string(p->alto));
        } else if (k == "FullscreenMode") {
            for (const char* c : {"FullscreenMode", "LastConfirmedFullscreenMode", "PreferredFullscreenMode"}) poner_en_su_seccion(c, v);
        } else if (k == "FrameRateLimit") {
            // The file's form has six decimals: "60" is written as 60.000000, and a value that is
            // no whole number as 0.000000.
            if (const auto* e = primera_de(k, false)) poner(e->seccion, k, std::to_string(entero_o_cero(v)) + ".000000");
        } else if (k == "sg.ResolutionQuality") {
            // "75" becomes 75.000000; a value that is unreadable or not finite becomes 100.000000,
            // the full resolution.
            if (const auto* e = primera_de(k, false)) poner(e->seccion, k, seis_decimales(flotante_finito(v).value_or(100)));
        } else if (k.starts_with('b')) {
            // The old value handed to `texto_bool` comes from an entry with the key's exact
            // spelling and is empty without one, while the section is found in any case.
            const auto* e = primera_de(k, true);
            poner_en_su_seccion(k, texto_bool(v, e ? std::string_view(e->valor) : std::string_view()));
        } else if (k.starts_with('@')) {
            // A pseudo-key this engine does not know must not reach the last branch, which would
            // look for it as a real key.
            continue;
        } else {
            poner_en_su_seccion(k, v);
        }
    }
    poner_ini_todos(texto, valores);
}

void escribir_unreal3(std::string& texto, const Cambios& cambios) {
    const auto entradas = leer_ini(texto);
    const std::string_view seccion = "SystemSettings";
    for (const auto& [k, v] : cambios) {
        if (k == "@pantalla") {
            // Two switches express three modes: "completa" gives True and False, "sin_bordes"
            // gives False and True, and any other value turns both off, which leaves a window.
            poner_ini(texto, seccion, "Fullscreen", v == "completa" ? "True" : "False");
            poner_ini(texto, seccion, "Borderless", v == "sin_bordes" ? "True" : "False");
        } else if (k == "@resolucion") {
            const auto p = partir_resolucion(v);
            if (!p) continue;
            poner_ini(texto, seccion, "ResX", p->ancho);
            poner_ini(texto, seccion, "ResY", p->alto);
        } else if (k.starts_with('@')) {
            continue;
        } else {
            // The old value is looked up in all sections, though the write goes to SystemSettings.
            // If it reads as a boolean the new one is converted with `texto_bool`; otherwise it
            // goes in as given.
            const auto* e = primera(entradas, k, false);
            const std::string_view actual = e ? std::string_view(e->valor) : std::string_view();
            poner_ini(texto, seccion, k, leer_bool(actual) ? texto_bool(v, actual) : v);
        }
    }
}

void escribir_redengine3(std::string& texto, const Cambios& cambios) {
    const auto entradas = leer_ini(texto);
    for (const auto& [k, v] : cambios) {
        if (k == "@resolucion") {
            const auto p = partir_resolucion(v);
            // Both sides must be whole numbers here, since the value is written back as one quoted
            // text: 2560x1440 goes in with its quotes.
            if (!p || !nucleo::texto::leer_u32(p->ancho) || !nucleo::texto::leer_u32(p->alto)) continue;
            poner_ini(texto, std::string_view("Viewport"), "Resolution", "\"" + v + "\"");
            continue;
        }
        const auto barra = k.find('|');
        // Real keys have the form section|key; one without the bar names no section and is
        // skipped.
        if (barra == std::string::npos) continue;
        const std::string_view seccion = std::string_view(k).substr(0, barra);
        const std::string_view clave = std::string_view(k).substr(barra + 1);
        const EntradaIni* e = nullptr;
        for (const auto& x : entradas)
            if (iguales_sin_mayusculas_ascii(x.seccion, seccion) && iguales_sin_mayusculas_ascii(x.clave, clave)) {
                e = &x;
                break;
            }
        if (!e) continue;
        // The old value decides what is acceptable: a boolean is converted, and anything else is
        // replaced only by a finite number, so a stray word leaves the line as it was.
        if (leer_bool(e->valor)) poner_ini(texto, seccion, clave, texto_bool(v, e->valor));
        else if (flotante_finito(v)) poner_ini(texto, seccion, clave, v);
    }
}

// Reads the new bytes back from disk, so it must be called after the settings file has been
// written.
void refrescar_bak(const fs::path& archivo) {
    fs::path bak = archivo;
    bak += ".bak";
    std::error_code ec;
    // `symlink_status` looks at the link itself, where `status` would follow it and hide that the
    // backup is one.
    const auto estado = fs::symlink_status(bak, ec);
    if (ec || !fs::exists(estado)) return;
    fs::path destino = bak;
    if (fs::is_symlink(estado)) {
        // A linked backup is refreshed where it points, but only inside the game's own folder:
        // a link planted beside the settings must not make this write anywhere else.
        destino = fs::canonical(bak, ec);
        if (ec) return;
        // A bare file name has an empty parent, which `canonical` cannot resolve, so the current
        // folder is used.
        const auto carpeta = fs::canonical(archivo.parent_path().empty() ? fs::path(".") : archivo.parent_path(), ec);
        if (ec || carpeta.empty() || !nucleo::identidad::dentro_de(destino.string(), carpeta.string(), '/')) return;
    }
    // A directory or device under the backup's name is left alone.
    if (!fs::is_regular_file(destino, ec)) return;
    const auto bytes = leer_bytes(archivo);
    if (!bytes) return;
    // The backup only follows the settings for the game's sake; the settings file is already written.
    (void)nucleo::escribir_atomico(destino, *bytes);
}

namespace {

// One settings line and the value it takes at each of the four preset levels; the level is the
// index into `niveles`.
struct FilaSource {
    std::string_view clave;
    std::array<std::string_view, 4> niveles;
};
// Level 2 writes 4 for setting.msaa_samples and 3 for setting.r_texturefilteringquality. Some rows
// repeat a value, so neighbouring levels can give the same setting.
constexpr FilaSource kCalidadSource[] = {
    {"setting.videocfg_shadow_quality", {"0", "1", "2", "3"}},
    {"setting.videocfg_texture_detail", {"0", "1", "2", "2"}},
    {"setting.r_texturefilteringquality", {"0", "1", "3", "5"}},
    {"setting.shaderquality", {"0", "0", "1", "1"}},
    {"setting.videocfg_particle_detail", {"0", "1", "2", "3"}},
    {"setting.videocfg_ao_detail", {"0", "1", "2", "2"}},
    {"setting.msaa_samples", {"0", "2", "4", "8"}},
    {"setting.videocfg_hdr_detail", {"3", "3", "-1", "-1"}},
};

}  // namespace

void escribir_source(std::string& texto, const Cambios& cambios) {
    for (const auto& [k, v] : cambios) {
        if (k == "@calidad") {
            const auto nivel = nucleo::texto::leer_u32(v);
            // The rows hold four values, so a level above 3 would index past their end.
            if (!nivel || *nivel > 3) continue;
            for (const auto& f : kCalidadSource) poner_linea_source(texto, f.clave, f.niveles[*nivel]);
        } else if (k == "@pantalla") {
            // Borderless is written as not full screen plus no window border; a plain window sets
            // both lines to 0.
            poner_linea_source(texto, "setting.fullscreen", v == "completa" ? "1" : "0");
            poner_linea_source(texto, "setting.nowindowborder", v == "sin_bordes" ? "1" : "0");
        } else if (k == "@resolucion") {
            const auto p = partir_resolucion(v);
            if (!p) continue;
            poner_linea_source(texto, "setting.defaultres", p->ancho);
            poner_linea_source(texto, "setting.defaultresheight", p->alto);
        } else if (k.starts_with('@')) {
            continue;
        } else {
            poner_linea_source(texto, k, v);
        }
    }
}

}  // namespace graficos_editar
