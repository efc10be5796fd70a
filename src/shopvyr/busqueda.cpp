/*
 * Searches one store or all four and shapes the answer for the caller. For all, Steam runs on the
 * calling thread, then the other three run in parallel; their lists are interleaved, games with
 * the same name key are merged, and the result is sorted if the filters ask for it. A store that
 * fails is named in the answer, and the search as a whole fails when none gave a readable list.
 * Both ways end in terminar, which adds the currency, the price caps and the marks.
 */
#include "shopvyr/busqueda.hpp"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <stop_token>
#include <utility>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/propios.hpp"
#include "shopvyr/regiones.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

namespace {

// Page size asked of a store when all are searched. hay_mas must get the same figure, or the
// next-page flag would be wrong.
constexpr std::uint32_t kTamanoTodas = 20;

struct Tienda {
    std::string_view clave;
    std::string_view nombre;
    std::uint32_t tamano;  // the page size when searched alone; for the Microsoft Store it only sets `mas`
};
// The order is relied on: Steam stays first, buscar_tres takes entries 1 to 3, and failures take
// their names by the same index.
constexpr Tienda kTiendas[] = {{"steam", "Steam", 50}, {"gog", "GOG", 48}, {"epic", "Epic Games", 40}, {"xbox", "Microsoft Store", 25}};

std::uint64_t suma_saturada(std::uint64_t a, std::uint64_t b) {
    // Compares against the room left instead of adding first, since the unsigned sum would wrap
    // round.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool hay_mas(std::uint64_t total, std::uint32_t pagina, std::uint32_t tamano) {
    // Pages count from 0: with 50 results of 20 each, page 1 has more (50 > 40) and page 2 does
    // not (50 > 60 is false). The cast makes the product 64-bit.
    return total > (static_cast<std::uint64_t>(pagina) + 1) * tamano;
}

Resultado<PaginaTienda> buscar_una(Estado& e, std::string_view clave, const Filtros& f, std::uint32_t pagina, std::uint32_t tamano) {
    if (clave == "steam") return buscar_steam(e, f, pagina, tamano);
    if (clave == "gog") return buscar_gog(e, f, pagina, tamano);
    if (clave == "epic") return buscar_epic(e, f, pagina, tamano);
    // Any key not named above lands here, so callers pass keys from kTiendas.
    return buscar_microsoft(e, f, pagina);
}

// The three stores after Steam, each on a thread of its own, all joined before this returns. A
// thread that ends abnormally leaves its slot empty.
std::array<std::optional<Resultado<PaginaTienda>>, 3> buscar_tres(Estado& e, const Filtros& f, std::uint32_t pagina) {
    std::array<std::optional<Resultado<PaginaTienda>>, 3> r;
    {
        // The threads hold references to e, f and r, so this scope must end before r is returned.
        // Each writes to its own slot, which is why no lock is needed.
        std::array<nucleo::Hilo, 3> hilos;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto clave = kTiendas[i + 1].clave;
            hilos[i] = nucleo::Hilo(std::string("shopvyr_") + std::string(clave),
                                    [&e, &f, &r, pagina, clave, i](std::stop_token) {
                                        r[i].emplace(buscar_una(e, clave, f, pagina, kTamanoTodas));
                                    });
        }
        // A stop request reaches no search (they only end by their time-outs); it just joins.
        for (auto& h : hilos) h.parar();
    }
    return r;
}

// Currency, caps and marks: the same for one store and for all.
Busqueda terminar(Estado& e, Busqueda b, const Propios& propios) {
    // The currency comes first because the caps are looked up from it. propios() is called here,
    // once the stores have answered and the list is final.
    b.moneda = moneda_de_pais(pais_conocido(e));
    b.topes = topes_de_moneda(b.moneda);
    marcar_propios(b.juegos, propios());
    return b;
}

}  // namespace

Json busqueda_json(const Busqueda& b) {
    Json j = Json::object();
    escribir_juegos(j, b.juegos);
    j["total"] = b.total;
    j["mas"] = b.mas;
    j["fallos"] = b.fallos;
    j["ilegibles"] = b.ilegibles;
    j["moneda"] = b.moneda;
    j["topes"] = b.topes;
    return j;
}

std::array<std::uint32_t, 4> topes_de_moneda(std::string_view m) {
    struct Fila {
        std::initializer_list<std::string_view> monedas;
        std::array<std::uint32_t, 4> topes;
    };
    static const Fila kFilas[] = {
        {{"JPY"}, {500, 1000, 2000, 5000}},
        {{"KRW"}, {5000, 10000, 20000, 50000}},
        {{"BRL"}, {25, 50, 100, 200}},
        {{"RUB"}, {500, 1000, 2000, 4000}},
        {{"CNY", "HKD"}, {40, 80, 150, 300}},
        {{"MXN", "TRY", "ZAR"}, {100, 200, 400, 800}},
        {{"INR"}, {400, 800, 1500, 3000}},
        {{"CLP"}, {5000, 10000, 20000, 40000}},
        {{"COP"}, {20000, 40000, 80000, 150000}},
        {{"PLN", "MYR"}, {20, 40, 80, 160}},
        {{"NOK", "SEK", "DKK"}, {50, 100, 200, 400}},
        {{"UAH"}, {200, 400, 800, 1600}},
        {{"TWD", "THB"}, {150, 300, 600, 1200}},
        {{"IDR"}, {75000, 150000, 300000, 600000}},
        {{"PHP"}, {250, 500, 1000, 2000}},
    };
    for (const auto& f : kFilas)
        if (std::find(f.monedas.begin(), f.monedas.end(), m) != f.monedas.end()) return f.topes;
    // Currencies without a row, such as EUR or USD, get these.
    return {5, 10, 20, 40};
}

