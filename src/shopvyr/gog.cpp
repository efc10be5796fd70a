// GOG: one GET to the catalogue's public product listing, which pages from 1 and prices in whole
// units of the currency it is asked for.
#include <charconv>
#include <cmath>
#include <chrono>

#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/generos.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/regiones.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

namespace {

// Reads an amount in whole units and gives it in hundredths: "19.99" is multiplied to about 1999
// and then rounded, because the binary product can fall just beside the whole number. "19.99 EUR"
// gives nothing, as the reading must end exactly at the end of the text.
std::optional<std::int64_t> centimos_de_texto(const std::string& texto) {
    // A point whatever the user's locale, and the whole text or nothing.
    double x = 0;
    auto [fin, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), x);
    if (ec != std::errc{} || fin != texto.data() + texto.size()) return std::nullopt;
    return redondeo_saturado(x * 100.0);
}

// Strips the marks from both ends before reading, so "-75%" gives 75 and a discount can be
// compared as a positive number. Text that is not a whole number counts as no discount.
std::int64_t descuento_de_texto(std::string_view t) {
    auto marca = [](char c) { return c == '-' || c == '%'; };
    while (!t.empty() && marca(t.front())) t.remove_prefix(1);
    while (!t.empty() && marca(t.back())) t.remove_suffix(1);
    return leer_entero<std::int64_t>(t, Signo::ambos).value_or(0);
}

}  // namespace

Resultado<Consulta> consulta_gog(const Filtros& f, std::uint32_t pagina, std::uint32_t tamano, std::string_view pais) {
    // The catalogue counts from 1: the last index has no page number.
    if (pagina == UINT32_MAX) return fallo(error_pagina());
    // pagina counts from 0, so index 0 asks for page 1. The addition cannot wrap, because the
    // largest index has already been refused.
    Consulta c = {{"limit", std::to_string(tamano)},
                  {"page", std::to_string(pagina + 1)},
                  {"productType", "in:game,pack"},
                  {"countryCode", std::string(pais)},
                  {"currencyCode", moneda_gog(pais)},
                  {"locale", locale_tienda()}};
    if (f.orden == "precio") c.emplace_back("order", "asc:price");
    else if (f.orden == "novedades") c.emplace_back("order", "desc:releaseDate");
    else if (f.orden == "opiniones") c.emplace_back("order", "desc:reviewsRating");
    else c.emplace_back("order", "desc:trending");
    if (auto texto = texto_busqueda(f); !texto.empty()) c.emplace_back("query", "like:" + texto);
    // A genre id that is not in the table adds no filter, and the search then runs over all
    // genres.
    if (f.genero)
        if (const auto* g = genero_de_steam(*f.genero)) {
            // The row holds parameter and value in one text: "tags=horror" becomes the parameter
            // "tags" with the value "in:horror".
            const auto igual = g->gog.find('=');
            if (igual != std::string_view::npos)
                c.emplace_back(std::string(g->gog.substr(0, igual)), "in:" + std::string(g->gog.substr(igual + 1)));
        }
    if (f.precio == "gratis") c.emplace_back("price", "between:0,0");
    else if (tope_precio(f.precio)) c.emplace_back("price", "between:0," + f.precio);
    if (f.oferta) c.emplace_back("discounted", "eq:true");
    return c;
}

