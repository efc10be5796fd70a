#pragma once
// A record's fields named once: a table of key, member and the few ways a field departs from the
// plain rule, read and written by one routine each. Reading follows Lector's rules (an object by
// key, unknown keys skipped, missing keys keep the member's value; an array by position, a longer
// array is an error) and its messages ("clave: what went wrong"), so a file damaged for one
// reader is damaged for the table too. Writing puts the fields in table order:
//
//     constexpr std::array kCamposAlertas{
//         campo<&Alertas::seguidores>("seguidores"),
//         campo<&Alertas::segundos>("segundos", entre(1, 60)),
//     };
//     void to_json(Json& j, const Alertas& a) { escribir_campos(j, a, kCamposAlertas); }
//     void from_json(const Json& j, Alertas& a) { leer_campos(j, a, kCamposAlertas); }
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "nucleo/json.hpp"

namespace nucleo::json {

// How a field departs from the plain rule (read when present, a bad value damages the record,
// always written). Marks combine with |.
enum Marca : unsigned {
    // A missing key, or an array too short to hold it, damages the record.
    requerido = 1u << 0,
    // A key older files hold: still read (and still counted in the array form), never written.
    // Given by campo_leido.
    solo_lectura = 1u << 1,
    // Written only when it differs from the default record's value, so files that never set it
    // keep their old bytes. Given by campo_si_no_es_defecto.
    si_no_es_defecto = 1u << 2,
    // A value of the wrong type or outside the bounds leaves the member as it was, instead of
    // damaging the record.
    conservar_si_erroneo = 1u << 3,
};

// Thrown by a field's own reading for a fault the record reports only once every other field
// has been read: a fault found later, in a field or in the array's length, is the one reported.
struct ErrorAlFinal : ErrorJson {
    using ErrorJson::ErrorJson;
};

// Inclusive bounds of a numeric field; a value outside them is a bad value.
struct Limites {
    double minimo = 0;
    double maximo = 0;
    bool activos = false;
};
constexpr Limites entre(double minimo, double maximo) { return {minimo, maximo, true}; }

template <class R>
struct Campo {
    const char* clave;
    unsigned marcas;
    Limites limites;
    // `valor` is null when the key is missing.
    void (*leer)(const Campo& campo, const Json* valor, R& registro);
    Json (*escribir)(const R& registro);
    bool (*como_defecto)(const R& registro, const R& defecto);
};

namespace detalle {

template <class M> struct partes_miembro;
template <class R, class T> struct partes_miembro<T R::*> {
    using registro = R;
    using tipo = T;
};
template <auto M> using registro_de = typename partes_miembro<decltype(M)>::registro;
template <auto M> using tipo_de = typename partes_miembro<decltype(M)>::tipo;

[[noreturn]] void fuera_de_limites(const Json& j, double minimo, double maximo);
[[noreturn]] void con_clave(const char* clave, const std::exception& e);
// The array length that holds every required field: one past the last of them.
std::size_t largo_requerido(std::span<const unsigned> marcas);

template <class T>
void comprobar_limites(const Json& j, const T& v, const Limites& l) {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        const double x = static_cast<double>(v);
        if (!(x >= l.minimo && x <= l.maximo)) fuera_de_limites(j, l.minimo, l.maximo);
    } else if constexpr (es_optional<T>::value) {
        if (v) comprobar_limites(j, *v, l);
    }
}

template <auto M, auto Lectura>
void leer_miembro(const Campo<registro_de<M>>& c, const Json* v, registro_de<M>& r) {
    using T = tipo_de<M>;
    if constexpr (!std::is_same_v<decltype(Lectura), std::nullptr_t>) {
        // The field's own reading: it is told of a missing key too.
        if (!(c.marcas & conservar_si_erroneo)) return Lectura(v, r.*M);
        T x = r.*M;
        try {
            Lectura(v, x);
            if (v && c.limites.activos) comprobar_limites(*v, x, c.limites);
        } catch (const ErrorJson&) {
            return;
        } catch (const nlohmann::json::exception&) {
            return;
        }
        r.*M = std::move(x);
    } else {
        if (!v) return;
        if (!(c.marcas & conservar_si_erroneo)) {
            leer_estricto(*v, r.*M);
            if (c.limites.activos) comprobar_limites(*v, r.*M, c.limites);
            return;
        }
        T x = r.*M;
        try {
            leer_estricto(*v, x);
            if (c.limites.activos) comprobar_limites(*v, x, c.limites);
        } catch (const ErrorJson&) {
            return;
        } catch (const nlohmann::json::exception&) {
            return;
        }
        r.*M = std::move(x);
    }
}

template <auto M, auto Escritura>
Json escribir_miembro(const registro_de<M>& r) {
    if constexpr (!std::is_same_v<decltype(Escritura), std::nullptr_t>) return Escritura(r.*M);
    else return Json(r.*M);
}

template <auto M>
bool miembro_como_defecto(const registro_de<M>& r, const registro_de<M>& defecto) {
    return r.*M == defecto.*M;
}

}  // namespace detalle

