// The Microsoft Store, through the Xbox web store's browse and search interface: it pages with
// continuation tokens, knows few filters and answers many items that do not fit them, so a page
// is filtered again here and may take several token pages to fill.
#include <array>
#include <chrono>

#include <fmt/core.h>

#include "nucleo/base64.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/regiones.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

namespace {

// Games that must have passed se_queda before the loop stops asking. A page may hold more, because
// a token page is taken whole, or fewer once repeated names are gone.
constexpr std::size_t kBastantes = 10;
// Bounds the requests for one page, so a filter that refuses nearly everything cannot keep the
// loop going; at 15 s each that is 90 s at worst.
constexpr int kPeticiones = 6;

// A tag without a counterpart gives nothing, and the search then answers an empty page instead of
// one that ignores the genre.
std::optional<std::string_view> genero_xbox(std::uint32_t tag) {
    switch (tag) {
        case 19:
        case 21: return "Action & adventure";
        case 122: return "Role playing";
        case 9: return "Strategy";
        case 599: return "Simulation";
        case 1774: return "Shooter";
        case 701: return "Sports";
        case 699: return "Racing & flying";
        case 1625: return "Platformer";
        case 1664: return "Puzzle & trivia";
        default: return std::nullopt;
    }
}

// An address that is not https counts as missing, so the caller moves on to its next choice of
// image.
std::optional<std::string> https(const Json& producto, std::string_view imagen) {
    auto url = texto_json(producto, {"images", imagen, "url"});
    if (url && url->starts_with("https://")) return url;
    return std::nullopt;
}

std::optional<double> numero(const Json& objeto, const char* clave) {
    const auto* v = valor_json(objeto, {clave});
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// What the store cannot filter by, filtered here.
bool se_queda(const JuegoTienda& g, const Filtros& f, std::int64_t ahora) {
    // Only the first price is looked at; juego_microsoft adds exactly one for each game.
    const PrecioTienda* p = g.precios.empty() ? nullptr : &g.precios.front();
    if (!f.precio.empty()) {
        std::optional<std::int64_t> tope;
        // The filter counts whole units and the game cents, so "10" becomes a cap of 1000. A text
        // that is no number sets no cap and lets the game through.
        if (f.precio == "gratis") tope = 0;
        else if (auto n = leer_entero<std::int64_t>(f.precio, Signo::ambos)) tope = redondeo_saturado(static_cast<double>(*n) * 100.0);
        // A game whose price is unknown does not pass a cap, not even as a free one.
        if (tope && !(p && p->centimos && *p->centimos <= *tope)) return false;
    }
    if (f.oferta && f.precio != "gratis" && !(p && p->descuento >= 1)) return false;
    // Games still to come, and those without a date, are left out of the newest first.
    if (f.orden == "novedades" && !(g.fecha && *g.fecha <= ahora)) return false;
    return true;
}

// One game per name: a later one with a price text stands in for an earlier one without.
void sin_repetidos(std::vector<JuegoTienda>& juegos) {
    std::vector<JuegoTienda> quedan;
    // Grows in step with quedan, so a position found here is also the position of the kept game
    // there. From A without price, B, and A with price comes the priced A followed by B.
    std::vector<std::string> claves;
    auto con_precio = [](const JuegoTienda& g) { return !g.precios.empty() && g.precios.front().precio.has_value(); };
    for (auto& g : juegos) {
        auto clave = clave_nombre(g.nombre);
        auto it = std::find(claves.begin(), claves.end(), clave);
        if (it == claves.end()) {
            claves.push_back(std::move(clave));
            quedan.push_back(std::move(g));
            continue;
        }
        auto& guardado = quedan[static_cast<std::size_t>(it - claves.begin())];
        if (!con_precio(guardado) && con_precio(g)) guardado = std::move(g);
    }
    juegos = std::move(quedan);
}

}  // namespace

// The shape the store expects for one filter: for "Genre" and "Strategy" it is
// {"Id":"Genre","Choices":[{"Id":"Strategy"}]}.
Json filtro_microsoft(std::string_view id, std::span<const std::string> opciones) {
    Json elecciones = Json::array();
    for (const auto& o : opciones) elecciones.push_back(Json{{"Id", o}});
    Json f = Json::object();
    f["Id"] = std::string(id);
    f["Choices"] = std::move(elecciones);
    return f;
}

// A cap of 20 gives "0", "0.01To5", "5To10" and "10To20". A cap between two edges would lose its
// upper part (15 would stop at 10), so the caller asks only with 5, 10, 20 or 40.
std::vector<std::string> bandas_precio(std::uint32_t tope) {
    constexpr std::array<std::pair<std::uint32_t, const char*>, 4> kBandas = {
        {{5, "0.01To5"}, {10, "5To10"}, {20, "10To20"}, {40, "20To40"}}};
    std::vector<std::string> bandas = {"0"};
    for (const auto& [limite, banda] : kBandas)
        if (limite <= tope) bandas.emplace_back(banda);
    return bandas;
}

std::optional<Json> filtros_microsoft(const Filtros& f, std::string_view pais) {
    Json filtros = Json::object();
    auto poner = [&](const char* id, std::vector<std::string> opciones) { filtros[id] = filtro_microsoft(id, opciones); };
    poner("PlayWith", {"PC"});
    if (f.genero) {
        auto genero = genero_xbox(*f.genero);
        if (!genero) return std::nullopt;
        poner("Genre", {std::string(*genero)});
    }
    // There is one Price filter, and the offer takes it. A price cap set at the same time is then
    // applied by se_queda alone.
    if (f.oferta) {
        poner("Price", {"OnSale"});
    } else if (f.precio == "gratis") {
        poner("Price", {"0"});
    } else if (auto tope = tope_precio(f.precio)) {
        // Bands are sent only for these two currencies and for caps that are a band's edge. Other
        // caps leave the request unfiltered by price, and se_queda checks each game.
        const auto divisa = moneda_de_pais(pais);
        if ((divisa == "EUR" || divisa == "USD") && (*tope == 5 || *tope == 10 || *tope == 20 || *tope == 40))
            poner("Price", bandas_precio(*tope));
    }
    if (f.orden == "precio") poner("orderby", {"Price asc"});
    else if (f.orden == "novedades") poner("orderby", {"ReleaseDate desc"});
    return filtros;
}

// Names a search in the token table, for example "ES|halo|Some(9)|10|false|precio"; the caller
// adds the page. A new filter has to enter here too, or one search would go on from the token of
// another.
std::string clave_microsoft(const Filtros& f, std::string_view pais) {
    return fmt::format("{}|{}|{}|{}|{}|{}", pais, nucleo::texto::recortar(f.texto),
                       f.genero ? fmt::format("Some({})", *f.genero) : std::string("None"), f.precio,
                       f.oferta ? "true" : "false", f.orden);
}

Json cuerpo_microsoft(const Json& filtros, const std::optional<std::string>& token, std::string_view texto) {
    Json c = Json::object();
    // The filters travel as the base64 text of their JSON, not as a nested object.
    c["Filters"] = nucleo::codificar_base64(nucleo::json::escribir(filtros));
    c["ReturnFilters"] = false;
    c["ChannelKeyToBeUsedInResponse"] = "VORNELLE";
    c["ChannelId"] = "";
    if (token) c["EncodedCT"] = *token;
    if (!texto.empty()) c["Query"] = std::string(texto);
    return c;
}

std::optional<JuegoTienda> juego_microsoft(const Json& producto) {
    const auto ruta = texto_json(producto, {"productId"});
    const auto titulo = texto_json(producto, {"title"});
    // Without a usable product id there is no route to the game's page, and without a title no
    // name to compare, so the item is dropped rather than half filled.
    if (!ruta || !ruta_valida(*ruta) || !titulo || titulo->empty()) return std::nullopt;
    auto g = juego_nuevo("xbox", *titulo);
    if (auto portada = https(producto, "poster"); portada) g.portada = *portada + "?w=400";
    else if (auto caja = https(producto, "boxArt")) g.portada = *caja + "?w=400";
    g.fondo = https(producto, "superHeroArt");
    if (!g.fondo) g.fondo = https(producto, "boxArt");

    PrecioTienda p;
    p.tienda = "xbox";
    p.ruta = *ruta;
    const auto* compra = valor_json(producto, {"specificPrices", "purchaseable"});
    // Only the first purchaseable price counts. A game without any keeps an empty price and is
    // still listed unless a price or offer filter is set.
    if (compra && compra->is_array() && !compra->empty() && (*compra)[0].is_object()) {
        const auto& precio = (*compra)[0];
        p.divisa = texto_json(precio, {"currency"}).value_or("");
        const auto lista = numero(precio, "listPrice");
        if (auto pct = numero(precio, "discountPercentage")) p.descuento = redondeo_saturado(*pct);
        const auto antes = numero(precio, "msrp");
        if (lista) {
            p.precio = texto_precio(*lista, p.divisa);
            p.gratis = *lista == 0;
            // Rounded, not cut: 19.99 * 100.0 comes out a little under 1999 in binary, and a plain
            // cast would give 1998.
            p.centimos = redondeo_saturado(*lista * 100.0);
        }
        // The msrp is kept only beside a discount of at least 1 percent; otherwise a game at its
        // normal price would show an earlier one.
        if (antes && p.descuento >= 1) p.precio_antes = texto_precio(*antes, p.divisa);
    }
    g.precios.push_back(std::move(p));

    if (auto fecha = texto_json(producto, {"releaseDate"})) g.fecha = fecha_de_texto(*fecha);
    if (const auto* categorias = valor_json(producto, {"categories"}); categorias && categorias->is_array())
        for (const auto& c : *categorias) {
            // Three genres at most; entries that are not text are skipped and do not count.
            if (g.generos.size() == 3) break;
            if (c.is_string()) g.generos.push_back(c.get<std::string>());
        }
    g.descripcion = texto_json(producto, {"shortDescription"}).value_or(texto_json(producto, {"description"}).value_or(""));
    if (auto autor = texto_json(producto, {"developerName"})) g.desarrolladores.push_back(std::move(*autor));
    else if (auto editor = texto_json(producto, {"publisherName"})) g.desarrolladores.push_back(std::move(*editor));
    return g;
}

Resultado<RespuestaMicrosoft> leer_microsoft(std::string_view cuerpo) {
    auto j = leer_respuesta("Microsoft Store", cuerpo);
    if (!j) return j.error();
    const auto* canales = valor_json(*j, {"channels"});
    // The emptiness test must come before begin() is read below. The first channel is taken
    // whatever its key.
    if (!canales || !canales->is_object() || canales->empty()) return fallo(error_tienda("Microsoft Store"));
    const auto& canal = canales->begin().value();
    RespuestaMicrosoft r;
    if (auto total = entero_json(canal, {"totalItems"}); total && *total > 0) r.total = static_cast<std::uint64_t>(*total);
    const auto* productos = valor_json(*j, {"productSummaries"});
    // A missing or null list is a page without games; only a value of another type makes the
    // answer unreadable.
    if (productos && !productos->is_null() && !productos->is_array()) return respuesta_ilegible("Microsoft Store", "productSummaries no es una lista");
    if (productos && productos->is_array())
        for (const auto& p : *productos)
            if (auto g = juego_microsoft(p)) r.juegos.push_back(std::move(*g));
    // An empty token means the same as none: there is no further page.
    if (auto token = texto_json(canal, {"encodedCT"}); token && !token->empty()) r.siguiente = std::move(token);
    return r;
}

Resultado<PaginaTienda> buscar_microsoft(Estado& e, const Filtros& f, std::uint32_t pagina) {
    // The next page's entry is counted from this index: the last one has none.
    if (pagina == UINT32_MAX) return fallo(error_pagina());
    const auto pais = pais_steam(e);
    const auto ahora = nucleo::reloj::segundos_utc();
    const auto filtros = filtros_microsoft(f, pais);
    if (!filtros) return PaginaTienda{};
    const auto clave = clave_microsoft(f, pais);
    std::optional<std::string> token;
    if (pagina != 0) {
        // The token of a page is stored while the page before it is read, so pages have to be
        // asked in order. If it is no longer in the table the page comes back empty, without an
        // error.
        token = e.cursores.buscar(fmt::format("{}#{}", clave, pagina));
        if (!token) return PaginaTienda{};
    }
    const auto texto = texto_busqueda(f);
    const auto locale = locale_tienda();
    const auto idioma = locale.substr(0, locale.find('-'));
    const auto url = base_xbox() + "/xboxcomfd/" + (texto.empty() ? "browse" : "search/games");
    // Joins the language of the interface with the country of the store: locale "es-ES" and
    // country "MX" give "es-MX".
    const Consulta consulta = {{"locale", fmt::format("{}-{}", idioma.empty() ? "en" : idioma, pais)}};

    std::vector<JuegoTienda> juegos;
    std::uint64_t total = 0;
    std::optional<std::string> seguir;
    for (int hechas = 0;;) {
        auto p = peticion(url, consulta, std::chrono::seconds{15});
        p.metodo = "POST";
        p.cabeceras = {{"User-Agent", agente_propio(e)},
                       {"x-ms-api-version", "1.1"},
                       {"ms-cv", "vornelleKestrun.0"},
                       {"Content-Type", "application/json"}};
        p.cuerpo = nucleo::json::escribir(cuerpo_microsoft(*filtros, token, texto));
        auto r = pedir(p);
        Resultado<RespuestaMicrosoft> leida = r ? leer_microsoft(r->cuerpo) : Resultado<RespuestaMicrosoft>(fallo(error_tienda("Microsoft Store")));
        if (!r) nucleo::diag("shopvyr", "búsqueda de Microsoft Store: {}", r.mensaje());
        if (!leida) {
            // Only a failure of the first request is reported; later ones keep the games already
            // gathered.
            if (hechas == 0) return leida.error();
            // The failed request is where the next page goes on from.
            seguir = token;
            break;
        }
        ++hechas;
        for (auto& g : leida->juegos)
            if (se_queda(g, f, ahora)) juegos.push_back(std::move(g));
        total = leida->total;
        seguir = leida->siguiente;
        // seguir is set before the loop can end, so the next page starts right after the last
        // token page read and nothing between them is lost.
        if (!seguir || juegos.size() >= kBastantes || hechas == kPeticiones) break;
        token = seguir;
    }
    // Works on this page alone: a name may come again on a later one.
    sin_repetidos(juegos);
    const std::uint64_t siguiente = static_cast<std::uint64_t>(pagina) + 1;
    if (seguir) {
        e.cursores.guardar(fmt::format("{}#{}", clave, siguiente), *seguir);
        // With more to come the total has to reach past this page, so page 0 reports at least 26
        // and page 1 at least 51.
        total = std::max(total, 25 * siguiente + 1);
    } else {
        // The store's total also counts games refused here, so the last page limits it to 20 per
        // page: on page 2 a stated 500 becomes 60.
        total = std::min(total, 20 * siguiente);
    }
    return PaginaTienda{std::move(juegos), total};
}

}  // namespace shopvyr
