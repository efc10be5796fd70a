/*
 * Parses the text that declares types, events and command signatures, and answers lookups on the
 * result. leer first joins indented lines into whole declarations, then runs one Lector over each,
 * a recursive descent parser that builds a tree of Forma. References to named types stay as names
 * in that tree and are checked once everything has been read, then followed on demand by resolver.
 * Any error throws std::runtime_error, so a caller never gets a partial result.
 */
#include "puente/formas.hpp"

#include <cctype>
#include <set>
#include <stdexcept>
#include <utility>

namespace puente::formas {

namespace {

// The cast is needed because isalnum is undefined for negative char values, which bytes of
// accented letters can be.
bool letra(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One declaration's text, read left to right.
class Lector {
public:
    Lector(std::string_view texto, int linea) : t_(texto), linea_(linea) {}

    [[noreturn]] void fallar(const std::string& que) const {
        throw std::runtime_error("line " + std::to_string(linea_) + ": " + que + " at «" +
                                 std::string(t_.substr(p_, 20)) + "»");
    }

    void espacios() {
        while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    }
    bool fin() {
        espacios();
        return p_ >= t_.size();
    }
    // Skips spaces even when the match fails, but consumes nothing else. It compares a prefix
    // only, with no check for a word boundary.
    bool ver(std::string_view s) {
        espacios();
        return t_.substr(p_, s.size()) == s;
    }
    bool tomar(std::string_view s) {
        if (!ver(s)) return false;
        p_ += s.size();
        return true;
    }
    void exigir(std::string_view s) {
        if (!tomar(s)) fallar("expected «" + std::string(s) + "»");
    }
    // A word of letters, digits, '_' and (for event names) ':'.
    std::string palabra(bool con_dos_puntos = false) {
        espacios();
        std::size_t inicio = p_;
        while (p_ < t_.size() && (letra(t_[p_]) || (con_dos_puntos && t_[p_] == ':'))) ++p_;
        // Callers rely on this to index the first character of the result without testing for
        // empty.
        if (p_ == inicio) fallar("expected a name");
        return std::string(t_.substr(inicio, p_ - inicio));
    }

    // A lone shape comes back unwrapped. The suffix binds tighter than the bar: "texto|entero?"
    // gives alternatives of texto and a nested pair of entero and nulo, while "(texto|entero)?"
    // applies to both.
    Forma forma() {
        Forma primera = sufijos(base());
        if (!ver("|")) return primera;
        Forma alt;
        alt.clase = Clase::alternativas;
        alt.de.push_back(std::move(primera));
        while (tomar("|")) alt.de.push_back(sufijos(base()));
        return alt;
    }

    // "clave: forma" or "clave?: forma", separated by commas, up to `cierre`.
    std::vector<Campo> campos(std::string_view cierre) {
        std::vector<Campo> r;
        std::set<std::string> vistos;
        // The closing mark is tried before each key, so an empty list and a trailing comma are
        // both accepted.
        while (!tomar(cierre)) {
            Campo c;
            c.clave = palabra();
            if (!vistos.insert(c.clave).second) fallar("key «" + c.clave + "» twice");
            // This mark sits on the key and sets opcional; one after the shape adds nulo to the
            // shape instead. "a?: texto" and "a: texto?" therefore give different trees.
            c.opcional = tomar("?");
            exigir(":");
            c.forma = forma();
            r.push_back(std::move(c));
            if (!tomar(",")) {
                exigir(cierre);
                break;
            }
        }
        return r;
    }

    std::string_view resto() {
        espacios();
        return t_.substr(p_);
    }

private:
    Forma sufijos(Forma f) {
        while (tomar("?")) {
            Forma alt;
            alt.clase = Clase::alternativas;
            alt.de.push_back(std::move(f));
            alt.de.push_back(Forma{Clase::nulo, {}, {}, {}});
            f = std::move(alt);
        }
        return f;
    }

    Forma base() {
        Forma f;
        if (tomar("\"")) {
            // The literal ends at the next quote; there are no escapes, so it cannot contain one.
            std::size_t fin = t_.find('"', p_);
            if (fin == std::string_view::npos) fallar("unterminated literal");
            f.clase = Clase::literal;
            f.valor = std::string(t_.substr(p_, fin - p_));
            p_ = fin + 1;
            return f;
        }
        if (tomar("[")) {
            f.clase = Clase::lista;
            f.de.push_back(forma());
            // "[texto]" is a list of texto, while "[texto, entero]" is a tuple: the comma after
            // the first shape decides.
            if (ver(",")) f.clase = Clase::tupla;
            while (tomar(",")) f.de.push_back(forma());
            exigir("]");
            return f;
        }
        if (tomar("{")) {
            f.clase = Clase::objeto;
            f.campos = campos("}");
            return f;
        }
        if (tomar("(")) {
            f = forma();
            exigir(")");
            return f;
        }
        std::string w = palabra();
        static const std::map<std::string, Clase, std::less<>> kBasicas = {
            {"texto", Clase::texto}, {"logico", Clase::logico}, {"entero", Clase::entero},
            {"real", Clase::real},   {"nulo", Clase::nulo},     {"json", Clase::json}};
        if (auto it = kBasicas.find(w); it != kBasicas.end()) {
            f.clase = it->second;
            return f;
        }
        if (w == "mapa") {
            exigir("<");
            f.clase = Clase::mapa;
            f.de.push_back(forma());
            exigir(">");
            return f;
        }
        // Built-in words are lower case and were tried above, so an upper-case initial is what
        // marks a declared type. Whether it exists cannot be known yet.
        if (!std::isupper(static_cast<unsigned char>(w[0]))) fallar("unknown shape «" + w + "»");
        f.clase = Clase::nombre;
        f.valor = w;
        return f;
    }

    // A view, not a copy: the declaration's text must outlive the reader.
    std::string_view t_;
    int linea_;
    // Never passes the end of t_, which keeps every substr(p_) from throwing.
    std::size_t p_ = 0;
};

// Every type name used is declared somewhere in the file.
void comprobar_nombres(const Declaraciones& d, const Forma& f, int linea) {
    if (f.clase == Clase::nombre && !d.tipos.count(f.valor))
        throw std::runtime_error("line " + std::to_string(linea) + ": unknown type «" + f.valor + "»");
    // Descends through the written tree only and does not enter the types it names, so a recursive
    // type such as "tipo A = [A]" still ends.
    for (const auto& c : f.campos) comprobar_nombres(d, c.forma, linea);
    for (const auto& x : f.de) comprobar_nombres(d, x, linea);
}

}  // namespace

const Firma* Declaraciones::comando(std::string_view nombre) const {
    auto it = por_nombre.find(nombre);
    // The pointer leads into the comandos vector and is invalidated if that vector grows.
    return it == por_nombre.end() ? nullptr : &comandos[it->second];
}

const Evento* Declaraciones::evento(std::string_view nombre) const {
    for (const auto& e : eventos)
        if (e.nombre == nombre) return &e;
    return nullptr;
}

// Follows names until a shape that is not a name. Null means an undeclared name or more than 33
// steps, the bound that stops a loop such as A = B, B = A.
const Forma* Declaraciones::resolver(const Forma& f) const {
    const Forma* actual = &f;
    for (int i = 0; actual->clase == Clase::nombre; ++i) {
        auto it = tipos.find(actual->valor);
        if (it == tipos.end() || i > 32) return nullptr;
        actual = &it->second;
    }
    return actual;
}

Declaraciones leer(std::string_view texto) {
    // Joins continuation lines, remembering where each declaration started.
    std::vector<std::pair<int, std::string>> decl;
    int n = 0;
    std::size_t p = 0;
    // The <= gives the last line its turn when no newline ends it; p then becomes size + 1 and the
    // loop stops.
    while (p <= texto.size()) {
        std::size_t fin = texto.find('\n', p);
        if (fin == std::string_view::npos) fin = texto.size();
        std::string_view linea = texto.substr(p, fin - p);
        ++n;
        p = fin + 1;
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        std::size_t primero = linea.find_first_not_of(" \t");
        // Blank and comment lines are dropped before the indentation test, so they may stand in
        // the middle of a declaration without ending it.
        if (primero == std::string_view::npos || linea[primero] == '#') continue;
        if (primero > 0) {
            if (decl.empty()) throw std::runtime_error("line " + std::to_string(n) + ": continuation of nothing");
            // The space keeps the last word of one line from fusing with the first of the next.
            decl.back().second += ' ';
            decl.back().second += linea.substr(primero);
        } else {
            decl.emplace_back(n, std::string(linea));
        }
    }

    Declaraciones d;
    std::vector<std::pair<int, const Forma*>> usadas;
    std::set<std::string> eventos;
    for (const auto& [linea, texto_decl] : decl) {
        Lector l(texto_decl, linea);
        // The trailing space in the keyword lets a command be called "tipo_x" without being read
        // as a type.
        if (l.tomar("tipo ")) {
            std::string nombre = l.palabra();
            if (!std::isupper(static_cast<unsigned char>(nombre[0]))) l.fallar("type names start in upper case");
            l.exigir("=");
            Forma f = l.forma();
            if (!l.fin()) l.fallar("unexpected text");
            if (!d.tipos.emplace(nombre, std::move(f)).second) l.fallar("type «" + nombre + "» twice");
        } else if (l.tomar("evento ")) {
            Evento e;
            // Event names may contain colons; type and command names may not.
            e.nombre = l.palabra(true);
            l.exigir("->");
            e.carga = l.forma();
            if (!l.fin()) l.fallar("unexpected text");
            if (!eventos.insert(e.nombre).second) l.fallar("event «" + e.nombre + "» twice");
            d.eventos.push_back(std::move(e));
        } else {
            Firma f;
            f.nombre = l.palabra();
            l.exigir("(");
            f.argumentos = l.campos(")");
            l.exigir("->");
            f.respuesta = l.forma();
            if (!l.fin()) l.fallar("unexpected text");
            // Stores the index this command is about to take, so it must come before the push_back
            // below.
            if (!d.por_nombre.emplace(f.nombre, d.comandos.size()).second)
                l.fallar("command «" + f.nombre + "» twice");
            d.comandos.push_back(std::move(f));
        }
    }
    // Names are checked once everything is read, so a type may be used before it is declared.
    int linea_tipo = 0;
    for (const auto& [nombre, f] : d.tipos) comprobar_nombres(d, f, linea_tipo);
    for (const auto& c : d.comandos) {
        for (const auto& a : c.argumentos) comprobar_nombres(d, a.forma, 0);
        comprobar_nombres(d, c.respuesta, 0);
    }
    for (const auto& e : d.eventos) comprobar_nombres(d, e.carga, 0);
    // Every name is known to exist by now, so null here means a chain of bare names that does not
    // end within the limit. Recursion inside a list, map or object passes, because resolver stops
    // at that outer shape.
    for (const auto& [nombre, f] : d.tipos)
        if (!d.resolver(f)) throw std::runtime_error("type «" + nombre + "» names itself");
    return d;
}

}  // namespace puente::formas
