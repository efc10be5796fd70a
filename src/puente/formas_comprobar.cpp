/*
 * Walks a JSON value and a declared shape side by side and puts the differences into words, at two
 * depths. comprobar goes down into lists, records and maps and gathers the faults, while
 * rechazo_argumentos stops at the outer kind of each argument and returns the first rejection.
 * Both resolve a type's name through Declaraciones before they look at the value.
 * comprobar_respuesta and comprobar_evento find the shape by name in declaradas() and hand it to
 * comprobar with an empty path. An empty vector or nullopt means the value fits.
 */
#include "puente/formas_comprobar.hpp"

#include <fmt/core.h>

#include "puente/despachador.hpp"

namespace puente::formas {

namespace {

// Writes a shape back in the declaration language. A named type is given by its name and an object
// as plain "objeto", so the recursion never enters a record, and a list of Juego comes out as
// [Juego].
std::string describir(const Declaraciones& d, const Forma& f) {
    switch (f.clase) {
        case Clase::texto: return "texto";
        case Clase::logico: return "logico";
        case Clase::entero: return "entero";
        case Clase::real: return "real";
        case Clase::nulo: return "nulo";
        case Clase::json: return "json";
        case Clase::literal: return "\"" + f.valor + "\"";
        case Clase::lista: return "[" + describir(d, f.de[0]) + "]";
        case Clase::tupla: {
            std::string s;
            for (const auto& x : f.de) s += (s.empty() ? "" : ", ") + describir(d, x);
            return "[" + s + "]";
        }
        case Clase::objeto: return "objeto";
        case Clase::mapa: return "mapa<" + describir(d, f.de[0]) + ">";
        case Clase::nombre: return f.valor;
        case Clase::alternativas: {
            std::string s;
            for (const auto& x : f.de) s += (s.empty() ? "" : " | ") + describir(d, x);
            return s;
        }
    }
    return "?";
}

std::string unir(const std::string& ruta, const std::string& clave) { return ruta.empty() ? clave : ruta + "." + clave; }

// The bridge's description of the kind an argument needed, in the converters' own words.
std::string esperado(const Declaraciones& d, const Forma& f) {
    // Resolved first, so an argument declared as Juego is reported as "a map". An unknown name,
    // json and an alternation all end in "a value", since no single kind describes them.
    const Forma* r = d.resolver(f);
    switch (r ? r->clase : Clase::json) {
        case Clase::texto:
        case Clase::literal: return "a string";
        case Clase::logico: return "a boolean";
        case Clase::entero: return "an integer";
        case Clase::real: return "a number";
        case Clase::lista:
        case Clase::tupla: return "a sequence";
        case Clase::objeto:
        case Clase::mapa: return "a map";
        case Clase::nulo: return "null";
        default: return "a value";
    }
}

// The outer kind only (see rechazo_argumentos).
bool clase_encaja(const Declaraciones& d, const Forma& f, const Json& v) {
    const Forma* r = d.resolver(f);
    if (!r) return true;
    switch (r->clase) {
        case Clase::texto:
        case Clase::literal: return v.is_string();
        case Clase::logico: return v.is_boolean();
        // 3 passes and 3.0 does not: the stored type of the number counts, not its value. real
        // takes both.
        case Clase::entero: return v.is_number_integer();
        case Clase::real: return v.is_number();
        case Clase::nulo: return v.is_null();
        case Clase::lista:
        case Clase::tupla: return v.is_array();
        case Clase::objeto:
        case Clase::mapa: return v.is_object();
        case Clase::alternativas:
            for (const auto& x : r->de)
                if (clase_encaja(d, x, v)) return true;
            return false;
        default: return true;
    }
}

}  // namespace

std::vector<std::string> comprobar(const Declaraciones& d, const Forma& forma, const Json& v, const std::string& ruta) {
    const Forma* f = d.resolver(forma);
    if (!f) return {fmt::format("{}: unknown type {}", ruta, forma.valor)};
    // Only a message about the root itself says "(answer)". The calls below pass on `ruta` as it
    // came, so a bad first element of a root list is named "[0]".
    const std::string donde = ruta.empty() ? "(answer)" : ruta;
    // Describes `forma` as declared and not the resolved `f`, so a type's name survives into the
    // message. The value's text is cut to 80 bytes to keep a large record from filling the line.
    auto mal = [&] {
        return std::vector<std::string>{
            fmt::format("{}: expected {}, got {}", donde, describir(d, forma), nucleo::json::escribir(v).substr(0, 80))};
    };
    switch (f->clase) {
        case Clase::json: return {};
        case Clase::texto: return v.is_string() ? std::vector<std::string>{} : mal();
        case Clase::logico: return v.is_boolean() ? std::vector<std::string>{} : mal();
        case Clase::entero: return v.is_number_integer() ? std::vector<std::string>{} : mal();
        case Clase::real: return v.is_number() ? std::vector<std::string>{} : mal();
        case Clase::nulo: return v.is_null() ? std::vector<std::string>{} : mal();
        case Clase::literal:
            return v.is_string() && v.get_ref<const std::string&>() == f->valor ? std::vector<std::string>{} : mal();
        case Clase::lista: {
            if (!v.is_array()) return mal();
            std::vector<std::string> r;
            for (std::size_t i = 0; i < v.size(); ++i) {
                auto sub = comprobar(d, f->de[0], v[i], fmt::format("{}[{}]", ruta, i));
                r.insert(r.end(), sub.begin(), sub.end());
            }
            return r;
        }
        case Clase::tupla: {
            // The length must match exactly, because the loop indexes `de` by the value's
            // positions. A wrong length is one fault for the whole array, with no element looked
            // at.
            if (!v.is_array() || v.size() != f->de.size()) return mal();
            std::vector<std::string> r;
            for (std::size_t i = 0; i < v.size(); ++i) {
                auto sub = comprobar(d, f->de[i], v[i], fmt::format("{}[{}]", ruta, i));
                r.insert(r.end(), sub.begin(), sub.end());
            }
            return r;
        }
        case Clase::mapa: {
            if (!v.is_object()) return mal();
            std::vector<std::string> r;
            for (const auto& [k, x] : v.items()) {
                auto sub = comprobar(d, f->de[0], x, unir(ruta, k));
                r.insert(r.end(), sub.begin(), sub.end());
            }
            return r;
        }
        case Clase::objeto: {
            if (!v.is_object()) return mal();
            std::vector<std::string> r;
            // Runs over the declared fields, so extra keys go unnoticed. An optional field that is
            // present is still checked: null passes only if its shape takes null, unlike an
            // optional argument in rechazo_argumentos.
            for (const auto& c : f->campos) {
                auto it = v.find(c.clave);
                if (it == v.end()) {
                    if (!c.opcional) r.push_back(fmt::format("{}: missing", unir(ruta, c.clave)));
                    continue;
                }
                auto sub = comprobar(d, c.forma, *it, unir(ruta, c.clave));
                r.insert(r.end(), sub.begin(), sub.end());
            }
            return r;
        }
        case Clase::alternativas: {
            // Fits when one alternative fits; otherwise the alternative that came closest speaks.
            std::vector<std::string> mejor;
            // For {id: texto, nombre: texto} | nulo and the value {"id": 1, "nombre": "x"}, both
            // alternatives give one fault, but only the record shares the value's kind, so the
            // line about id is returned. The value 5 shares neither kind and gets mal() on the
            // whole alternation. On a tie the earlier alternative stays.
            for (const auto& x : f->de) {
                auto sub = comprobar(d, x, v, ruta);
                if (sub.empty()) return {};
                const Forma* rx = d.resolver(x);
                // Only a record of the right kind is worth naming its inner faults.
                bool misma_clase = rx &&
                                   (rx->clase == Clase::objeto || rx->clase == Clase::lista || rx->clase == Clase::tupla ||
                                    rx->clase == Clase::mapa) &&
                                   clase_encaja(d, *rx, v);
                if (misma_clase && (mejor.empty() || sub.size() < mejor.size())) mejor = std::move(sub);
            }
            return mejor.empty() ? mal() : mejor;
        }
        case Clase::nombre: break;
    }
    return {};
}

std::optional<std::string> rechazo_argumentos(const Declaraciones& d, const Firma& firma, const Json& argumentos) {
    for (const auto& a : firma.argumentos) {
        // Stays null when the key is absent and also when `argumentos` is no object. Such a call
        // passes if every argument is optional, and is otherwise refused for the first required
        // one in declaration order.
        const Json* v = nullptr;
        if (argumentos.is_object()) {
            auto it = argumentos.find(a.clave);
            if (it != argumentos.end()) v = &*it;
        }
        if (!v) {
            if (a.opcional) continue;
            return texto_argumento_invalido(a.clave, firma.nombre, texto_falta_clave(firma.nombre, a.clave));
        }
        // Has to come before the kind check, which would refuse null for an argument such as
        // servicio?: texto.
        if (a.opcional && v->is_null()) continue;
        if (!clase_encaja(d, a.forma, *v))
            return texto_argumento_invalido(a.clave, firma.nombre, describir_tipo_erroneo(*v, esperado(d, a.forma)));
    }
    return std::nullopt;
}

std::vector<std::string> comprobar_respuesta(std::string_view comando, const Json& respuesta) {
    const Declaraciones& d = declaradas();
    const Firma* f = d.comando(comando);
    if (!f) return {fmt::format("{} has no declaration", comando)};
    return comprobar(d, f->respuesta, respuesta);
}

std::vector<std::string> comprobar_evento(std::string_view evento, const Json& carga) {
    const Declaraciones& d = declaradas();
    const Evento* e = d.evento(evento);
    if (!e) return {fmt::format("event {} has no declaration", evento)};
    return comprobar(d, e->carga, carga);
}

// The first call parses, and threads that arrive meanwhile wait for the local static. If leer
// throws, the static stays unset and the next call tries again.
const Declaraciones& declaradas() {
    // Parsed once; the generator has already refused a text that does not parse.
    static const Declaraciones d = leer(texto_declarado());
    return d;
}

}  // namespace puente::formas
