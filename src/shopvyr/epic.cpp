// The Epic Games Store: one GraphQL query of its catalogue, with the filters as variables.
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/fechas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/generos.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/regiones.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

// Sends the page's filters to the GraphQL endpoint as one POST and turns the reply into
// JuegoTienda records. buscar_epic reads the country and the clock once and gives the same two
// values to cuerpo_epic, which fills the query's variables, and to leer_epic, so what is asked for
// and what is accepted agree. leer_epic hands each element to juego_epic, which drops offers that
// are not yet effective, barred in the country, or without a usable store key or title. The
// functions keep no state between searches, and an unreadable reply fails the whole search.
const std::string_view kConsultaEpic =
    "query searchStoreQuery($keywords:String,$count:Int,$start:Int,$country:String!,$locale:String,$sortBy:String,"
    "$sortDir:String,$onSale:Boolean,$freeGame:Boolean,$priceRange:String,$tag:String,$category:String,"
    "$releaseDate:String,$effectiveDate:String,$allowCountries:String){Catalog{searchStore(keywords:$keywords,"
    "count:$count,start:$start,country:$country,locale:$locale,sortBy:$sortBy,sortDir:$sortDir,onSale:$onSale,"
    "freeGame:$freeGame,priceRange:$priceRange,tag:$tag,category:$category,releaseDate:$releaseDate,"
    "effectiveDate:$effectiveDate,allowCountries:$allowCountries){paging{total} elements{title description "
    "releaseDate effectiveDate countriesBlacklist countriesWhitelist productSlug offerMappings{pageSlug pageType} "
    "catalogNs{mappings(pageType:\"productHome\"){pageSlug}} keyImages{type url} tags{name groupName} "
    "developerDisplayName price(country:$country){totalPrice{discountPrice originalPrice currencyCode "
    "currencyInfo{decimals} fmtPrice(locale:$locale){discountPrice originalPrice}}}}}}}";

namespace {

// A range with no start that ends at `ahora`, in UTC: 0 gives "[,1970-01-01T00:00:00.000Z]".
// gmtime_r fills a local tm, so searches on several threads do not share a buffer.
std::string ventana_fechas(std::int64_t ahora) {
    const auto t = static_cast<std::time_t>(ahora);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char texto[40];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return std::string("[,") + texto + "]";
}

// Folds only ASCII letters, whatever the C locale: "es" equals "ES". Codes of different length
// never match.
bool mismo_pais(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (baja(a[i]) != baja(b[i])) return false;
    }
    return true;
}

// Works on its own copy of the text. Position 10 is the character right after a ten-character
// date, so "2024-05-01 10:00:00Z" is parsed as "2024-05-01T10:00:00Z".
std::optional<std::int64_t> fecha_rfc3339(std::string texto) {
    // The store may separate date and time with "t" or a blank too.
    if (texto.size() > 10 && (texto[10] == 't' || texto[10] == ' ')) texto[10] = 'T';
    return nucleo::fechas::segundos_rfc3339(texto);
}

// An empty slug counts as a missing one, so that ruta_epic moves on to its next source.
std::optional<std::string> slug_no_vacio(const Json& objeto) {
    auto s = texto_json(objeto, {"pageSlug"});
    if (s && s->empty()) return std::nullopt;
    return s;
}

// Tries three sources in order: the first catalogue mapping, the offer's mappings, then
// productSlug. The catalogue mappings need no type check here because the query already asks for
// "productHome" ones only.
std::optional<std::string> ruta_epic(const Json& el) {
    if (const auto* m = valor_json(el, {"catalogNs", "mappings"}); m && m->is_array() && !m->empty())
        if (auto s = slug_no_vacio((*m)[0])) return s;
    if (const auto* ofertas = valor_json(el, {"offerMappings"}); ofertas && ofertas->is_array())
        for (const auto& o : *ofertas) {
            const auto* tipo = valor_json(o, {"pageType"});
            // A mapping with no pageType is accepted; one with another type, or a type that is not
            // text, is skipped. The first accepted mapping decides: if its slug is empty, the loop
            // ends and productSlug is used.
            if (tipo && !(tipo->is_string() && tipo->get_ref<const std::string&>() == "productHome")) continue;
            if (auto s = slug_no_vacio(o)) return s;
            break;
        }
    auto slug = texto_json(el, {"productSlug"});
    if (!slug || slug->empty()) return std::nullopt;
    while (slug->ends_with("/home")) slug->resize(slug->size() - 5);
    return slug;
}

