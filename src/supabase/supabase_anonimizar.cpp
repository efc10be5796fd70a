// The anonymiser of failure texts, and the module's length limits in Unicode scalar values.
#include <algorithm>
#include <array>

#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "supabase/supabase.hpp"

namespace supabase {

namespace {

using nucleo::utf8::a_u32;
using nucleo::utf8::a_utf8;
using nucleo::utf8::es_alfanumerico;
using nucleo::utf8::es_espacio;

// The full lower-case mapping: one character, except capital I with dot above.
std::u32string minusculas(char32_t c) {
    if (c == 0x130) return U"i\u0307";
    return std::u32string(1, nucleo::utf8::minuscula(c));
}

bool letra_ascii(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digito_ascii(char32_t c) { return c >= '0' && c <= '9'; }

// The length of a separator at `i`: "\", "/", "%5c" or "%2f" in any case; 0 when none.
std::size_t separador_en(std::u32string_view t, std::size_t i) {
    if (i >= t.size()) return 0;
    if (t[i] == '\\' || t[i] == '/') return 1;
    if (t[i] == '%' && i + 2 < t.size()) {
        char32_t a = t[i + 1], b = t[i + 2];
        if (a == '5' && (b == 'c' || b == 'C')) return 3;
        if (a == '2' && (b == 'f' || b == 'F')) return 3;
    }
    return 0;
}

// Where the run of separators that starts at `i` ends (`i` itself when none starts there).
std::size_t tras_separadores(std::u32string_view t, std::size_t i) {
    while (std::size_t n = separador_en(t, i)) i += n;
    return i;
}

// A pattern that begins with a separator takes a whole run of them at once, so every start inside
// one run reaches the same end and fails alike: one failed try stands for the run, and a long run
// costs one pass instead of one per character.
std::size_t copiar_tras_fallo(std::u32string& r, std::u32string_view t, std::size_t i, std::u32string_view patron) {
    std::size_t fin = i + 1;
    const bool patron_con_separador = !patron.empty() && (patron[0] == '\\' || patron[0] == '/');
    if (patron_con_separador && separador_en(t, i) > 0) fin = tras_separadores(t, i);
    r.append(t.substr(i, fin - i));
    return fin;
}

// The next place of one character at or after a position. The scan only moves forward, so
// each stretch of text is searched once however many openings ask for the same closing quote.
class Proximo {
public:
    Proximo(std::u32string_view t, char32_t c) : t_(t), c_(c) {}
    std::size_t desde(std::size_t i) {
        if (!buscado_ || (pos_ != std::u32string_view::npos && pos_ < i)) {
            pos_ = t_.find(c_, i);
            buscado_ = true;
        }
        return pos_;
    }

private:
    std::u32string_view t_;
    char32_t c_;
    bool buscado_ = false;
    std::size_t pos_ = std::u32string_view::npos;
};

struct Cierres {
    explicit Cierres(std::u32string_view t)
        : comilla(t, '"'), apostrofo(t, '\''), acento(t, '`'), angular(t, 0xBB), linea(t, '\n') {}
    Proximo* de(char32_t abre) {
        switch (abre) {
            case '"': return &comilla;
            case '\'': return &apostrofo;
            case '`': return &acento;
            case 0xAB: return &angular;
            default: return nullptr;
        }
    }
    Proximo comilla, apostrofo, acento, angular, linea;
};

bool empieza(std::u32string_view t, std::size_t i, std::u32string_view prefijo) {
    return t.substr(i, prefijo.size()) == prefijo;
}

// Characters that end the name of a user folder.
bool fin_de_nombre(char32_t c) {
    switch (c) {
        case '\\': case '/': case '%': case '"': case '\'': case '<': case '>': case ':': case '|': case '?':
        case '*': case '\n': case '\r':
            return true;
        default:
            return false;
    }
}

// A value counts only when it is valid UTF-8; trailing separators are dropped.
std::optional<std::u32string> valor_u32(std::optional<std::string> v) {
    if (!v || !nucleo::utf8::es_valido(*v)) return std::nullopt;
    while (!v->empty() && (v->back() == '\\' || v->back() == '/')) v->pop_back();
    if (v->empty()) return std::nullopt;
    return a_u32(*v);
}

void anadir_unico(std::vector<std::u32string>& v, std::optional<std::u32string> x) {
    if (x && !x->empty() && std::find(v.begin(), v.end(), *x) == v.end()) v.push_back(std::move(*x));
}

// The user's profile in its Windows form and in the host's own, longest first.
std::vector<std::u32string> perfiles() {
    auto e = plataforma::entorno();
    std::vector<std::u32string> v;
    anadir_unico(v, valor_u32(e->variable("USERPROFILE")));
    anadir_unico(v, valor_u32(e->variable("HOME")));
    if (auto c = e->carpeta(plataforma::Carpeta::perfil)) anadir_unico(v, valor_u32(c->string()));
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return v;
}

std::vector<std::u32string> nombres(const char* windows, const char* host, std::string propio) {
    auto e = plataforma::entorno();
    std::vector<std::u32string> v;
    anadir_unico(v, valor_u32(e->variable(windows)));
    if (host) anadir_unico(v, valor_u32(e->variable(host)));
    anadir_unico(v, valor_u32(std::move(propio)));
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return v;
}

// Step 4: the folder name after "\users\" (and the host's "/home/") of any other account.
std::u32string otros_usuarios(std::u32string_view t) {
    static constexpr std::array<std::u32string_view, 2> kPatrones{U"\\users\\", U"\\home\\"};
    std::u32string r;
    std::size_t i = 0;
    while (i < t.size()) {
        std::optional<std::size_t> m;
        for (auto p : kPatrones)
            if ((m = coincide_en(t.substr(i), p))) break;
        if (!m) {
            i = copiar_tras_fallo(r, t, i, kPatrones[0]);  // both patterns begin with a separator
            continue;
        }
        r.append(t.substr(i, *m));
        i += *m;
        std::size_t j = i;
        while (j < t.size() && !fin_de_nombre(t[j])) ++j;
        if (j > i) r += U"<usuario>";
        i = j;
    }
    return r;
}

std::size_t fin_o_total(std::u32string_view t) { return fin_de_ruta(t).value_or(t.size()); }

// Whether the last component of a path names a file: "name.ext" with 1 to 5 ASCII letters or
// digits after its last dot, trailing punctuation ignored.
bool nombra_archivo(std::u32string_view ruta) {
    while (!ruta.empty() && std::u32string_view(U",;:.)]").find(ruta.back()) != std::u32string_view::npos)
        ruta.remove_suffix(1);
    auto barra = ruta.find_last_of(U"\\/");
    auto comp = barra == std::u32string_view::npos ? ruta : ruta.substr(barra + 1);
    auto punto = comp.rfind('.');
    if (punto == std::u32string_view::npos || punto == 0) return false;
    auto ext = comp.substr(punto + 1);
    if (ext.empty() || ext.size() > 5) return false;
    return std::all_of(ext.begin(), ext.end(), [](char32_t c) { return letra_ascii(c) || digito_ascii(c); });
}

// Where a path that starts right after its prefix ends (`resto` is the text after the prefix,
// which starts at `inicio` in the text `cierres` searches).
std::size_t fin_de_camino(std::u32string_view resto, std::optional<char32_t> previo, Cierres& cierres,
                          std::size_t inicio) {
    static constexpr std::array<std::u32string_view, 3> kMarcas{U"<usuario>", U"<equipo>", U"<home>"};
    std::size_t t = fin_o_total(resto);
    for (bool seguir = true; seguir && t < resto.size();) {
        seguir = false;
        for (auto m : kMarcas) {
            if (empieza(resto, t, m)) {
                t += m.size();
                t += fin_o_total(resto.substr(t));
                seguir = true;
                break;
            }
        }
    }

    // A path inside quotes runs to the closing quote, spaces and all.
    if (Proximo* cierre = previo ? cierres.de(*previo) : nullptr) {
        const std::size_t c = cierre->desde(inicio);
        const std::size_t linea = cierres.linea.desde(inicio);
        if (c != std::u32string_view::npos && c - inicio >= t && (linea == std::u32string_view::npos || linea >= c))
            return c - inicio;
    }

    for (;;) {
        if (nombra_archivo(resto.substr(0, t))) return t;
        // Folder names with spaces: later words that hold a separator belong to the same path.
        std::size_t pos = t;
        int sin_separador = 0;
        bool extendido = false;
        while (pos < resto.size() && resto[pos] == ' ') {
            std::size_t inicio = pos + 1;
            std::size_t fin = inicio + fin_o_total(resto.substr(inicio));
            auto palabra = resto.substr(inicio, fin - inicio);
            if (palabra.empty() || palabra.find(U"://") != std::u32string_view::npos ||
                (palabra.size() >= 3 && letra_ascii(palabra[0]) && palabra[1] == ':'))
                break;
            if (palabra.find_first_of(U"\\/") != std::u32string_view::npos) {
                t = fin;
                extendido = true;
                break;
            }
            if (++sin_separador == 5) break;
            pos = fin;
        }
        if (!extendido) return t;
    }
}

// Step 5: whole paths and long quotations.
std::u32string rutas_y_citas(std::u32string_view t) {
    Cierres cierres(t);
    std::u32string r;
    std::optional<char32_t> previo;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t prefijo = 0;
        if (empieza(t, i, U"<home>")) {
            prefijo = 6;
        } else if (letra_ascii(t[i]) && i + 1 < t.size() && t[i + 1] == ':' &&
                   (!previo || !(es_alfanumerico(*previo) || *previo == '%')) && separador_en(t, i + 2) > 0) {
            prefijo = 2;
        }
        if (prefijo) {
            auto resto = t.substr(i + prefijo);
            std::size_t fin = fin_de_camino(resto, previo, cierres, i + prefijo);
            r += U"<ruta>";
            previo = '>';
            i += prefijo + fin;
            continue;
        }
        if (t[i] == '"') {
            auto cierre = cierres.comilla.desde(i + 1);
            if (cierre != std::u32string_view::npos && cierre - i - 1 >= 41) {
                r += U"\"<texto>\"";
                previo = '"';
                i = cierre + 1;
                continue;
            }
        }
        r.push_back(t[i]);
        previo = t[i];
        ++i;
    }
    return r;
}

}  // namespace

// ---- length limits ------------------------------------------------------------------------------

// ---- the anonymiser -----------------------------------------------------------------------------

std::optional<std::string> valor_entorno(std::string_view nombre) {
    auto v = plataforma::entorno()->variable(nombre);
    if (!v) return std::nullopt;
    if (!nucleo::utf8::es_valido(*v)) return std::nullopt;  // not valid UTF-8
    while (!v->empty() && (v->back() == '\\' || v->back() == '/')) v->pop_back();
    return v;
}

std::optional<std::size_t> coincide_en(std::u32string_view texto, std::u32string_view patron) {
    std::size_t i = 0;
    for (char32_t p : patron) {
        if (p == '\\' || p == '/') {
            std::size_t n = separador_en(texto, i);
            if (n == 0) return std::nullopt;
            while (n > 0) {
                i += n;
                n = separador_en(texto, i);
            }
            continue;
        }
        if (i >= texto.size() || minusculas(texto[i]) != minusculas(p)) return std::nullopt;
        ++i;
    }
    return i;
}

std::u32string reemplazar_sin_mayusculas(std::u32string_view texto, std::u32string_view patron,
                                         std::u32string_view reemplazo) {
    if (patron.empty()) return std::u32string(texto);
    std::u32string r;
    std::size_t i = 0;
    while (i < texto.size()) {
        if (auto m = coincide_en(texto.substr(i), patron)) {
            r.append(reemplazo);
            i += *m;
        } else {
            i = copiar_tras_fallo(r, texto, i, patron);
        }
    }
    return r;
}

std::optional<std::size_t> fin_de_ruta(std::u32string_view texto) {
    for (std::size_t i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i];
        if (es_espacio(c) || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || c == '|' ||
            c == 0xAB || c == 0xBB)
            return i;
    }
    return std::nullopt;
}

std::string anonimizar(std::string_view entrada) {
    auto t = a_u32(entrada);
    t.erase(std::remove(t.begin(), t.end(), U'\0'), t.end());

    // The environment is read on every call: a change takes effect at once.
    for (const auto& p : perfiles()) t = reemplazar_sin_mayusculas(t, p, U"<home>");
    auto e = plataforma::entorno();
    for (const auto& u : nombres("USERNAME", "USER", e->usuario()))
        if (u.size() >= 3) t = reemplazar_sin_mayusculas(t, u, U"<usuario>");
    for (const auto& q : nombres("COMPUTERNAME", nullptr, e->equipo()))
        if (q.size() >= 3) t = reemplazar_sin_mayusculas(t, q, U"<equipo>");

    t = otros_usuarios(t);
    t = rutas_y_citas(t);
    return a_utf8(t);
}

}  // namespace supabase
