/*
 * Turns save-path templates with placeholders such as "<home>" into real paths. The placeholder
 * values are gathered first, from this machine or from a game's prefix; they are then substituted
 * into the template, where unknown parts become "*", and the wildcards are finally searched on
 * disk. That search splits only on "/", so it relies on the separators the substitution step
 * leaves. The same values can also be arranged as a table for matching existing paths.
 */
#include "savevyr/bd/marcadores.hpp"

#include <algorithm>
#include <system_error>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/prefijos.hpp"
#include "tiendas/steam.hpp"

namespace savevyr::bd {

namespace {

// Unset and not valid UTF-8 both give empty text, which later means that a template using this
// placeholder cannot be expanded.
std::string variable(const plataforma::Entorno& e, const char* nombre) {
    auto v = e.variable(nombre);
    if (!v || !nucleo::utf8::es_valido(*v)) return "";
    return *v;
}

const std::string* valor_de(const Pares& pares, std::string_view nombre) {
    for (const auto& [m, v] : pares)
        if (m == nombre) return &v;
    return nullptr;
}

// The template may not climb out of its root or name another root after it.
bool plantilla_confinada(std::string_view t) {
    if (t.empty() || t.front() != '<') return false;
    std::size_t i = 0;
    bool primera = true;
    // The bound includes the end so that the last component is checked too. A trailing separator
    // leaves an empty last component, which is accepted.
    while (i <= t.size()) {
        std::size_t fin = t.find_first_of("/\\", i);
        if (fin == std::string_view::npos) fin = t.size();
        std::string_view c = t.substr(i, fin - i);
        if (c == "." || c == "..") return false;
        // Stops a later component such as "C:" from naming a drive.
        if (!primera && c.find(':') != std::string_view::npos) return false;
        // "<home>//etc": an empty component right after the root would read as a new root.
        if (!primera && c.empty() && fin < t.size()) return false;
        primera = false;
        i = fin + 1;
    }
    return true;
}

// ---- wildcard matching ------------------------------------------------------------------------

// One component against one name, letter case ignored. Nothing when the pattern is malformed.
std::optional<bool> coincide(std::u32string_view p, std::u32string_view n) {
    // `estrella` is the last "*" seen and `marca` the place in the name where its match ends. On a
    // mismatch the star takes one more character and matching resumes after it. For "a*bc" and
    // "abxbc", "b" first matches at 1 and "c" fails at 2; the star grows until "bc" matches at 3.
    // Remembering only the last star is enough and avoids trying every combination.
    std::size_t i = 0, j = 0, estrella = std::u32string_view::npos, marca = 0;
    auto clase = [&](std::size_t& k, char32_t c) -> std::optional<bool> {
        // p[k] == '['
        std::size_t q = k + 1;
        bool negada = q < p.size() && (p[q] == U'!' || p[q] == U'^');
        if (negada) ++q;
        bool dentro = false, primera = true;
        // A "]" in first place is a member, not the end: "[]a]" accepts "]" or "a".
        while (q < p.size() && (p[q] != U']' || primera)) {
            primera = false;
            char32_t a = p[q];
            // A "-" right before the closing bracket is an ordinary character, so "[a-]" accepts
            // "a" or "-".
            if (q + 2 < p.size() && p[q + 1] == U'-' && p[q + 2] != U']') {
                if (a <= c && c <= p[q + 2]) dentro = true;
                q += 3;
            } else {
                if (a == c) dentro = true;
                ++q;
            }
        }
        if (q >= p.size()) return std::nullopt;
        // Moves the caller's position past the "]"; the whole class consumes one character of the
        // name.
        k = q + 1;
        return dentro != negada;
    };
    while (j < n.size()) {
        if (i < p.size() && p[i] == U'*') {
            estrella = i++;
            marca = j;
            continue;
        }
        if (i < p.size()) {
            std::size_t sig = i;
            bool ok;
            if (p[i] == U'[') {
                auto r = clase(sig, n[j]);
                if (!r) return std::nullopt;
                ok = *r;
            } else {
                ok = p[i] == U'?' || p[i] == n[j];
                sig = i + 1;
            }
            if (ok) {
                i = sig;
                ++j;
                continue;
            }
        }
        // Without an earlier star there is nothing to retry.
        if (estrella == std::u32string_view::npos) return false;
        i = estrella + 1;
        j = ++marca;
    }
    while (i < p.size() && p[i] == U'*') ++i;
    if (i == p.size()) return true;
    // Whatever is left of the pattern must still be well formed.
    for (std::size_t k = i; k < p.size(); ++k)
        if (p[k] == U'[' && p.find(U']', k + 2) == std::u32string_view::npos) return std::nullopt;
    return false;
}

// Pattern and name are both folded and compared by code point, so "?" takes one whole character
// even where UTF-8 uses several bytes.
std::u32string plegar(std::string_view s) {
    std::u32string r = nucleo::utf8::a_u32(s);
    for (auto& c : r) c = nucleo::utf8::minuscula(c);
    return r;
}

bool bien_formado(std::string_view c) {
    // "**" has a meaning only as a whole component; "a**b" is refused.
    if (c.find("**") != std::string_view::npos && c != "**") return false;
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (c[k] != '[') continue;
        std::size_t q = k + 1;
        if (q < c.size() && (c[q] == '!' || c[q] == '^')) ++q;
        // Starts one past the first member, so a leading "]" is not taken as the end, in agreement
        // with `coincide`: "[]" is refused and "[]a]" accepted.
        auto cierre = c.find(']', q + 1);
        if (cierre == std::string_view::npos) return false;
        k = cierre;
    }
    return true;
}

// State of one search. `partes` (folded) and `originales` (as written) share their indexes;
// `salida` stops growing at the maximum, which also ends the walk.
struct Busqueda {
    std::vector<std::u32string> partes;
    std::vector<std::string> originales;
    bool solo_carpetas = false;
    std::vector<fs::path> salida;
    bool lleno() const { return salida.size() >= kMaximoComodines; }
};

std::vector<std::pair<std::string, bool>> listar(const fs::path& carpeta, bool& leida) {
    std::vector<std::pair<std::string, bool>> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    leida = !ec;
    // An error midway ends the loop but keeps the entries read so far; `leida` then tells that the
    // listing is incomplete.
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        bool es_carpeta = it->is_directory(e2);
        r.emplace_back(it->path().filename().string(), es_carpeta);
    }
    if (ec) leida = false;
    // Sorted so that the order of the results, and which ones fit under the maximum, does not
    // depend on the order the disk gives.
    std::sort(r.begin(), r.end());
    return r;
}

