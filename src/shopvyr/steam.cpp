// Steam: the store site's search answers a block of HTML and a total; the app ids in it are
// asked of the web API's item batch, which gives everything a record shows.
#include <chrono>
#include <unordered_map>

#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/generos.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/regiones.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

namespace {

// Time limit handed to the search request; the item batch is asked for through articulos_steam
// without it.
constexpr auto kTiempo = std::chrono::seconds{15};

// The keys are tried in order of preference, and an empty file name counts as missing. The first
// file found settles the result even if imagen_steam refuses it: the format is the same for all
// keys, so another file would fare no better.
std::optional<std::string> primer_archivo(const Json& articulo, std::initializer_list<std::string_view> claves) {
    const auto formato = texto_json(articulo, {"assets", "asset_url_format"}).value_or("");
    for (auto clave : claves)
        if (auto archivo = texto_json(articulo, {"assets", clave}); archivo && !archivo->empty())
            return imagen_steam(formato, *archivo);
    return std::nullopt;
}

// A game without a purchase option keeps a null price and null cents, which sets it apart from a
// free one with `gratis` true and 0 cents.
PrecioTienda precio_steam(const Json& articulo, std::uint64_t appid, std::string_view divisa) {
    PrecioTienda p;
    p.tienda = "steam";
    p.ruta = std::to_string(appid);
    const auto* libre = valor_json(articulo, {"is_free"});
    p.gratis = libre && libre->is_boolean() && libre->get<bool>();
    const auto* oferta = valor_json(articulo, {"best_purchase_option"});
    if (oferta && oferta->is_object()) {
        p.precio = texto_json(*oferta, {"formatted_final_price"});
        p.descuento = entero_json(*oferta, {"discount_pct"}).value_or(0);
        // With a discount of 0 the original price is left out, so a filled precio_antes implies a
        // discount.
        if (p.descuento >= 1) p.precio_antes = texto_json(*oferta, {"formatted_original_price"});
        p.centimos = entero_json(*oferta, {"final_price_in_cents"});
    }
    // Comes after the purchase option is read, so that a free game counts as 0 whatever cents the
    // option gave.
    if (p.gratis) p.centimos = 0;
    p.divisa = std::string(divisa);
    return p;
}

}  // namespace

// Pages count from 0: page 2 with 25 per page starts at 50. Filters that are not set add no
// parameter, and an unknown `orden` adds no sort_by, which leaves the order to the store.
Consulta consulta_steam(const Filtros& f, std::uint32_t pagina, std::uint32_t tamano, std::string_view idioma) {
    // Both factors fit 32 bits, so their product fits 64.
    const auto inicio = static_cast<std::uint64_t>(pagina) * tamano;
    Consulta c = {{"infinite", "1"},
                  {"category1", "998"},
                  {"start", std::to_string(inicio)},
                  {"count", std::to_string(tamano)},
                  {"l", std::string(idioma)}};
    if (auto texto = texto_busqueda(f); !texto.empty()) c.emplace_back("term", std::move(texto));
    if (f.genero) c.emplace_back("tags", std::to_string(*f.genero));
    // The word "gratis" is translated to Steam's own "free"; any other text is sent unchanged, but
    // only when tope_precio accepts it as an amount.
    if (f.precio == "gratis") c.emplace_back("maxprice", "free");
    else if (tope_precio(f.precio)) c.emplace_back("maxprice", f.precio);
    if (f.oferta) c.emplace_back("specials", "1");
    if (f.orden == "precio") c.emplace_back("sort_by", "Price_ASC");
    else if (f.orden == "novedades") c.emplace_back("sort_by", "Released_DESC");
    else if (f.orden == "opiniones") c.emplace_back("sort_by", "Reviews_DESC");
    return c;
}

// Collects the attribute values in page order, each id once: values "10", "20", "10" give 10, 20.
// juegos_steam keeps this order, so it is also the order of the results.
std::vector<std::uint64_t> ids_de_html(std::string_view html) {
    constexpr std::string_view kAtributo = "data-ds-appid=\"";
    std::vector<std::uint64_t> ids;
    for (auto i = html.find(kAtributo); i != std::string_view::npos; i = html.find(kAtributo, i)) {
        // Stepping past the attribute gives the start of the value and also moves the next find
        // forward; without it the loop would find the same place for ever.
        i += kAtributo.size();
        const auto fin = html.find('"', i);
        const auto valor = html.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        // A value leer_u64 cannot read is skipped and does not spoil the rest of the page.
        if (auto id = nucleo::texto::leer_u64(valor); id && std::find(ids.begin(), ids.end(), *id) == ids.end())
            ids.push_back(*id);
    }
    return ids;
}

// The exception is made on the currency, after the lookup: "SE" gives "SEK" and then "EUR".
std::string divisa_steam(std::string_view pais) {
    auto divisa = moneda_de_pais(pais);
    // Steam prices Sweden and Denmark in euros.
    if (divisa == "SEK" || divisa == "DKK") return "EUR";
    return divisa;
}

// A format "a/${FILENAME}?t=1" with the file "x.jpg" ends in "/store_item_assets/a/x.jpg?t=1".
std::optional<std::string> imagen_steam(std::string_view formato, std::string_view archivo) {
    // Without a format the file name has nowhere to go, and the host's folder is no image.
    if (archivo.empty() || formato.find("${FILENAME}") == std::string_view::npos) return std::nullopt;
    return base_activos_steam() + "/store_item_assets/" + nucleo::texto::reemplazar_todo(formato, "${FILENAME}", archivo);
}

