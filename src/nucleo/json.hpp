#pragma once
// The system's JSON semantics, shared by every file it reads and writes:
// - objects keep insertion order; `quitar_clave` gives a removed key's slot to the last key;
// - integers and floats are distinct (1 is not 1.0): a float never reads as an integer field;
// - a repeated key, a byte-order mark, trailing characters, a NUL byte anywhere or nesting
//   deeper than kProfundidadMaxima make a text damaged;
// - a record may arrive as an object or as an array of its fields in declaration order;
// - output has one fixed layout, compact or pretty with two spaces, floats in their shortest
//   round-trip form (always with a point or exponent), invalid UTF-8 replaced by U+FFFD.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

// The value type's own members are compiled once, in json.cpp, instead of in every file that
// uses a value: most files use one, and their machine code made up a tenth of each object file.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;

// Optional fields write null when empty (reading goes through json::leer_estricto).
namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
    template <class J>
    static void to_json(J& j, const std::optional<T>& o) {
        if (o) j = *o;
        else j = nullptr;
    }
    template <class J>
    static void from_json(const J& j, std::optional<T>& o) {
        if (j.is_null()) o.reset();
        else o = j.template get<T>();
    }
};
}  // namespace nlohmann

namespace nucleo::json {

// A value that does not fit the record it is read into. Caught at the edge of each module. Its
// text starts with one of the usual pieces: "invalid type", "invalid value", "invalid length" or
// "missing field".
struct ErrorJson : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value as a reader's message names it: "integer `3`", "string \"a\"", "sequence", "map"...
std::string describir_valor(const Json& v);

// The deepest nesting of arrays and objects a text may have. Writing, copying and comparing a
// value recurse once per level, so a cap at the parser keeps any outside text (a data file, a
// page's message, a server's answer) from exhausting a thread's stack further on. Nothing this
// system writes comes close; 256 leaves room for any hand-made file.
inline constexpr int kProfundidadMaxima = 256;

// Parses a whole text; the error is the parser's description of the fault.
Resultado<Json> analizar(std::string_view texto);

// A list a file may not hold past a bound: the arrays at `ruta` keep their first `maximo` values.
// `ruta` names the keys from the top value down, joined by "/", with "*" for any element of an
// array: "" is the top value, "*/curva" the "curva" of each of its elements.
struct TopeLista {
    std::string_view ruta;
    std::size_t maximo;
};
// As above, with those lists bounded: what goes past a bound is checked as JSON but never built,
// so a file far past what it should hold costs no more than the bound. `recortada` (when given)
// tells whether anything was left out.
Resultado<Json> analizar(std::string_view texto, std::span<const TopeLista> topes, bool* recortada = nullptr);

enum class Formato { compacto, bonito };
std::string escribir(const Json& valor, Formato formato = Formato::compacto);

// Removes a key; the object's last key takes its place.
bool quitar_clave(Json& objeto, std::string_view clave);

// Ordered objects find a key by searching every key before it (operator[], find, contains), so
// a loop that looks up or adds many keys takes the square of their number. These keep such loops
// linear; the object's order is untouched.

// Appends a key the caller knows is not in the object yet (the keys of a map, or keys already
// checked against an Indice), without searching the keys before it.
void anadir_nueva(Json& objeto, std::string clave, Json valor);

// A hash of an object's keys kept beside it. Valid while the object changes only through it
// (values found through it may be changed in place).
class Indice {
public:
    explicit Indice(Json& objeto);  // an object; anything else is made an empty object
    Json* buscar(const std::string& clave);
    // The value under the key; a missing key is appended at the end with a null value.
    Json& operator[](const std::string& clave);

private:
    Json* objeto_;
    std::unordered_map<std::string, std::size_t> posiciones_;
};

// A text that is the same for two values exactly when `equivalentes` holds for them: a key for
// hashing values under that equality.
std::string clave_equivalente(const Json& valor);

// Equality that keeps 1 and 1.0 apart, and objects' key order significant.
bool iguales(const Json& a, const Json& b);
// The same, except that objects are equal with the same members in any order: the test the
// merges use to tell whether anything changed.
bool equivalentes(const Json& a, const Json& b);

// ---- strict typed reading ---------------------------------------------------------------

template <class T>
void leer_estricto(const Json& j, T& destino);

namespace detalle {
[[noreturn]] void tipo_erroneo(const Json& j, const char* esperado);
[[noreturn]] void fuera_de_rango(const Json& j, std::int64_t minimo, std::uint64_t maximo);
// exigir_claves over a list the caller built (a table of fields).
void exigir_claves_de(const Json& j, std::span<const char* const> claves, std::size_t largo_minimo,
                      const char* registro);
template <class T> struct es_optional : std::false_type {};
template <class T> struct es_optional<std::optional<T>> : std::true_type {};
template <class T> struct es_vector : std::false_type {};
template <class T, class A> struct es_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct es_mapa : std::false_type {};
template <class T, class C, class A> struct es_mapa<std::map<std::string, T, C, A>> : std::true_type {};
}  // namespace detalle

template <class T>
void leer_estricto(const Json& j, T& destino) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) detalle::tipo_erroneo(j, "a boolean");
        destino = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) detalle::tipo_erroneo(j, "an integer");
        constexpr auto minimo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        constexpr auto maximo = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > maximo) detalle::fuera_de_rango(j, minimo, maximo);
            destino = static_cast<T>(v);
        } else {
            auto v = j.get<std::int64_t>();
            if (v < minimo || (v > 0 && static_cast<std::uint64_t>(v) > maximo)) detalle::fuera_de_rango(j, minimo, maximo);
            destino = static_cast<T>(v);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) detalle::tipo_erroneo(j, "a number");
        destino = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) detalle::tipo_erroneo(j, "a string");
        destino = j.get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<T, Json>) {
        destino = j;
    } else if constexpr (detalle::es_optional<T>::value) {
        if (j.is_null()) {
            destino.reset();
        } else {
            typename T::value_type v{};
            leer_estricto(j, v);
            destino = std::move(v);
        }
    } else if constexpr (detalle::es_vector<T>::value) {
        if (!j.is_array()) detalle::tipo_erroneo(j, "a sequence");
        T v;
        v.reserve(j.size());
        for (const auto& e : j) {
            typename T::value_type x{};
            leer_estricto(e, x);
            v.push_back(std::move(x));
        }
        destino = std::move(v);
    } else if constexpr (detalle::es_mapa<T>::value) {
        if (!j.is_object()) detalle::tipo_erroneo(j, "a map");
        T m;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type x{};
            leer_estricto(it.value(), x);
            m.emplace(it.key(), std::move(x));
        }
        destino = std::move(m);
    } else {
        // A record or enum with its own from_json (found by argument-dependent lookup).
        from_json(j, destino);
    }
}