// Matches component `i` inside `carpeta`. `profundidad` counts nested calls and cuts off very deep
// trees.
void buscar(Busqueda& b, const fs::path& carpeta, std::size_t i, int profundidad) {
    if (b.lleno() || profundidad > 64) return;
    const bool ultima = i + 1 == b.partes.size();
    if (b.originales[i] == "**") {
        if (ultima) {
            b.salida.push_back(carpeta);
        } else {
            buscar(b, carpeta, i + 1, profundidad + 1);
        }
        bool leida = false;
        for (const auto& [nombre, es_carpeta] : listar(carpeta, leida)) {
            if (b.lleno()) return;
            std::error_code ec;
            // Links are not entered here, since one pointing to a parent would make the walk
            // repeat itself. An ordinary component may still pass through a link to a folder.
            if (!es_carpeta || fs::is_symlink(carpeta / nombre, ec)) continue;
            buscar(b, carpeta / nombre, i, profundidad + 1);
        }
        return;
    }
    bool leida = false;
    auto entradas = listar(carpeta, leida);
    for (const auto& [nombre, es_carpeta] : entradas) {
        if (b.lleno()) return;
        auto ok = coincide(b.partes[i], plegar(nombre));
        if (!ok || !*ok) continue;
        if (ultima) {
            if (b.solo_carpetas && !es_carpeta) continue;
            b.salida.push_back(carpeta / nombre);
        } else if (es_carpeta) {
            buscar(b, carpeta / nombre, i + 1, profundidad + 1);
        }
    }
}

