/*
 * Checks the filters that arrive as JSON and writes the shared store records back out as JSON.
 * leer_filtros stops at the first member of a wrong type and returns its translated sentence. On
 * the way out, escribir_juegos converts a list of games, each game converts its offers through the
 * to_json of PrecioTienda, and empty optionals become null through o_nulo, so a record has the
 * same keys whatever the store knew.
 */
#include "shopvyr/registros.hpp"

#include <cmath>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/identidad.hpp"

namespace shopvyr {

using nucleo::Fallo;
using nucleo::Resultado;
using nucleo::fallo;

namespace {

template <class T>
Json o_nulo(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// `frase` is the sentence to translate, with its {clave} placeholder still in it; the member's
// name is filled in by traducir.
Fallo miembro_malo(std::string_view clave, std::string_view frase) {
    return fallo(idioma::traducir(frase, {{"clave", clave}}));
}

}  // namespace

// Null as a whole, and a missing or null member, leave the defaults of Filtros. The values of
// "precio" and "orden" are not checked here, only that they are texts; whoever builds a store's
// query must cope with unknown ones.
Resultado<Filtros> leer_filtros(const Json& j) {
    Filtros f;
    if (j.is_null()) return f;
    if (!j.is_object()) return fallo(idioma::traducir("Los filtros deben ser un objeto"));
    // An empty result means there is nothing to object to, not that a text was found.
    auto texto = [&](const char* clave, std::string& destino) -> std::optional<Fallo> {
        auto it = j.find(clave);
        if (it == j.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) return miembro_malo(clave, "El filtro «{clave}» debe ser un texto");
        destino = it->get<std::string>();
        return std::nullopt;
    };
    for (auto [clave, destino] : {std::pair{"texto", &f.texto}, {"precio", &f.precio}, {"orden", &f.orden}})
        if (auto e = texto(clave, *destino)) return *e;
    if (auto it = j.find("genero"); it != j.end() && !it->is_null()) {
        // The limit is tested on the 64-bit value, before the cast: 4294967296 would otherwise
        // narrow to 0 and pass for another genre.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > UINT32_MAX) return miembro_malo("genero", "El filtro «{clave}» debe ser un número");
        f.genero = static_cast<std::uint32_t>(it->get<std::uint64_t>());
    }
    if (auto it = j.find("oferta"); it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) return miembro_malo("oferta", "El filtro «{clave}» debe ser verdadero o falso");
        f.oferta = it->get<bool>();
    }
    return f;
}

void to_json(Json& j, const PrecioTienda& p) {
    j = Json::object();
    j["tienda"] = p.tienda;
    j["ruta"] = p.ruta;
    j["gratis"] = p.gratis;
    j["precio"] = o_nulo(p.precio);
    j["precio_antes"] = o_nulo(p.precio_antes);
    j["descuento"] = p.descuento;
    j["centimos"] = o_nulo(p.centimos);
    j["divisa"] = p.divisa;
}

// Null and both members false are different answers: the store says nothing, or it says the game
// has neither.
Json idioma_json(const std::optional<IdiomaJuego>& i) {
    if (!i) return nullptr;
    Json j = Json::object();
    j["texto"] = i->texto;
    j["voces"] = i->voces;
    return j;
}

void to_json(Json& j, const JuegoTienda& g) {
    j = Json::object();
    j["tienda"] = g.tienda;
    j["appid"] = o_nulo(g.appid);
    j["nombre"] = g.nombre;
    j["portada"] = o_nulo(g.portada);
    j["fondo"] = o_nulo(g.fondo);
    j["precios"] = g.precios;
    j["opinion"] = o_nulo(g.opinion);
    j["opinion_pct"] = o_nulo(g.opinion_pct);
    j["opinion_nota"] = g.opinion_nota;
    j["opiniones"] = g.opiniones;
    // JSON has no notation for NaN or infinity, so o_nulo alone is not enough here.
    j["nota_gog"] = g.nota_gog && std::isfinite(*g.nota_gog) ? Json(*g.nota_gog) : Json(nullptr);
    j["fecha"] = o_nulo(g.fecha);
    j["generos"] = g.generos;
    j["descripcion"] = g.descripcion;
    j["desarrolladores"] = g.desarrolladores;
    j["idioma"] = idioma_json(g.idioma);
    j["deseado_steam"] = g.deseado_steam;
    j["tienes"] = g.tienes;
    j["gratis_lootvyr"] = o_nulo(g.gratis_lootvyr);
}

JuegoTienda juego_nuevo(std::string_view tienda, std::string_view nombre) {
    JuegoTienda g;
    g.tienda = std::string(tienda);
    g.nombre = std::string(nombre);
    return g;
}

// Other members of an object are kept, an earlier "juegos" is replaced, and an empty list is
// written as an empty array. Anything that is not an object is discarded.
void escribir_juegos(Json& destino, const std::vector<JuegoTienda>& juegos) {
    if (!destino.is_object()) destino = Json::object();
    destino["juegos"] = juegos;
}

std::string clave_nombre(std::string_view nombre) { return nucleo::identidad::normalizar_nombre_simple(nombre); }

}  // namespace shopvyr