// Reads a record's fields in declaration order, from an object (by key; unknown keys skipped,
// missing keys keep their defaults) or from an array (by position; a short array keeps the
// defaults of the trailing fields, a longer one is an error). Call fin() after the last field:
//     json::Lector{j}("bandeja", a.bandeja)("idioma", a.idioma).fin();
class Lector {
public:
    explicit Lector(const Json& j);
    template <class T>
    Lector& operator()(const char* clave, T& campo) {
        const Json* v = siguiente(clave);
        if (v) {
            try {
                leer_estricto(*v, campo);
            } catch (const ErrorJson& e) {
                throw ErrorJson(std::string(clave) + ": " + e.what());
            } catch (const nlohmann::json::exception& e) {
                throw ErrorJson(std::string(clave) + ": " + e.what());
            }
        }
        return *this;
    }
    void fin() const;
    // The next field's value, or null when it is missing: for readers that walk a table of fields.
    const Json* siguiente(const char* clave);

private:
    const Json& j_;
    std::size_t posicion_ = 0;
};

// For records whose fields must be given, checked before the Lector runs: each of `claves` in an
// object, and an array of at least `largo_minimo` values (all the fields when not given). Throws
// ErrorJson naming the first field missing ("missing field `x`"), or for a short array "invalid
// length" with what was expected (the record's name in it, when given).
void exigir_claves(const Json& j, std::initializer_list<const char*> claves, std::size_t largo_minimo,
                   const char* registro = nullptr);
inline void exigir_claves(const Json& j, std::initializer_list<const char*> claves) {
    exigir_claves(j, claves, claves.size());
}

// Turns a value into a record with the strict rules; the error describes the first fault.
template <class T>
Resultado<T> a_registro(const Json& j) {
    try {
        T r{};
        leer_estricto(j, r);
        return r;
    } catch (const std::exception& e) {
        return fallo(e.what());
    }
}

// Parses and reads a record in one step.
template <class T>
Resultado<T> registro_de_texto(std::string_view texto) {
    auto j = analizar(texto);
    if (!j) return j.error();
    return a_registro<T>(*j);
}

}  // namespace nucleo::json