// Saturates instead of overflowing, which would be undefined for signed values. The signs pick the
// end: a product that should be negative becomes INT64_MIN, otherwise INT64_MAX.
std::int64_t por_factor(std::int64_t v, std::int64_t factor) {
    std::int64_t r;
    if (__builtin_mul_overflow(v, factor, &r)) return (v < 0) != (factor < 0) ? INT64_MIN : INT64_MAX;
    return r;
}

// Without a totalPrice object the result still carries the store and its key, but no amounts.
PrecioTienda precio_epic(const Json& el, const std::string& ruta) {
    PrecioTienda p;
    p.tienda = "epic";
    p.ruta = ruta;
    const auto* total = valor_json(el, {"price", "totalPrice"});
    if (!total || !total->is_object()) return p;
    const auto d = entero_json(*total, {"discountPrice"});
    const auto o = entero_json(*total, {"originalPrice"});
    p.divisa = texto_json(*total, {"currencyCode"}).value_or("");
    std::int64_t factor = 1;
    // centimos is in hundredths, while the store counts in the currency's smallest unit. With 0
    // decimals 1500 becomes 150000, with 1 decimal 1500 becomes 15000; with 2 or more, or none
    // stated, the amount stays as it came.
    if (auto decimales = entero_json(*total, {"currencyInfo", "decimals"}); decimales && *decimales < 2)
        factor = *decimales <= 0 ? 100 : 10;
    if (d) p.centimos = por_factor(*d, factor);
    // Both amounts are needed, and `*o > 0` keeps the division below from dividing by zero. From
    // 5999 to 2999 gives 50.008, stored as 50.
    if (d && o && *o > 0 && *o > *d) {
        // In floating point: the difference of two 64-bit values may not fit 64 bits.
        const double pct = (static_cast<double>(*o) - static_cast<double>(*d)) * 100.0 / static_cast<double>(*o);
        p.descuento = static_cast<std::int64_t>(std::round(pct));
    }
    // A missing price is not a free one: an empty optional compares unequal to 0.
    p.gratis = d == 0;
    p.precio = texto_json(*total, {"fmtPrice", "discountPrice"});
    // Depends on the rounded discount: 1999 down to 1998 is 0.05 percent, rounds to 0, and gets no
    // earlier price.
    if (p.descuento > 0) p.precio_antes = texto_json(*total, {"fmtPrice", "originalPrice"});
    return p;
}

}  // namespace