// Gives nothing for a product without a valid slug or with no title, and leer_gog then leaves it
// out of the page. The other members are optional, so their absence does not cost the game its
// place.
std::optional<JuegoTienda> juego_gog(const Json& producto) {
    const auto ruta = texto_json(producto, {"slug"});
    const auto titulo = texto_json(producto, {"title"});
    if (!ruta || !ruta_valida(*ruta) || !titulo || titulo->empty()) return std::nullopt;
    auto g = juego_nuevo("gog", *titulo);
    g.portada = texto_json(producto, {"coverVertical"});
    g.fondo = texto_json(producto, {"galaxyBackgroundImage"});
    if (!g.fondo) g.fondo = texto_json(producto, {"coverHorizontal"});

    PrecioTienda p;
    p.tienda = "gog";
    p.ruta = *ruta;
    p.descuento = descuento_de_texto(texto_json(producto, {"price", "discount"}).value_or(""));
    if (auto importe = texto_json(producto, {"price", "finalMoney", "amount"})) p.centimos = centimos_de_texto(*importe);
    p.precio = texto_json(producto, {"price", "final"});
    // The earlier price is only filled in when there is a discount to set it against.
    if (p.descuento >= 1) p.precio_antes = texto_json(producto, {"price", "base"});
    p.divisa = texto_json(producto, {"price", "finalMoney", "currency"}).value_or("");
    // A missing or unreadable amount does not equal 0, so an unknown price is not taken for a free
    // game. The price text has to be present as well.
    p.gratis = p.centimos == 0 && p.precio.has_value();
    g.precios.push_back(std::move(p));

    // The rating arrives in tenths, so 47 becomes 4.7. Zero or less leaves the game without a
    // rating.
    if (auto nota = entero_json(producto, {"reviewsRating"}); nota && *nota > 0)
        g.nota_gog = static_cast<double>(*nota) / 10.0;
    if (auto fecha = texto_json(producto, {"releaseDate"})) g.fecha = fecha_de_texto(*fecha);
    if (const auto* generos = valor_json(producto, {"genres"}); generos && generos->is_array())
        for (const auto& genero : *generos) {
            // The limit counts the names kept, not the entries read, so entries without a name do
            // not use up one of the three places.
            if (g.generos.size() == 3) break;
            if (auto n = texto_json(genero, {"name"}); n && !n->empty()) g.generos.push_back(std::move(*n));
        }
    if (const auto* devs = valor_json(producto, {"developers"}); devs && devs->is_array())
        for (const auto& d : *devs)
            if (d.is_string()) g.desarrolladores.push_back(d.get<std::string>());
    // Without a language code the support is left untouched, which keeps "not known" apart from
    // "neither text nor voices". Once there is a code, a flag that is missing or not a boolean
    // counts as false.
    if (const auto* idioma = valor_json(producto, {"userPreferredLanguage"});
        idioma && !idiomas_steam().empty() && texto_json(*idioma, {"code"}).value_or("") != "") {
        auto bandera = [&](const char* clave) {
            const auto* v = valor_json(*idioma, {clave});
            return v && v->is_boolean() && v->get<bool>();
        };
        g.idioma = IdiomaJuego{bandera("inText"), bandera("inAudio")};
    }
    return g;
}

Resultado<PaginaTienda> leer_gog(std::string_view cuerpo) {
    auto j = leer_respuesta("GOG", cuerpo);
    if (!j) return j.error();
    PaginaTienda pagina;
    if (auto total = entero_json(*j, {"productCount"}); total && *total > 0) pagina.total = static_cast<std::uint64_t>(*total);
    const auto* productos = valor_json(*j, {"products"});
    // Products that are missing or null make an empty page. A value of another type means the
    // answer is not the expected one and fails the whole reading.
    if (productos && !productos->is_null() && !productos->is_array()) return respuesta_ilegible("GOG", "products no es una lista");
    if (productos && productos->is_array())
        for (const auto& p : *productos)
            if (auto g = juego_gog(p)) pagina.juegos.push_back(std::move(*g));
    return pagina;
}

// A page that consulta_gog refuses returns before any request is made. When the request fails, the
// detail goes to the diagnostics and the caller gets the store's general error.
Resultado<PaginaTienda> buscar_gog(Estado& e, const Filtros& f, std::uint32_t pagina, std::uint32_t tamano) {
    auto consulta = consulta_gog(f, pagina, tamano, pais_steam(e));
    if (!consulta) return consulta.error();
    auto r = pedir(peticion(base_catalogo_gog() + "/v1/catalog", *consulta, std::chrono::seconds{15}));
    if (!r) {
        nucleo::diag("shopvyr", "búsqueda de GOG: {}", r.mensaje());
        return fallo(error_tienda("GOG"));
    }
    return leer_gog(r->cuerpo);
}

}  // namespace shopvyr