MarcadoresRuta marcadores_con(const plataforma::Entorno& e, std::optional<fs::path> carpeta_docs,
                              std::optional<fs::path> carpeta_steam) {
    MarcadoresRuta m;
    std::string home = variable(e, "USERPROFILE");
    std::string documentos;
    if (carpeta_docs) documentos = carpeta_docs->string();
    // The profile's Documents, written the way the profile is (Windows text or a host path).
    else if (home.find('\\') != std::string::npos) documentos = home + "\\Documents";
    else if (!home.empty()) documentos = (std::filesystem::path(home) / "Documents").string();
    // An empty value stays in the list on purpose: it marks a known placeholder that has no value
    // here.
    m.pares = {
        {"<home>", home},
        {"<winAppData>", variable(e, "APPDATA")},
        {"<winLocalAppData>", variable(e, "LOCALAPPDATA")},
        {"<winDocuments>", documentos},
        {"<winProgramData>", variable(e, "ProgramData")},
        {"<winPublic>", variable(e, "PUBLIC")},
        {"<winDir>", variable(e, "WINDIR")},
        {"<osUserName>", variable(e, "USERNAME")},
    };
    m.carpeta_steam = std::move(carpeta_steam);
    // The account is looked up only when there is a Steam folder to read it from.
    if (m.carpeta_steam) m.cuenta_steam = tiendas::steam::usuarios_steam(*m.carpeta_steam);
    return m;
}

}  // namespace

MarcadoresRuta marcadores_ruta() {
    return marcadores_con(*plataforma::entorno(), carpeta_documentos(), tiendas::steam::carpeta_steam());
}

MarcadoresRuta marcadores_de_juego(const biblioteca::Juego& juego) {
    // The Steam folder is this machine's in both cases; only the Windows folders and variables
    // come from the prefix.
    auto steam = tiendas::steam::carpeta_steam();
    if (auto pfx = tiendas::prefijos::prefijo_de_juego(juego)) {
        // This machine's registry names this machine's Documents, not the prefix's.
        const auto prefijo = plataforma::entorno_de_prefijo(*pfx, plataforma::entorno());
        return marcadores_con(*prefijo, prefijo->carpeta(plataforma::Carpeta::documentos), std::move(steam));
    }
    return marcadores_con(*plataforma::entorno(), carpeta_documentos(), std::move(steam));
}

// "C:\Users\me\" becomes "C:/Users/me"; a path made only of separators becomes empty.
std::string normalizar_ruta(std::string_view ruta) {
    std::string t(ruta);
    std::replace(t.begin(), t.end(), '\\', '/');
    while (!t.empty() && t.back() == '/') t.pop_back();
    return t;
}

// `posicion` moves past each name examined, so repeated calls with the same variable walk the list
// once and end with nothing. Names without a value, or whose value normalises to empty, are
// skipped.
std::optional<std::pair<std::string, std::string>> primer_marcador(std::size_t& posicion,
                                                                   const std::vector<std::string_view>& nombres,
                                                                   const Pares& valores) {
    while (posicion < nombres.size()) {
        const std::string_view nombre = nombres[posicion++];
        const std::string* v = valor_de(valores, nombre);
        if (!v) continue;
        std::string n = normalizar_ruta(*v);
        if (!n.empty()) return std::pair{std::string(nombre), std::move(n)};
    }
    return std::nullopt;
}

TablaMarcadores tabla_marcadores(const MarcadoresRuta& m) {
    // The table's own order; a path is matched against the longest value first.
    static const std::vector<std::string_view> kOrden = {"<winLocalAppData>", "<winAppData>", "<winDocuments>",
                                                         "<winPublic>",       "<winProgramData>", "<winDir>",
                                                         "<home>"};
    TablaMarcadores t;
    std::size_t posicion = 0;
    while (auto par = primer_marcador(posicion, kOrden, m.pares)) t.pares.push_back(std::move(*par));
    // The Steam folder the placeholders were made with: asking again would read the registry twice.
    if (const auto& steam = m.carpeta_steam) {
        std::string n = normalizar_ruta(steam->string());
        if (!n.empty()) t.pares.emplace_back("<root>", std::move(n));
    }
    if (const std::string* u = valor_de(m.pares, "<osUserName>")) t.usuario_so = *u;
    if (m.cuenta_steam) t.usuario_tienda = std::to_string(*m.cuenta_steam);
    return t;
}

