// The finishing of search records: owned-game and free-now marks from a library and a deals feed,
// one game's records from two stores merged, and the order by lowest price in one currency.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/lootvyr.hpp"
#include "shopvyr/propios.hpp"

namespace prueba_propios {

namespace fs = std::filesystem;
using shopvyr::JuegoTienda;
using shopvyr::PrecioTienda;

biblioteca::Juego juego(biblioteca::Tienda t, std::string id_tienda, std::string nombre) {
    biblioteca::Juego j;
    // The id must be built before id_tienda is moved from below; afterwards the parameter's text
    // can no longer be relied on.
    j.id = std::string(biblioteca::nombre_tienda(t)) + ":" + id_tienda;
    j.tienda = t;
    j.id_tienda = std::move(id_tienda);
    j.nombre = std::move(nombre);
    return j;
}

// Leaving out centimos gives a store entry whose price is unknown, which is not the same as a
// price of 0.
PrecioTienda precio(std::string tienda, std::optional<std::int64_t> centimos = std::nullopt, std::string divisa = "EUR") {
    PrecioTienda p;
    p.tienda = std::move(tienda);
    p.ruta = "r";
    p.centimos = centimos;
    p.divisa = std::move(divisa);
    return p;
}

JuegoTienda registro(std::string nombre, std::vector<PrecioTienda> precios = {}, std::optional<std::uint64_t> appid = {}) {
    // The main store is the first price's store, or "steam" when there are no prices. It has to be
    // read before precios is moved into the record on the next line.
    auto g = shopvyr::juego_nuevo(precios.empty() ? "steam" : precios[0].tienda, nombre);
    g.precios = std::move(precios);
    g.appid = appid;
    return g;
}

lootvyr::Oferta oferta(std::string nombre, std::string tienda) {
    lootvyr::Oferta o;
    // Uses nombre before the next line moves it away.
    o.id = "x:" + nombre;
    o.nombre = std::move(nombre);
    o.tienda = std::move(tienda);
    return o;
}

TEST(Propios, las_marcas_de_la_biblioteca_y_del_feed) {
    using T = biblioteca::Tienda;
    // "Some Game" is owned in several spellings and twice on Steam, to test that names are
    // compared in reduced form and that a store is listed once. "Regalo" is in the feed twice, GOG
    // before Epic: the feed's order decides, so a record that lists epic first still gets "gog". A
    // feed store with an unfamiliar name is matched as "otra".
    const auto indice = shopvyr::indice_propios(
        {juego(T::steam, "570", "Dota 2"), juego(T::epic, "e1", "Some Game"), juego(T::gog, "g1", "SOME GAME®"),
         juego(T::steam, "10", "Some Game"), juego(T::steam, "11", "some game"), juego(T::ubisoft, "u", "!!!")},
        {oferta("Regalo", "GOG"), oferta("Regalo", "Epic Games"), oferta("Solo Epic", "Epic Games"), oferta("Raro", "Tienda X")});

    struct Caso {
        const char* que;
        JuegoTienda g;
        std::vector<std::string> tienes;
        std::optional<std::string> gratis;
    };
    // Filled with stale marks beforehand. tienes must end as {"steam"} by name, and the gift mark
    // must be cleared because no offer matches.
    auto con_marcas = registro("Dota 2", {precio("steam")});
    con_marcas.tienes = {"vieja"};
    con_marcas.gratis_lootvyr = "vieja";
    Caso casos[] = {
        // The Steam id rule alone: the names differ.
        {"por id de Steam", registro("Otro nombre", {precio("steam")}, 570), {"steam"}, {}},
        // Sorted, each store once.
        {"por nombre", registro("some-game", {precio("xbox")}), {"epic", "gog", "steam"}, {}},
        // No letters or digits: no name match, even against a library game with none either.
        {"nombre vacío", registro("®!", {precio("steam")}), {}, {}},
        {"nombre vacío con id", registro("®!", {precio("steam")}, 10), {"steam"}, {}},
        // The feed's first entry whose store is one of the record's.
        {"regalo en gog", registro("Regalo", {precio("steam"), precio("gog")}), {}, "gog"},
        {"regalo en epic", registro("REGALO", {precio("epic"), precio("gog")}), {}, "gog"},
        {"regalo sin su tienda", registro("Solo Epic", {precio("steam")}), {}, {}},
        {"sin precios nunca", registro("Regalo"), {}, {}},
        {"tienda desconocida", registro("Raro", {precio("otra")}), {}, "otra"},
        // What a record held is replaced.
        {"reemplaza", con_marcas, {"steam"}, {}},
    };
    for (auto& c : casos) {
        // marcar_propios changes the records in place, so it works on a copy inside a vector of
        // one.
        std::vector<JuegoTienda> v = {c.g};
        shopvyr::marcar_propios(v, indice);
        EXPECT_EQ(v[0].tienes, c.tienes) << c.que;
        EXPECT_EQ(v[0].gratis_lootvyr, c.gratis) << c.que;
    }
}

// The number 570 alone proves nothing, since another store may use the same id for another game.
// The name keys differ here, so only the id rule can match, and it needs both a steam entry and an
// id on the record. Two empty names are not a match either.
TEST(Propios, el_id_de_steam_solo_cuenta_en_steam) {
    const shopvyr::JuegoPropio epic{"epic", "570", "otro"}, steam{"steam", "570", "otro"};
    EXPECT_FALSE(shopvyr::coincide_propio("dota2", std::string("570"), epic));
    EXPECT_TRUE(shopvyr::coincide_propio("dota2", std::string("570"), steam));
    EXPECT_FALSE(shopvyr::coincide_propio("dota2", std::nullopt, steam));
    EXPECT_FALSE(shopvyr::coincide_propio("", std::nullopt, {"gog", "1", ""}));
}

TEST(Propios, el_indice_lee_la_biblioteca_guardada_y_el_feed_vigente) {
    plataforma::prueba::Maquina m;
    using T = biblioteca::Tienda;
    const auto datos = *nucleo::carpeta_datos();
    // The library and the feed are written to disk before the index is built, because
    // indice_propios reads both from there while the Biblioteca object is empty.
    ASSERT_TRUE(biblioteca::guardar_biblioteca(datos, {juego(T::gog, "1", "Guardado")}));
    const auto gratis = *lootvyr::carpeta_gratis();
    fs::create_directories(gratis);
    apoyo::escribir(gratis / "lista.json",
                    R"({"ofertas":[{"id":"gog:a","nombre":"Vigente","tienda":"GOG","fin":"2999-01-01T00:00:00Z"},
                                   {"id":"gog:b","nombre":"Acabada","tienda":"GOG","fin":"2000-01-01T00:00:00Z"}]})");
    biblioteca::Biblioteca b;
    // Before the first scan the saved list stands in.
    auto i = shopvyr::indice_propios(b);
    ASSERT_EQ(i.biblioteca.size(), 1u);
    EXPECT_EQ(i.biblioteca[0].clave, "guardado");
    EXPECT_EQ(i.biblioteca[0].tienda, "gog");
    ASSERT_EQ(i.regalos.size(), 1u);
    EXPECT_EQ(i.regalos[0].clave, "vigente");
    // Once the state holds games they are the library.
    b.reemplazar({juego(T::steam, "7", "Escaneado")});
    i = shopvyr::indice_propios(b);
    ASSERT_EQ(i.biblioteca.size(), 1u);
    EXPECT_EQ(i.biblioteca[0].id_tienda, "7");
}

