/*
 * Finishes search records by marking them against an index of owned and given-away games, merging
 * two records of one game and sorting by lowest price. Names are matched through clave_nombre
 * keys, computed once per index entry and once per record. The functions keep no state between
 * calls. Merge before marking: fusionar_juego does not carry the marks over, and the giveaway mark
 * depends on which stores the record has prices for.
 */
#include "shopvyr/propios.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "biblioteca/biblioteca.hpp"
#include "shopvyr/lootvyr.hpp"

namespace shopvyr {

IndicePropios indice_propios(const std::vector<biblioteca::Juego>& juegos, const std::vector<lootvyr::Oferta>& ofertas) {
    IndicePropios r;
    r.biblioteca.reserve(juegos.size());
    for (const auto& j : juegos) r.biblioteca.push_back({biblioteca::nombre_tienda(j.tienda), j.id_tienda, clave_nombre(j.nombre)});
    r.regalos.reserve(ofertas.size());
    for (const auto& o : ofertas) r.regalos.push_back({lootvyr::nombre_tienda(o.tienda), clave_nombre(o.nombre)});
    return r;
}

IndicePropios indice_propios(biblioteca::Biblioteca& b) {
    std::vector<lootvyr::Oferta> ofertas;
    // Without a giveaway folder the list stays empty: library marks still work and no record is
    // marked as a giveaway.
    if (auto gratis = lootvyr::carpeta_gratis()) ofertas = lootvyr::leer_lista_vigente(*gratis);
    return indice_propios(biblioteca::juegos_biblioteca(b), ofertas);
}

bool coincide_propio(std::string_view clave, const std::optional<std::string>& id_steam, const JuegoPropio& j) {
    // An empty key matches nothing by name; otherwise all names that reduce to an empty key would
    // count as the same game. The Steam id below still matches a game whose name differs.
    if (!clave.empty() && clave == j.clave) return true;
    return j.tienda == "steam" && id_steam && *id_steam == j.id_tienda;
}

void marcar_propios(std::vector<JuegoTienda>& juegos, const IndicePropios& indice) {
    for (auto& g : juegos) {
        const auto clave = clave_nombre(g.nombre);
        const auto id_steam = g.appid ? std::optional<std::string>(std::to_string(*g.appid)) : std::nullopt;
        std::vector<std::string> tienes;
        for (const auto& j : indice.biblioteca)
            if (coincide_propio(clave, id_steam, j)) tienes.push_back(j.tienda);
        // unique removes only neighbouring repeats, so the sort must come first: steam, gog, steam
        // becomes gog, steam.
        std::sort(tienes.begin(), tienes.end());
        tienes.erase(std::unique(tienes.begin(), tienes.end()), tienes.end());
        g.tienes = std::move(tienes);

        g.gratis_lootvyr.reset();
        for (const auto& r : indice.regalos) {
            if (r.clave != clave) continue;
            // A giveaway counts only if the record has a price entry for that same store. The
            // first one that fits is kept.
            const bool en_sus_tiendas =
                std::any_of(g.precios.begin(), g.precios.end(), [&](const PrecioTienda& p) { return p.tienda == r.tienda; });
            if (en_sus_tiendas) {
                g.gratis_lootvyr = r.tienda;
                break;
            }
        }
    }
}

// When both records have a price for the same store, `a`'s stays. `b` is left partly moved from
// and should not be used afterwards.
void fusionar_juego(JuegoTienda& a, JuegoTienda&& b) {
    for (auto& p : b.precios) {
        const bool ya = std::any_of(a.precios.begin(), a.precios.end(), [&](const PrecioTienda& q) { return q.tienda == p.tienda; });
        if (!ya) a.precios.push_back(std::move(p));
    }
    if (!a.appid) a.appid = b.appid;
    // The opinion members are one block: taken together, or not at all.
    if (!a.opinion && b.opinion) {
        a.opinion = std::move(b.opinion);
        a.opinion_pct = b.opinion_pct;
        a.opinion_nota = b.opinion_nota;
        a.opiniones = b.opiniones;
    }
    if (!a.nota_gog) a.nota_gog = b.nota_gog;
    if (!a.idioma) a.idioma = b.idioma;
    if (a.descripcion.empty()) a.descripcion = std::move(b.descripcion);
    a.deseado_steam = a.deseado_steam || b.deseado_steam;
}

std::int64_t menor_precio(const JuegoTienda& g, std::string_view divisa) {
    // Starting at the maximum puts records without a usable price last in an ascending sort.
    auto menor = std::numeric_limits<std::int64_t>::max();
    for (const auto& p : g.precios)
        if (p.divisa == divisa && p.centimos) menor = std::min(menor, *p.centimos);
    return menor;
}

void ordenar_por_precio(std::vector<JuegoTienda>& juegos, std::string_view divisa) {
    // Each key once, not once per comparison.
    std::vector<std::pair<std::int64_t, std::size_t>> claves;
    claves.reserve(juegos.size());
    for (std::size_t i = 0; i < juegos.size(); ++i) claves.emplace_back(menor_precio(juegos[i], divisa), i);
    // Compares prices only, leaving ties in their original order. Prices 500, none and 300 give
    // the index order 2, 0, 1.
    std::stable_sort(claves.begin(), claves.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<JuegoTienda> ordenados;
    ordenados.reserve(juegos.size());
    // Each index occurs exactly once, so no record is moved from twice.
    for (const auto& [precio, i] : claves) ordenados.push_back(std::move(juegos[i]));
    juegos = std::move(ordenados);
}

}  // namespace shopvyr