// A failed read, text that is not UTF-8 and an empty file all give the same empty answer.
std::string leer_texto(const fs::path& ruta) {
    auto t = nucleo::leer_archivo(ruta, kMaximoTexto);
    if (!t || !nucleo::utf8::es_valido(*t)) return {};
    return std::move(*t);
}

// The registry holds the real place when the user has moved Documents; without it `marcadores_con`
// falls back to the profile's folder.
std::optional<fs::path> carpeta_documentos() {
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu,
                                               "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
    if (!clave) return std::nullopt;
    auto v = clave.texto("Personal");
    if (!v) return std::nullopt;
    return fs::path(*v);
}

std::optional<std::string> expandir_plantilla(std::string_view plantilla, const MarcadoresRuta& m,
                                              const std::optional<std::string>& carpeta_juego, bool juego_steam) {
    // Checked before substitution, so the rules bear on what the template wrote and not on the
    // values put into it.
    if (!plantilla_confinada(plantilla)) return std::nullopt;
    std::string t(plantilla);
    for (const auto& [marcador, valor] : m.pares) {
        if (t.find(marcador) == std::string::npos) continue;
        // One placeholder without a value voids the whole template; one the template does not use
        // has no effect.
        if (valor.empty()) return std::nullopt;
        t = nucleo::texto::reemplazar_todo(t, marcador, valor);
    }
    if (t.find("<base>") != std::string::npos) {
        if (!carpeta_juego || carpeta_juego->empty()) return std::nullopt;
        t = nucleo::texto::reemplazar_todo(t, "<base>", *carpeta_juego);
    }
    if (t.find("<root>") != std::string::npos) {
        if (!juego_steam || !m.carpeta_steam) return std::nullopt;
        t = nucleo::texto::reemplazar_todo(t, "<root>", m.carpeta_steam->string());
    }
    t = nucleo::texto::reemplazar_todo(t, "<storeUserId>", "*");
    t = nucleo::texto::reemplazar_todo(t, "<game>", "*");
    // A "<" still present is taken as a placeholder that nothing replaced.
    if (t.find('<') != std::string::npos) return std::nullopt;
    // Comes last because the inserted values may contain backslashes themselves.
    std::replace(t.begin(), t.end(), '\\', '/');
    return t;
}

std::vector<fs::path> expandir_comodines(std::string_view plantilla) {
    // Only "*" and "?" start a search. A "[" before the first component that has one, or in a path
    // with neither, is a literal character, as folder names may contain it.
    auto primero = plantilla.find_first_of("*?");
    if (primero == std::string_view::npos) {
        std::error_code ec;
        // The literal part is found as Windows finds it, without regard to letter case.
        fs::path p = plataforma::archivos::buscar_sin_mayusculas(fs::path{std::string(plantilla)});
        if (plantilla.empty() || !fs::exists(fs::symlink_status(p, ec)) || ec) return {};
        return {p};
    }
    auto barra = plantilla.rfind('/', primero);
    // A relative pattern would be read against whatever the working folder is: it names nothing.
    if (barra == std::string_view::npos) return {};
    std::string_view prefijo = plantilla.substr(0, barra + 1);
    std::string_view resto = plantilla.substr(barra + 1);

    Busqueda b;
    // A trailing "/" asks for folders only; it is removed so that it does not become an empty
    // component.
    if (!resto.empty() && resto.back() == '/') {
        b.solo_carpetas = true;
        while (!resto.empty() && resto.back() == '/') resto.remove_suffix(1);
    }
    std::size_t i = 0;
    while (i <= resto.size()) {
        auto fin = resto.find('/', i);
        if (fin == std::string_view::npos) fin = resto.size();
        std::string_view c = resto.substr(i, fin - i);
        if (c.empty() || !bien_formado(c)) return {};
        b.originales.emplace_back(c);
        b.partes.push_back(plegar(c));
        i = fin + 1;
    }
    std::error_code ec;
    fs::path base = plataforma::archivos::buscar_sin_mayusculas(fs::path{std::string(prefijo)});
    // A base that is missing or is not a folder gives an empty list, not an error.
    if (!fs::is_directory(base, ec)) return {};
    buscar(b, base, 0, 0);
    return std::move(b.salida);
}


}  // namespace savevyr::bd