TEST(Fusion, precios_de_otras_tiendas_y_lo_que_le_falta) {
    auto a = registro("A", {precio("steam", 100)});
    a.portada = "a.jpg";
    // An empty description counts as missing, so B's is taken.
    a.descripcion = "";
    auto b = registro("B", {precio("steam", 5), precio("gog", 200)}, 42);
    b.tienda = "gog";
    b.portada = "b.jpg";
    b.fecha = 9;
    b.opinion = "Buena";  // its percentage absent: taken together, absent too
    b.opinion_nota = 7;
    b.opiniones = 3;
    b.nota_gog = 4.5;
    b.idioma = shopvyr::IdiomaJuego{true, false};
    b.descripcion = "de B";
    b.deseado_steam = true;
    b.tienes = {"gog"};
    b.generos = {"Rol"};
    // A has a percentage but no opinion text, so it has no opinion block of its own. B's block
    // replaces all of it, absent percentage included: the 90 must disappear, or it would stand
    // beside an opinion it does not belong to.
    a.opinion_pct = 90;
    shopvyr::fusionar_juego(a, std::move(b));
    ASSERT_EQ(a.precios.size(), 2u);
    // Stores decide, not amounts: B's Steam price of 5 is lower than 100 and is still dropped,
    // since A already has a Steam price.
    EXPECT_EQ(a.precios[0].centimos, 100);  // A's Steam price kept, B's dropped
    EXPECT_EQ(a.precios[1].tienda, "gog");
    EXPECT_EQ(a.appid, 42u);
    EXPECT_EQ(a.opinion, "Buena");
    EXPECT_EQ(a.opinion_pct, std::nullopt);
    EXPECT_EQ(a.opinion_nota, 7);
    EXPECT_EQ(a.opiniones, 3);
    EXPECT_EQ(a.nota_gog, 4.5);
    EXPECT_TRUE(a.idioma && a.idioma->texto);
    EXPECT_EQ(a.descripcion, "de B");
    EXPECT_TRUE(a.deseado_steam);
    // The rest stays A's, also where A has nothing.
    EXPECT_EQ(a.tienda, "steam");
    EXPECT_EQ(a.nombre, "A");
    EXPECT_EQ(a.portada, "a.jpg");
    EXPECT_EQ(a.fecha, std::nullopt);
    EXPECT_TRUE(a.generos.empty());
    EXPECT_TRUE(a.tienes.empty());

    // A's own opinion block is kept whole.
    auto c = registro("C");
    c.opinion = "Mixta";
    c.opiniones = 1;
    auto d = registro("D");
    d.opinion = "Buena";
    d.opiniones = 99;
    d.appid = 5;
    c.appid = 3;
    shopvyr::fusionar_juego(c, std::move(d));
    EXPECT_EQ(c.opinion, "Mixta");
    EXPECT_EQ(c.opiniones, 1);
    EXPECT_EQ(c.appid, 3u);
}