// Pages count from 0: page 2 of size 40 starts at 80. Filters that are not set are left out of the
// variables, which the query allows for all but the country, its one required variable.
Json cuerpo_epic(const Filtros& f, std::uint32_t pagina, std::uint32_t tamano, std::string_view pais,
                 std::string_view locale, std::int64_t ahora) {
    const auto ventana = ventana_fechas(ahora);
    Json v = Json::object();
    v["count"] = tamano;
    // In 64 bits: a late page of a large size would wrap in 32.
    v["start"] = static_cast<std::uint64_t>(tamano) * pagina;
    v["country"] = std::string(pais);
    v["locale"] = std::string(locale);
    v["category"] = "games/edition/base";
    v["effectiveDate"] = ventana;
    v["allowCountries"] = std::string(pais);
    if (auto texto = texto_busqueda(f); !texto.empty()) v["keywords"] = texto;
    // A genre that genero_de_steam does not know adds no tag, so the search runs without that
    // filter.
    if (f.genero)
        if (const auto* g = genero_de_steam(*f.genero)) v["tag"] = std::string(g->epic);
    // Free games and a price ceiling exclude each other. A value that is neither "gratis" nor one
    // tope_precio turns into a ceiling adds no price variable.
    if (f.precio == "gratis") {
        v["freeGame"] = true;
    } else if (auto tope = tope_precio(f.precio)) {
        v["priceRange"] = fmt::format("[0, {}]", importe_tienda(*tope, moneda_de_pais(pais)));
    }
    if (f.oferta) v["onSale"] = true;
    if (f.orden == "precio") {
        v["sortBy"] = "currentPrice";
        v["sortDir"] = "ASC";
    } else if (f.orden == "novedades") {
        // Newest first would otherwise begin with titles whose release date is still to come; the
        // window ends at the present.
        v["releaseDate"] = ventana;
        v["sortBy"] = "releaseDate";
        v["sortDir"] = "DESC";
    } else {
        v["sortBy"] = "relevancy";
        v["sortDir"] = "DESC";
    }
    Json cuerpo = Json::object();
    cuerpo["query"] = std::string(kConsultaEpic);
    cuerpo["variables"] = std::move(v);
    return cuerpo;
}

// Tells a missing list from one that lacks the country. An empty list gives `fuera`, so a caller
// for whom empty means no restriction must test that first. Entries that are not text are skipped.
EnLista pais_en_lista(const Json& elemento, std::string_view miembro, std::string_view pais) {
    const auto* lista = valor_json(elemento, {miembro});
    if (!lista || !lista->is_array()) return EnLista::sin_lista;
    for (const auto& p : *lista)
        if (p.is_string() && mismo_pais(p.get_ref<const std::string&>(), pais)) return EnLista::dentro;
    return EnLista::fuera;
}

