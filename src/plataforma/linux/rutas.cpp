/*
 * Translates path text written the Windows way into paths of this host, and host paths back into
 * drive-letter text. Going in, ruta_local expands %NAME% variables, strips or refuses the device
 * and network forms, splits the rest with componentes and rebuilds it with unir on a mapped drive
 * folder, on "/" or on nothing. Going out, ruta_windows picks the deepest drive folder that
 * contains the path. Both directions work lexically, so symbolic links are not resolved. The short
 * overloads take drives and variables from entorno().
 */
#include "plataforma/rutas.hpp"

#include <fmt/core.h>

#include <vector>

#include "plataforma/entorno.hpp"

namespace plataforma {

namespace {

bool separador(char c) { return c == '\\' || c == '/'; }

char mayuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Either separator matches the other, so "//?/" counts as starting with "\\?\". Letter case is
// ignored for ASCII letters only.
bool empieza_sin_caso(std::string_view s, std::string_view prefijo) {
    if (s.size() < prefijo.size()) return false;
    for (std::size_t i = 0; i < prefijo.size(); ++i) {
        char a = s[i], b = prefijo[i];
        if (separador(a) && separador(b)) continue;
        if (mayuscula(a) != mayuscula(b)) return false;
    }
    return true;
}

// The components of a path text, "." dropped and ".." resolved. Rooted paths never climb above
// their root, as on Windows; a relative path keeps the ".." it cannot resolve.
std::vector<std::string> componentes(std::string_view s, bool con_raiz) {
    std::vector<std::string> v;
    std::size_t i = 0;
    // The bound is inclusive so that text ending in a separator runs one last round with an empty
    // piece, which is dropped. "a//b/../c" gives {a, c}.
    while (i <= s.size()) {
        std::size_t j = i;
        while (j < s.size() && !separador(s[j])) ++j;
        std::string_view c = s.substr(i, j - i);
        if (c.empty() || c == ".") {
        } else if (c == "..") {
            // A ".." already kept must not be popped: "../../x" stays {.., .., x}, while the same
            // text with con_raiz gives {x}.
            if (!v.empty() && v.back() != "..") v.pop_back();
            else if (!con_raiz) v.emplace_back("..");
        } else {
            v.emplace_back(c);
        }
        i = j + 1;
    }
    return v;
}

fs::path unir(fs::path base, const std::vector<std::string>& partes) {
    // The pieces hold no separator, so none is absolute and "/=" cannot throw away base.
    for (const auto& p : partes) base /= p;
    return base;
}

fs::path sin_separador_final(fs::path p) {
    // "/a/b/" becomes "/a/b"; "/" has no relative part and stays as it is.
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

}  // namespace

// Replaces each %NAME% that buscar knows and leaves the others as written, percent signs included.
// A value is appended without being scanned again, so variables inside it stay unexpanded.
std::string expandir_variables(std::string_view texto, const BuscarVariable& buscar) {
    std::string out;
    std::size_t i = 0;
    while (i < texto.size()) {
        auto abre = texto.find('%', i);
        if (abre == std::string_view::npos) break;
        auto cierra = texto.find('%', abre + 1);
        if (cierra == std::string_view::npos) break;
        out.append(texto.substr(i, abre - i));
        auto nombre = texto.substr(abre + 1, cierra - abre - 1);
        std::optional<std::string> valor;
        if (!nombre.empty() && buscar) valor = buscar(nombre);
        if (valor) {
            out += *valor;
            i = cierra + 1;
        } else {
            // The closing "%" may open the next variable.
            out += '%';
            out.append(nombre);
            // With A unknown and B known, "%A%B%" first yields "%A" and resumes at the second "%",
            // which then opens %B%.
            i = cierra;
        }
    }
    out.append(texto.substr(i));
    return out;
}

std::string expandir_variables(std::string_view texto) {
    return expandir_variables(texto, [](std::string_view n) { return entorno()->variable(n); });
}

nucleo::Resultado<fs::path> ruta_local(std::string_view texto, const std::map<char, fs::path>& unidades,
                                       const BuscarVariable& buscar) {
    std::string s = expandir_variables(texto, buscar);
    if (s.empty()) return nucleo::fallo("La ruta está vacía");
    // v is a view into s, so s has to outlive every use of it below.
    std::string_view v = s;
    if (empieza_sin_caso(v, "\\\\?\\")) {
        v.remove_prefix(4);
        if (empieza_sin_caso(v, "UNC\\"))
            return nucleo::fallo(fmt::format("La ruta de red «{}» no tiene equivalente en este equipo", texto));
    } else if (empieza_sin_caso(v, "\\\\.\\")) {
        return nucleo::fallo(fmt::format("La ruta «{}» no tiene equivalente en este equipo", texto));
    }
    if (v.size() >= 2 && separador(v[0]) && separador(v[1]))
        return nucleo::fallo(fmt::format("La ruta de red «{}» no tiene equivalente en este equipo", texto));
    // Looked at after the prefix is cut, so "\\?\c:\x" and "c:\x" reach the same drive entry. The
    // map is searched with an upper-case letter.
    if (v.size() >= 2 && letra(v[0]) && v[1] == ':') {
        char u = mayuscula(v[0]);
        auto it = unidades.find(u);
        if (it == unidades.end()) return nucleo::fallo(fmt::format("La unidad {}: no existe en este equipo", u));
        // "C:x" (relative to the drive's current folder on Windows) is taken from the drive's root.
        return unir(it->second, componentes(v.substr(2), true));
    }
    // Reached with nothing left when the text was the "\\?\" prefix alone.
    if (v.empty()) return nucleo::fallo("La ruta está vacía");
    if (separador(v[0])) return unir("/", componentes(v, true));
    auto partes = componentes(v, false);
    // Text such as "a\.." cancels out to no pieces; "." stands for the current folder instead of
    // an empty path.
    if (partes.empty()) return fs::path(".");
    return unir({}, partes);
}

nucleo::Resultado<fs::path> ruta_local(std::string_view texto) {
    return ruta_local(texto, entorno()->unidades(), [](std::string_view n) { return entorno()->variable(n); });
}

std::string ruta_windows(const fs::path& ruta, const std::map<char, fs::path>& unidades) {
    auto r = sin_separador_final(ruta.lexically_normal());
    const std::pair<const char, fs::path>* mejor = nullptr;
    std::size_t largo = 0;
    fs::path resto_mejor;
    for (const auto& u : unidades) {
        auto base = sin_separador_final(u.second.lexically_normal());
        auto rel = r.lexically_relative(base);
        // An empty result means the two paths share no common root, and a leading ".." means the
        // path lies outside this drive's folder.
        if (rel.empty() || *rel.begin() == "..") continue;
        auto n = std::distance(base.begin(), base.end());
        if (!mejor || static_cast<std::size_t>(n) > largo) {
            mejor = &u;
            largo = static_cast<std::size_t>(n);
            resto_mejor = rel;
        }
    }
    // Without a containing drive the path comes back as it was given, not normalized.
    if (!mejor) return ruta.string();
    std::string out{mejor->first, ':', '\\'};
    bool primero = true;
    for (const auto& c : resto_mejor) {
        // The drive's own folder gives ".", which is skipped and leaves just "C:\".
        if (c == "." || c.empty()) continue;
        if (!primero) out += '\\';
        out += c.string();
        primero = false;
    }
    return out;
}

std::string ruta_windows(const fs::path& ruta) { return ruta_windows(ruta, entorno()->unidades()); }

}  // namespace plataforma