TEST(PrecioMenor, en_una_divisa_y_el_orden_estable) {
    // The xbox entry has no amount and must not count as 0, or it would be the lowest in every
    // currency.
    const auto g = registro("x", {precio("steam", 900), precio("gog", 700), precio("epic", 100, "USD"), precio("xbox")});
    EXPECT_EQ(shopvyr::menor_precio(g, "EUR"), 700);
    EXPECT_EQ(shopvyr::menor_precio(g, "USD"), 100);
    // The currency code is compared with its case. With no price in that currency the result is
    // the largest int64, which puts such a game last in an ascending sort.
    EXPECT_EQ(shopvyr::menor_precio(g, "eur"), std::numeric_limits<std::int64_t>::max());

    // In EUR the keys are: usd max, b 500, nada max, a 300, c 500, gratis 0. Equal keys keep their
    // input order, so b stays before c, and usd before nada. A price of 0 is a real price and
    // comes first.
    std::vector<JuegoTienda> v = {registro("usd", {precio("steam", 1, "USD")}), registro("b", {precio("steam", 500)}),
                                  registro("nada"), registro("a", {precio("gog", 300)}), registro("c", {precio("xbox", 500)}),
                                  registro("gratis", {precio("epic", 0)})};
    shopvyr::ordenar_por_precio(v, "EUR");
    std::vector<std::string> nombres;
    for (const auto& j : v) nombres.push_back(j.nombre);
    EXPECT_EQ(nombres, (std::vector<std::string>{"gratis", "a", "b", "c", "usd", "nada"}));
}

}  // namespace prueba_propios