std::vector<JuegoTienda> mezclar_listas(std::vector<std::vector<JuegoTienda>> listas) {
    std::vector<JuegoTienda> r;
    // Holds indexes into r, not pointers, because r moves its elements as it grows.
    std::map<std::string, std::size_t> posicion;
    std::size_t largo = 0;
    for (const auto& l : listas) largo = std::max(largo, l.size());
    // Takes one game from each list per turn. Lists [A, B] and [C, A] give A, C, B: the second A
    // is merged into position 0, so a game keeps the place where it first appeared.
    for (std::size_t turno = 0; turno < largo; ++turno)
        for (auto& l : listas) {
            if (turno >= l.size()) continue;
            // The key is worked out before the game is moved from.
            auto clave = clave_nombre(l[turno].nombre);
            auto [it, nueva] = posicion.try_emplace(std::move(clave), r.size());
            if (nueva)
                r.push_back(std::move(l[turno]));
            else
                fusionar_juego(r[it->second], std::move(l[turno]));
        }
    return r;
}

void ordenar_novedades(std::vector<JuegoTienda>& juegos, std::int64_t ahora) {
    std::stable_sort(juegos.begin(), juegos.end(), [ahora](const JuegoTienda& a, const JuegoTienda& b) {
        // Games not yet out go last. With ahora at 100, the dates 80, none, 120 and 90 come out as
        // 90, 80, none, 120; a missing date counts as 0. Ties keep the order of the mix.
        const bool futura_a = a.fecha && *a.fecha > ahora, futura_b = b.fecha && *b.fecha > ahora;
        if (futura_a != futura_b) return futura_b;
        return a.fecha.value_or(0) > b.fecha.value_or(0);
    });
}

std::string divisa_mayoritaria(const std::vector<JuegoTienda>& juegos) {
    std::vector<std::pair<std::string, std::size_t>> cuentas;  // in the order first counted
    for (const auto& g : juegos)
        for (const auto& p : g.precios) {
            // Prices without an amount or a currency have no say.
            if (!p.centimos || p.divisa.empty()) continue;
            auto it = std::find_if(cuentas.begin(), cuentas.end(), [&](const auto& c) { return c.first == p.divisa; });
            if (it == cuentas.end())
                cuentas.emplace_back(p.divisa, 1);
            else
                ++it->second;
        }
    std::string mejor;
    std::size_t veces = 0;
    for (const auto& [divisa, n] : cuentas)
        if (n > veces) mejor = divisa, veces = n;
    return mejor;
}

Resultado<Busqueda> buscar_en_tiendas(Estado& e, std::string_view tienda, const Filtros& f, std::uint32_t pagina,
                                      const Propios& propios) {
    // A key that is in the table ends inside this loop; any other text means all the stores.
    for (const auto& t : kTiendas) {
        if (t.clave != tienda) continue;
        auto r = buscar_una(e, t.clave, f, pagina, t.tamano);
        if (!r) return r.error();
        Busqueda b;
        b.total = r->total;
        b.mas = hay_mas(r->total, pagina, t.tamano);
        b.juegos = std::move(r->juegos);
        return terminar(e, std::move(b), propios);
    }

    std::array<std::optional<Resultado<PaginaTienda>>, 4> resultados;
    resultados[0].emplace(buscar_steam(e, f, pagina, kTamanoTodas));
    auto otras = buscar_tres(e, f, pagina);
    for (std::size_t i = 0; i < 3; ++i) resultados[i + 1] = std::move(otras[i]);

    Busqueda b;
    std::vector<std::vector<JuegoTienda>> listas;
    for (std::size_t i = 0; i < 4; ++i) {
        auto& r = resultados[i];
        // An empty slot, left by a thread that ended abnormally, counts as a store that did not
        // answer.
        if (!r || !*r) {
            (r && es_ilegible(r->error()) ? b.ilegibles : b.fallos).emplace_back(kTiendas[i].nombre);
            continue;
        }
        // A game sold in two stores counts twice here, so the total can exceed the number of
        // merged games.
        b.total = suma_saturada(b.total, (*r)->total);
        if (hay_mas((*r)->total, pagina, kTamanoTodas)) b.mas = true;
        // A store that answered with no games still adds its empty list, so listas.empty() below
        // means that no store could be read, not that nothing was found.
        listas.push_back(std::move((*r)->juegos));
    }
    // The words say what happened: the stores did not answer, or answered what cannot be read.
    if (listas.empty() && b.ilegibles.empty())
        return fallo(idioma::traducir("No se ha podido hablar con las tiendas. Mira tu conexión e inténtalo otra vez."));
    if (listas.empty() && b.fallos.empty())
        return fallo(idioma::traducir("Las tiendas han respondido algo que no se entiende. Inténtalo más tarde."));
    if (listas.empty())
        return fallo(idioma::traducir("Ninguna tienda ha dado una respuesta que se pueda leer. Inténtalo más tarde."));

    // Merging comes before sorting, so each game is placed with its combined data. Only this page
    // is sorted, and any other order value keeps the interleaved one.
    b.juegos = mezclar_listas(std::move(listas));
    if (f.orden == "novedades")
        ordenar_novedades(b.juegos, nucleo::reloj::segundos_utc());
    else if (f.orden == "precio")
        ordenar_por_precio(b.juegos, divisa_mayoritaria(b.juegos));
    return terminar(e, std::move(b), propios);
}

Resultado<Busqueda> buscar_en_tiendas(Estado& e, std::string_view tienda, const Filtros& f, std::uint32_t pagina,
                                      biblioteca::Biblioteca& bib) {
    // Capturing by reference is enough: the function is called before this call returns.
    return buscar_en_tiendas(e, tienda, f, pagina, [&bib] { return indice_propios(bib); });
}

}  // namespace shopvyr
