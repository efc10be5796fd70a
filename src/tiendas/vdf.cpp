#include "tiendas/vdf.hpp"

#include <optional>

#include "nucleo/utf8.hpp"
#include "nucleo/texto.hpp"

namespace tiendas {

namespace {

enum class Ficha { abre, cierra, texto };

// Produces the tokens one at a time, so the tree is built in one pass over the text.
class Lexico {
public:
    explicit Lexico(std::string_view t) : t_(t) {}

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
                if (i_ >= t_.size()) return;
                char e = t_[i_];
                if (e == 'n') {
                    texto_ += '\n';
                    ++i_;
                } else if (e == 't') {
                    texto_ += '\t';
                    ++i_;
                } else {
                    // The escaped character is taken whole, multi-byte or not.
                    std::size_t j = i_;
                    nucleo::utf8::siguiente(t_, j);
                    texto_.append(t_.substr(i_, j - i_));
                    i_ = j;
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
    std::optional<std::optional<Ficha>> pendiente_;
    std::string texto_;
};

// Reads one object's children; a close token ends it, and a key without a usable value ends it
// without consuming that token so the enclosing object meets it too.
void leer_vdf_objeto(Lexico& lx, Vdf& destino, int profundidad) {
    for (;;) {
        auto f = lx.mirar();
        if (!f) return;
        if (*f == Ficha::cierra) {
            lx.consumir();
            return;
        }
        if (*f == Ficha::abre) {
            lx.consumir();
            continue;
        }
        std::string clave = lx.tomar_texto();
        lx.consumir();
        auto v = lx.mirar();
        if (!v) return;
        if (*v == Ficha::texto) {
            Vdf hoja;
            hoja.objeto = false;
            hoja.texto = lx.tomar_texto();
            lx.consumir();
            destino.hijos.push_back({std::move(clave), std::move(hoja)});
        } else if (*v == Ficha::abre && profundidad < kProfundidadVdf) {
            lx.consumir();
            VdfHijo h{std::move(clave), Vdf{}};
            leer_vdf_objeto(lx, h.valor, profundidad + 1);
            destino.hijos.push_back(std::move(h));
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