// An article without a name or a non-negative app id gives no record. Other missing data only
// leaves its field null, empty or 0. Fields this function does not set, such as `idioma`,
// `deseado_steam` and `tienes`, keep the defaults from juego_nuevo.
std::optional<JuegoTienda> juego_steam(const Json& articulo, const std::map<std::uint32_t, std::string>& etiquetas,
                                       std::string_view divisa) {
    const auto appid = entero_json(articulo, {"appid"});
    const auto nombre = texto_json(articulo, {"name"});
    if (!appid || *appid < 0 || !nombre) return std::nullopt;
    auto g = juego_nuevo("steam", *nombre);
    g.appid = static_cast<std::uint64_t>(*appid);
    g.portada = primer_archivo(articulo, {"library_capsule", "main_capsule", "header"});
    g.fondo = primer_archivo(articulo, {"library_hero", "page_background", "header"});
    g.precios.push_back(precio_steam(articulo, *g.appid, divisa));
    if (const auto* r = valor_json(articulo, {"reviews", "summary_filtered"}); r && r->is_object()) {
        g.opinion = texto_json(*r, {"review_score_label"});
        g.opinion_pct = entero_json(*r, {"percent_positive"});
        g.opinion_nota = entero_json(*r, {"review_score"}).value_or(0);
        g.opiniones = entero_json(*r, {"review_count"}).value_or(0);
    }
    g.fecha = entero_json(articulo, {"release", "steam_release_date"});
    if (const auto* tags = valor_json(articulo, {"tagids"}); tags && tags->is_array()) {
        for (const auto& t : *tags) {
            // The limit counts names found, not tags read: if the first tag is not in `etiquetas`,
            // the next three known ones are still taken.
            if (g.generos.size() == 3) break;
            // The empty path reads the array element itself.
            auto id = entero_json(t, {});
            // Checked before the cast to 32 bits, where a larger id would wrap round to some other
            // tag.
            if (!id || *id < 0 || *id > UINT32_MAX) continue;
            if (auto it = etiquetas.find(static_cast<std::uint32_t>(*id)); it != etiquetas.end())
                g.generos.push_back(it->second);
        }
    }
    g.descripcion = texto_json(articulo, {"basic_info", "short_description"}).value_or("");
    if (const auto* devs = valor_json(articulo, {"basic_info", "developers"}); devs && devs->is_array())
        for (const auto& d : *devs)
            if (auto n = texto_json(d, {"name"})) g.desarrolladores.push_back(std::move(*n));
    return g;
}

// Answers in the order of `ids`, not in that of the batch. Ids without a usable article are left
// out, so the result can be shorter than the request; no ids means no request at all.
Resultado<std::vector<JuegoTienda>> juegos_steam(Estado& e, std::span<const std::uint64_t> ids) {
    if (ids.empty()) return std::vector<JuegoTienda>{};
    const auto etiquetas = etiquetas_steam(e);
    auto articulos = articulos_steam(e, ids, false);
    if (!articulos) return articulos.error();
    // The pointers lead into `articulos`, which must stay alive and unchanged until the loop below
    // is done.
    std::unordered_map<std::int64_t, const Json*> por_id;
    for (const auto& a : *articulos)
        if (auto id = entero_json(a, {"appid"})) por_id[*id] = &a;
    const auto divisa = divisa_steam(pais_conocido(e));
    std::vector<JuegoTienda> juegos;
    for (auto id : ids) {
        // The map is keyed by signed ids; a larger value would turn negative in the cast.
        if (id > static_cast<std::uint64_t>(INT64_MAX)) continue;
        auto it = por_id.find(static_cast<std::int64_t>(id));
        if (it == por_id.end()) continue;
        if (auto g = juego_steam(*it->second, etiquetas, divisa)) juegos.push_back(std::move(*g));
    }
    return juegos;
}

// Runs one search page: request, ids from the HTML, then the records through juegos_steam. `total`
// is the store's own count of matches, not the number of games returned, and stays 0 when it is
// missing or negative.
Resultado<PaginaTienda> buscar_steam(Estado& e, const Filtros& f, std::uint32_t pagina, std::uint32_t tamano) {
    auto r = pedir(peticion(base_tienda_steam() + "/search/results/", consulta_steam(f, pagina, tamano, idioma_steam()),
                            kTiempo));
    if (!r) {
        nucleo::diag("shopvyr", "búsqueda de Steam: {}", r.mensaje());
        anotar_intento_pais(e);
        return fallo(error_tienda("Steam"));
    }
    // Has to come before juegos_steam, which asks pais_conocido for the country that decides the
    // currency.
    pais_de_cookies(e, *r);
    auto j = leer_respuesta("Steam", r->cuerpo);
    if (!j) return j.error();
    PaginaTienda pagina_tienda;
    if (auto total = entero_json(*j, {"total_count"}); total && *total > 0)
        pagina_tienda.total = static_cast<std::uint64_t>(*total);
    // A missing or null block is an empty page and leads to no item request; a block of another
    // type is reported as an unreadable answer instead of passing for an empty page.
    if (auto it = j->find("results_html"); it != j->end() && !it->is_null() && !it->is_string())
        return respuesta_ilegible("Steam", "results_html no es un texto");
    const auto html = texto_json(*j, {"results_html"}).value_or("");
    const auto ids = ids_de_html(html);
    auto juegos = juegos_steam(e, ids);
    if (!juegos) return juegos.error();
    pagina_tienda.juegos = std::move(*juegos);
    return pagina_tienda;
}

}  // namespace shopvyr
