/*
 * Turns names and path texts into keys that callers compare as plain strings. The name functions
 * filter to letters and digits and differ in how they lower-case; the path functions differ in
 * separator, case rule and treatment of the ending. No state is kept and the disk is never
 * consulted, so a key depends on its text alone. Keys compare meaningfully only when the same
 * function made both, and dentro_de relies on that.
 */
#include "nucleo/identidad.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace nucleo::identidad {

namespace {

// Entries must be in lower case, since generico compares them exactly with a lower-cased name. The
// declared size must match the list: a spare slot would be an empty text and match a path ending
// in a separator.
constexpr std::array<std::string_view, 36> kExesGenericos = {
    "game.exe", "launcher.exe", "start.exe", "play.exe", "client.exe", "main.exe", "app.exe", "run.exe", "nw.exe",
    "unitycrashhandler64.exe", "unitycrashhandler32.exe", "crashreportclient.exe", "crashpad_handler.exe",
    "crashreporter.exe", "eac_launcher.exe", "start_protected_game.exe", "easyanticheat_setup.exe",
    "easyanticheat_eos_setup.exe", "battleye_launcher.exe", "godotworkshoputility.exe", "workshopuploader.exe",
    "modmanager.exe", "modlauncher.exe", "unins000.exe", "uninstall.exe", "setup.exe", "installer.exe",
    "dxsetup.exe", "dotnetfx.exe", "vc_redist.x64.exe", "vc_redist.x86.exe", "ue4prereqsetup_x64.exe",
    "ueprereqsetup_x64.exe", "redprelauncher.exe", "cefprocess.exe", "steamwebhelper.exe",
};

bool generico(const std::string& nombre_minusculas) {
    return std::find(kExesGenericos.begin(), kExesGenericos.end(), nombre_minusculas) != kExesGenericos.end();
}

// The letters and digits of a name (invalid bytes are neither), each lower-cased on its own or
// kept as written.
std::string alfanumericos(std::string_view nombre, bool bajar_cada_uno) {
    std::string r;
    std::size_t i = 0;
    while (i < nombre.size()) {
        std::size_t inicio = i;
        // siguiente moves `i` past the character it reads, so even a skipped one advances the
        // loop.
        if (!utf8::es_alfanumerico(utf8::siguiente(nombre, i))) continue;
        const std::string_view c = nombre.substr(inicio, i - inicio);
        if (bajar_cada_uno) r += texto::minusculas(c);
        else r += c;
    }
    return r;
}

}  // namespace

std::string normalizar_nombre(std::string_view nombre) { return alfanumericos(nombre, true); }

// Separators go before lower-casing, so in "ΟΔΟΣ Α" the sigma is no longer final and becomes "σ".
std::string normalizar_nombre_seguido(std::string_view nombre) { return texto::minusculas(alfanumericos(nombre, false)); }

std::string normalizar_nombre_simple(std::string_view nombre) {
    std::u32string r;
    for (char32_t c : utf8::a_u32(nombre))
        if (utf8::es_alfanumerico(c)) r += utf8::minuscula(c);
    return utf8::a_utf8(r);
}

std::string_view nombre_final(std::string_view ruta) {
    // A path ending in a separator gives an empty name. The result is a view into `ruta` and lives
    // no longer than its text.
    auto p = ruta.find_last_of("/\\");
    return p == std::string_view::npos ? ruta : ruta.substr(p + 1);
}

bool es_exe_generico(std::string_view ruta) { return generico(texto::minusculas_ascii(nombre_final(ruta))); }

bool es_exe_generico_unicode(std::string_view ruta) { return generico(texto::minusculas(nombre_final(ruta))); }

std::string clave_ruta_guardado(std::string_view ruta) {
    std::string t = utf8::con_sustitucion(ruta);
    // Done before the prefix test, so "//?/C:/x" loses its prefix too.
    std::replace(t.begin(), t.end(), '/', '\\');
    t = texto::minusculas(t);
    if (t.size() >= 4 && t.compare(0, 4, "\\\\?\\") == 0) t.erase(0, 4);
    // "." and ".." are resolved, never climbing above the first piece (a drive, or the root's
    // empty piece): "c:\juego\..\windows" must not compare as lying inside "c:\juego".
    std::vector<std::string> piezas;
    std::size_t i = 0;
    while (true) {
        auto j = t.find('\\', i);
        std::string pieza = t.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (pieza == "." && !piezas.empty()) {
        } else if (pieza == ".." && !piezas.empty()) {
            // The first piece stays: "c:\juego\..\..\windows" gives "c:\windows".
            if (piezas.size() > 1) piezas.pop_back();
        } else {
            // Only a leading "." or ".." gets here whole; trimming it would leave an empty piece
            // and turn "..\x" into "\x".
            if (pieza != "." && pieza != "..")
                while (!pieza.empty() && (pieza.back() == '.' || pieza.back() == ' ')) pieza.pop_back();
            piezas.push_back(std::move(pieza));
        }
        if (j == std::string::npos) break;
        i = j + 1;
    }
    std::string r;
    for (std::size_t k = 0; k < piezas.size(); ++k) {
        if (k) r += '\\';
        r += piezas[k];
    }
    while (!r.empty() && r.back() == '\\') r.pop_back();
    return r;
}

// A final separator is kept, so "C:/A/" and "C:/A" give different keys.
std::string clave_ruta_minusculas(std::string_view ruta) {
    std::string t = texto::minusculas(ruta);
    std::replace(t.begin(), t.end(), '/', '\\');
    return t;
}

std::string clave_ruta_tienda(std::string_view ruta) {
    std::string s(ruta);
    std::replace(s.begin(), s.end(), '/', '\\');
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return texto::minusculas(s);
}

std::string clave_ruta_disco(std::string_view ruta) {
    std::string r = texto::minusculas(ruta);
    std::replace(r.begin(), r.end(), '\\', '/');
    // An empty path becomes "/"; an ending that already has a separator is left as it is.
    if (r.empty() || r.back() != '/') r += '/';
    return r;
}

std::string clave_ruta_disco_ascii(std::string_view ruta, bool sin_mayusculas) {
    std::string r(ruta);
    for (char& c : r) {
        if (c == '\\') c = '/';
        else if (sin_mayusculas && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (r.empty() || r.back() != '/') r += '/';
    return r;
}

bool dentro_de(std::string_view ruta, std::string_view base, char separador) {
    if (ruta == base) return true;
    // The size test guards the index, and the separator test keeps "c:\juego2" out of "c:\juego".
    // A base that already ends in the separator needs a second one after it, so "c:/juego/x/" is
    // not inside "c:/juego/".
    return ruta.size() > base.size() && ruta.substr(0, base.size()) == base && ruta[base.size()] == separador;
}

}  // namespace nucleo::identidad