// A field of the table. `Escritura` (a function from the member to its JSON value) replaces the
// plain conversion where the file spells the value its own way; `Lectura` (a function given the
// value, or null for a missing key, and the member) replaces the strict reading.
template <auto M, auto Escritura = nullptr, auto Lectura = nullptr>
constexpr Campo<detalle::registro_de<M>> campo(const char* clave, unsigned marcas = 0, Limites limites = {}) {
    return {clave, marcas & ~unsigned{si_no_es_defecto}, limites, &detalle::leer_miembro<M, Lectura>,
            &detalle::escribir_miembro<M, Escritura>, nullptr};
}
template <auto M, auto Escritura = nullptr, auto Lectura = nullptr>
constexpr Campo<detalle::registro_de<M>> campo(const char* clave, Limites limites) {
    return campo<M, Escritura, Lectura>(clave, 0, limites);
}

// A field written only when it differs from the default record's (its member compared with ==).
template <auto M, auto Escritura = nullptr, auto Lectura = nullptr>
constexpr Campo<detalle::registro_de<M>> campo_si_no_es_defecto(const char* clave, unsigned marcas = 0,
                                                                Limites limites = {}) {
    return {clave, marcas | si_no_es_defecto, limites, &detalle::leer_miembro<M, Lectura>,
            &detalle::escribir_miembro<M, Escritura>, &detalle::miembro_como_defecto<M>};
}

// A field read but never written: a key older files hold, or a field of a record only ever read
// (a service's answer). Its member needs no JSON writing.
template <auto M, auto Lectura = nullptr>
constexpr Campo<detalle::registro_de<M>> campo_leido(const char* clave, unsigned marcas = 0, Limites limites = {}) {
    return {clave, marcas | solo_lectura, limites, &detalle::leer_miembro<M, Lectura>, nullptr, nullptr};
}

// A field of a record that is only ever written (an answer to the page, never read back): its
// member needs no JSON reading. A table of them is not for leer_campos.
template <auto M, auto Escritura = nullptr>
constexpr Campo<detalle::registro_de<M>> campo_escrito(const char* clave, unsigned marcas = 0) {
    return {clave, marcas & ~unsigned{si_no_es_defecto}, {}, nullptr, &detalle::escribir_miembro<M, Escritura>,
            nullptr};
}

// Reads a record from an object or an array of its fields. Keys marked `requerido` are checked
// before any field is read, as exigir_claves does (`registro` names the record in the message for
// a short array). Throws ErrorJson on the first fault.
template <class R, std::size_t N>
void leer_campos(const Json& j, R& r, const std::array<Campo<R>, N>& campos, const char* registro = nullptr) {
    std::vector<const char*> requeridas;
    std::array<unsigned, N> marcas{};
    for (std::size_t i = 0; i < N; ++i) {
        marcas[i] = campos[i].marcas;
        if (campos[i].marcas & requerido) requeridas.push_back(campos[i].clave);
    }
    if (!requeridas.empty()) detalle::exigir_claves_de(j, requeridas, detalle::largo_requerido(marcas), registro);
    Lector lector{j};
    std::optional<std::string> al_final;
    for (const auto& c : campos) {
        const Json* v = lector.siguiente(c.clave);
        if (!c.leer) continue;
        try {
            c.leer(c, v, r);
        } catch (const ErrorAlFinal& e) {
            if (!al_final) al_final = std::string(c.clave) + ": " + e.what();
        } catch (const ErrorJson& e) {
            detalle::con_clave(c.clave, e);
        } catch (const nlohmann::json::exception& e) {
            detalle::con_clave(c.clave, e);
        }
    }
    lector.fin();
    if (al_final) throw ErrorJson(*al_final);
}

// Writes a record as an object of its fields in table order.
template <class R, std::size_t N>
void escribir_campos(Json& j, const R& r, const std::array<Campo<R>, N>& campos) {
    j = Json::object();
    std::optional<R> defecto;
    for (const auto& c : campos) {
        if (c.marcas & solo_lectura) continue;
        if (c.como_defecto) {
            if (!defecto) defecto.emplace();
            if (c.como_defecto(r, *defecto)) continue;
        }
        j[c.clave] = c.escribir(r);
    }
}

}  // namespace nucleo::json
