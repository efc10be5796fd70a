#include "tiendas/vdf.hpp"

#include <optional>

#include "nucleo/utf8.hpp"
#include "nucleo/texto.hpp"

namespace tiendas {

namespace {

enum class Ficha { abre, cierra, texto, condicion };

bool es_bom(std::string_view t) { return t.starts_with("\xEF\xBB\xBF"); }

// The character an escape stands for, for the escapes the client itself writes; nothing for any
// other character, whose backslash then stays (hand-typed Windows paths such as D:\Juegos).
std::optional<char> escape(char e) {
    switch (e) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'v': return '\v';
        case 'b': return '\b';
        case 'r': return '\r';
        case 'f': return '\f';
        case 'a': return '\a';
        case '\\': return '\\';
        case '?': return '?';
        case '\'': return '\'';
        case '"': return '"';
        default: return std::nullopt;
    }
}

bool nombre_igual(std::string_view a, std::string_view b) { return nucleo::texto::iguales_sin_mayusculas_ascii(a, b); }

// One platform name of a condition, as the client on Windows answers it.
bool plataforma_cierta(std::string_view nombre) {
    return nombre_igual(nombre, "WIN32") || nombre_igual(nombre, "WIN64") || nombre_igual(nombre, "WINDOWS");
}

std::string_view sin_espacios(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A condition such as "$WIN32", "!$X360" or "$WIN32 || $OSX" ("&&" binds tighter than "||").
// A term that is not "$NAME" counts as false before its "!".
bool condicion_cierta(std::string_view c) {
    auto termino = [](std::string_view t) {
        t = sin_espacios(t);
        bool negado = false;
        while (!t.empty() && t.front() == '!') {
            negado = !negado;
            t = sin_espacios(t.substr(1));
        }
        bool v = t.size() > 1 && t.front() == '$' && plataforma_cierta(t.substr(1));
        return v != negado;
    };
    auto todos = [&](std::string_view alternativa) {
        bool v = true;
        for (;;) {
            auto y = alternativa.find("&&");
            v = termino(alternativa.substr(0, y)) && v;
            if (y == std::string_view::npos) return v;
            alternativa.remove_prefix(y + 2);
        }
    };
    bool v = false;
    for (;;) {
        auto o = c.find("||");
        v = todos(c.substr(0, o)) || v;
        if (o == std::string_view::npos) return v;
        c.remove_prefix(o + 2);
    }
}

// Produces the tokens one at a time, so the tree is built in one pass over the text.
class Lexico {
public:
    explicit Lexico(std::string_view t) : t_(t) {
        // A mark left by an editor would otherwise become the first key.
        if (es_bom(t_)) i_ = 3;
    }

    // The next token, or nothing at the end of the text.
    std::optional<Ficha> mirar() {
        if (!pendiente_) pendiente_ = leer();
        return *pendiente_;
    }
    void consumir() { pendiente_.reset(); }
    std::string tomar_texto() { return std::move(texto_); }

private:
    bool espacio_en(std::size_t i, std::size_t& siguiente) const {
        auto c = static_cast<unsigned char>(t_[i]);
        if (c < 0x80) {
            siguiente = i + 1;
            return c == ' ' || (c >= 0x09 && c <= 0x0D);
        }
        std::size_t j = i;
        char32_t p = nucleo::utf8::siguiente(t_, j);
        siguiente = j;
        return nucleo::utf8::es_espacio(p);
    }

    std::optional<Ficha> leer() {
        while (i_ < t_.size()) {
            char c = t_[i_];
            std::size_t sig;
            if (espacio_en(i_, sig)) {
                i_ = sig;
                continue;
            }
            if (c == '/') {
                auto fin = t_.find('\n', i_);
                i_ = fin == std::string_view::npos ? t_.size() : fin + 1;
                continue;
            }
            if (c == '{') {
                ++i_;
                return Ficha::abre;
            }
            if (c == '}') {
                ++i_;
                return Ficha::cierra;
            }
            if (c == '"') {
                leer_entrecomillado();
                return Ficha::texto;
            }
            if (c == '[' && leer_condicion()) return Ficha::condicion;
            leer_suelto();
            return Ficha::texto;
        }
        return std::nullopt;
    }

    void leer_entrecomillado() {
        texto_.clear();
        ++i_;
        while (i_ < t_.size()) {
            char c = t_[i_];
            if (c == '"') {
                ++i_;
                return;
            }
            if (c == '\\') {
                ++i_;
                if (i_ >= t_.size()) {
                    texto_ += '\\';
                    return;
                }
                char e = t_[i_];
                if (e == '"' && fin_de_linea_tras(i_ + 1)) {
                    // A hand-typed folder ending in a backslash ("D:\Juegos\"): the quote closes
                    // the text instead of swallowing the rest of the file.
                    texto_ += '\\';
                    ++i_;
                    return;
                }
                if (auto x = escape(e)) {
                    texto_ += *x;
                    ++i_;
                } else {
                    // Not an escape: the backslash stays and the next character is read as usual.
                    texto_ += '\\';
                }
                continue;
            }
            // Copy the run of ordinary bytes at once.
            std::size_t fin = t_.find_first_of("\"\\", i_);
            if (fin == std::string_view::npos) fin = t_.size();
            texto_.append(t_.substr(i_, fin - i_));
            i_ = fin;
        }
    }

    // Only spaces and tabs from `i` to the end of the line or of the text.
    bool fin_de_linea_tras(std::size_t i) const {
        while (i < t_.size() && (t_[i] == ' ' || t_[i] == '\t')) ++i;
        return i == t_.size() || t_[i] == '\n' || t_[i] == '\r';
    }

    // "[...]" on one line, without quotes or braces inside, is a condition; its text is what
    // stands between the brackets.
    bool leer_condicion() {
        // Remembering where the last search failed keeps a long line of "[" linear.
        if (i_ < sin_cierre_hasta_) return false;
        std::size_t fin = t_.find_first_of("]\n\r\"{}", i_ + 1);
        if (fin == std::string_view::npos || t_[fin] != ']') {
            sin_cierre_hasta_ = fin == std::string_view::npos ? t_.size() : fin;
            return false;
        }
        texto_.assign(t_.substr(i_ + 1, fin - i_ - 1));
        i_ = fin + 1;
        return true;
    }

    void leer_suelto() {
        std::size_t inicio = i_;
        while (i_ < t_.size()) {
            char c = t_[i_];
            if (c == '"' || c == '{' || c == '}') break;
            std::size_t sig;
            if (espacio_en(i_, sig)) break;
            i_ = sig;
        }
        texto_.assign(t_.substr(inicio, i_ - inicio));
    }

    std::string_view t_;
    std::size_t i_ = 0;
    std::size_t sin_cierre_hasta_ = 0;
    std::optional<std::optional<Ficha>> pendiente_;
    std::string texto_;
};

// Consumes the conditions at the current token; true when every one holds.
bool condiciones(Lexico& lx) {
    bool v = true;
    for (auto f = lx.mirar(); f && *f == Ficha::condicion; f = lx.mirar()) {
        v = condicion_cierta(lx.tomar_texto()) && v;
        lx.consumir();
    }
    return v;
}

// Reads one object's children; a close token ends it, and a key without a usable value ends it
// without consuming that token so the enclosing object meets it too. A condition after a key or
// after a value keeps the pair only when it holds on Windows; one where a key belongs is ignored.
void leer_vdf_objeto(Lexico& lx, Vdf& destino, int profundidad) {
    for (;;) {
        auto f = lx.mirar();
        if (!f) return;
        if (*f == Ficha::cierra) {
            lx.consumir();
            return;
        }
        if (*f == Ficha::abre || *f == Ficha::condicion) {
            lx.consumir();
            continue;
        }
        std::string clave = lx.tomar_texto();
        lx.consumir();
        bool vale = condiciones(lx);
        auto v = lx.mirar();
        if (!v) return;
        if (*v == Ficha::texto) {
            VdfHijo h{std::move(clave), Vdf{}};
            h.valor.objeto = false;
            h.valor.texto = lx.tomar_texto();
            lx.consumir();
            vale = condiciones(lx) && vale;
            if (vale) destino.hijos.push_back(std::move(h));
        } else if (*v == Ficha::abre && profundidad < kProfundidadVdf) {
            lx.consumir();
            VdfHijo h{std::move(clave), Vdf{}};
            leer_vdf_objeto(lx, h.valor, profundidad + 1);
            vale = condiciones(lx) && vale;
            if (vale) destino.hijos.push_back(std::move(h));
        } else {
            return;
        }
    }
}

}  // namespace

Vdf leer_vdf(std::string_view texto) {
    Vdf raiz;
    Lexico lx(texto);
    leer_vdf_objeto(lx, raiz, 0);
    return raiz;
}

const Vdf* vdf_hijo(const Vdf& nodo, std::string_view clave) {
    if (!nodo.objeto) return nullptr;
    for (const auto& h : nodo.hijos)
        if (nucleo::texto::iguales_sin_mayusculas_ascii(h.clave, clave)) return &h.valor;
    return nullptr;
}

const Vdf* vdf_ruta(const Vdf& nodo, std::initializer_list<std::string_view> claves) {
    const Vdf* n = &nodo;
    for (auto c : claves) {
        n = vdf_hijo(*n, c);
        if (!n) return nullptr;
    }
    return n;
}

const std::string* vdf_texto(const Vdf& nodo, std::string_view clave) {
    const Vdf* h = vdf_hijo(nodo, clave);
    return h ? h->como_texto() : nullptr;
}

}  // namespace tiendas