// The order of `tipos` is the order of preference, wherever the images stand in keyImages.
std::optional<std::string> imagen_epic(const Json& elemento, std::initializer_list<std::string_view> tipos) {
    const auto* imagenes = valor_json(elemento, {"keyImages"});
    if (!imagenes || !imagenes->is_array()) return std::nullopt;
    for (auto tipo : tipos) {
        for (const auto& img : *imagenes) {
            if (texto_json(img, {"type"}) != tipo) continue;
            auto url = texto_json(img, {"url"});
            // Leaves the inner loop only: an image without an address passes the turn to the next
            // type, not to another image of the same type.
            if (!url || url->empty()) break;
            // An address that is not https stops the search: a later type is not a fallback for it.
            if (url->size() > 7 && url->starts_with("https://")) return url;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Tags of other groups give nothing, so juego_epic can offer every tag and keep just the genres.
std::optional<std::string> genero_epic(const Json& etiqueta) {
    if (texto_json(etiqueta, {"groupName"}) != "genre") return std::nullopt;
    auto nombre = texto_json(etiqueta, {"name"});
    if (!nombre || nombre->empty()) return std::nullopt;
    return nombre;
}

// A missing or unreadable effectiveDate does not exclude the offer; only a date read and later
// than `ahora` does.
std::optional<JuegoTienda> juego_epic(const Json& el, std::string_view pais, std::int64_t ahora) {
    if (auto efectiva = texto_json(el, {"effectiveDate"}))
        if (auto t = fecha_rfc3339(*efectiva); t && *t > ahora) return std::nullopt;
    if (pais_en_lista(el, "countriesBlacklist", pais) == EnLista::dentro) return std::nullopt;
    // The emptiness test matters: pais_en_lista answers `fuera` for an empty list, and without it
    // an offer with an empty whitelist would be dropped in every country.
    if (const auto* blanca = valor_json(el, {"countriesWhitelist"}); blanca && blanca->is_array() && !blanca->empty() &&
                                                                     pais_en_lista(el, "countriesWhitelist", pais) == EnLista::fuera)
        return std::nullopt;
    auto ruta = ruta_epic(el);
    // The same check enlace_tienda makes for this store, so a game listed here has a key that
    // yields a link.
    if (!ruta || !ruta_valida(*ruta)) return std::nullopt;
    auto titulo = texto_json(el, {"title"});
    if (!titulo || titulo->empty()) return std::nullopt;
    auto g = juego_nuevo("epic", *titulo);
    g.portada = imagen_epic(el, {"OfferImageTall", "DieselStoreFrontTall", "Thumbnail"});
    g.fondo = imagen_epic(el, {"DieselStoreFrontWide", "OfferImageWide", "featuredMedia"});
    g.precios.push_back(precio_epic(el, *ruta));
    if (auto fecha = texto_json(el, {"releaseDate"})) g.fecha = fecha_de_texto(*fecha);
    if (const auto* tags = valor_json(el, {"tags"}); tags && tags->is_array())
        for (const auto& t : *tags) {
            // Counts genres kept, not tags seen, so tags of other groups do not use up the three
            // places.
            if (g.generos.size() == 3) break;
            if (auto n = genero_epic(t)) g.generos.push_back(std::move(*n));
        }
    g.descripcion = texto_json(el, {"description"}).value_or("");
    if (auto dev = texto_json(el, {"developerDisplayName"})) g.desarrolladores.push_back(std::move(*dev));
    return g;
}

// A missing searchStore is a failure. Missing or null elements give a page with no games, and any
// other type that is not a list is an error.
Resultado<PaginaTienda> leer_epic(std::string_view cuerpo, std::string_view pais, std::int64_t ahora) {
    auto j = leer_respuesta("Epic Games", cuerpo);
    if (!j) return j.error();
    const auto* busqueda = valor_json(*j, {"data", "Catalog", "searchStore"});
    if (!busqueda) return fallo(error_tienda("Epic Games"));
    PaginaTienda pagina;
    // The store's own count, not lowered for offers juego_epic drops, so it can exceed the games
    // returned. The sign is tested because a negative count would become a huge unsigned one.
    if (auto total = entero_json(*busqueda, {"paging", "total"}); total && *total > 0)
        pagina.total = static_cast<std::uint64_t>(*total);
    const auto* elementos = valor_json(*busqueda, {"elements"});
    if (elementos && !elementos->is_null() && !elementos->is_array()) return respuesta_ilegible("Epic Games", "elements no es una lista");
    if (elementos && elementos->is_array())
        for (const auto& el : *elementos)
            if (auto g = juego_epic(el, pais, ahora)) pagina.juegos.push_back(std::move(*g));
    return pagina;
}

Resultado<PaginaTienda> buscar_epic(Estado& e, const Filtros& f, std::uint32_t pagina, std::uint32_t tamano) {
    const auto pais = pais_steam(e);
    const auto ahora = nucleo::reloj::segundos_utc();
    auto p = peticion(base_epic() + "/graphql", {}, std::chrono::seconds{15});
    p.metodo = "POST";
    p.cabeceras.emplace_back("Content-Type", "application/json");
    p.cuerpo = nucleo::json::escribir(cuerpo_epic(f, pagina, tamano, pais, locale_tienda(), ahora));
    auto r = nucleo::http::enviar(p);
    // Must come before the general status test, which would give a 403 the common error text.
    if (r && r->estado == 403) return fallo(idioma::traducir("Epic no deja ver su tienda ahora"));
    if (!r || r->estado < 200 || r->estado > 299) {
        nucleo::diag("shopvyr", "búsqueda de Epic: {}", r ? fmt::format("estado {}", r->estado) : r.mensaje());
        return fallo(error_tienda("Epic Games"));
    }
    return leer_epic(r->cuerpo, pais, ahora);
}

}  // namespace shopvyr
