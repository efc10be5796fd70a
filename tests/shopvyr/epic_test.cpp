// The Epic store search against a loopback fake of its GraphQL endpoint: the body it is sent,
// the records made of its catalogue elements, and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apoyo/rutas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/busquedas_comun.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/peticiones.hpp"

namespace prueba_epic {

using prueba_shopvyr::fixture;
using prueba_shopvyr::leer;

// Holds the loopback server and the search state for the tests in this file that go through the
// network. Each test begins in Spanish, in Spain, with the stored catalogue reply on POST
// /graphql. A test that needs another reply registers the same route again, and the later
// registration is the one that answers.
class Epic : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::ServidorHttp servidor{2};
    shopvyr::Estado e{"1.0"};
    Epic() {
        // The search takes the endpoint from this variable, and the fake's address is known only
        // once the server exists, so this has to run before the first search.
        m.entorno().fijar_variable("KESTRUN_GRAPHQL_EPIC_URL", servidor.base());
        idioma::poner_idioma("es");
        e.fijar_pais("ES");
        servidor.responder("POST", "/graphql", 200, fixture("respuesta_epic.json"));
    }
    // Reads the latest request, so at least one search must have reached the server before it is
    // called.
    Json enviado() { return leer(servidor.peticiones().back().cuerpo); }
};

TEST_F(Epic, el_cuerpo_enviado) {
    // Pins the length of the query text, so an edit that changes its size fails here as well as in
    // the body comparison below.
    EXPECT_EQ(shopvyr::kConsultaEpic.size(), 997u);
    // The fake clock starts at 2025-06-15T15:06:40Z.
    auto r = shopvyr::buscar_epic(e, {"  Hades  ", 19, "10", true, "novedades"}, 2, 40);
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(servidor.cuantas(), 1u);
    const auto p = servidor.peticiones()[0];
    EXPECT_EQ(p.cabecera("Content-Type"), "application/json");
    // Parsed and written again before comparing, so the spacing of the body sent does not matter.
    // The line end is added because the stored file finishes with one and the writer does not.
    EXPECT_EQ(nucleo::json::escribir(leer(p.cuerpo), nucleo::json::Formato::bonito) + "\n", fixture("cuerpo_epic.json"));
}

TEST_F(Epic, las_variables_de_cada_filtro) {
    // Runs one search and hands back the variables of the request it has just caused. It uses
    // EXPECT and not ASSERT because an ASSERT returns without a value, which a lambda that returns
    // JSON cannot do. The state is captured by reference, so the change of country further down
    // reaches later calls.
    auto variables = [&](const shopvyr::Filtros& f, std::uint32_t pagina = 0, std::uint32_t tamano = 40) {
        EXPECT_TRUE(shopvyr::buscar_epic(e, f, pagina, tamano));
        return enviado()["variables"];
    };
    // A filter left at its default is absent from the variables, not sent as null; the order and
    // the start are sent even so.
    auto v = variables({});
    EXPECT_FALSE(v.contains("keywords"));
    EXPECT_FALSE(v.contains("tag"));
    EXPECT_FALSE(v.contains("priceRange"));
    EXPECT_FALSE(v.contains("freeGame"));
    EXPECT_FALSE(v.contains("onSale"));
    EXPECT_FALSE(v.contains("releaseDate"));
    EXPECT_EQ(v["sortBy"], "relevancy");
    EXPECT_EQ(v["start"], 0);
    // The text is trimmed first, so one made of white space counts as no text.
    EXPECT_FALSE(variables({.texto = " \n "}).contains("keywords"));
    // Keywords are cut to 100 characters: 150 letters go in and 100 are sent.
    EXPECT_EQ(variables({.texto = std::string(150, 'h')})["keywords"], std::string(100, 'h'));
    // Pages count from zero and the start is page times size, here 2 × 40 = 80.
    EXPECT_EQ(variables({}, 2, 40)["start"], 80);
    // In 64 bits: a late page of a large size does not wrap.
    EXPECT_EQ(variables({}, 4294967295u, 4294967295u)["start"], 18446744065119617025ull);
    // An order with no Epic counterpart falls back to relevance instead of failing the search.
    EXPECT_EQ(variables({.orden = "opiniones"})["sortBy"], "relevancy");
    v = variables({.orden = "precio"});
    EXPECT_EQ(v["sortBy"], "currentPrice");
    EXPECT_EQ(v["sortDir"], "ASC");
    // A genre with no known Epic tag drops the filter; a known one is sent as text.
    EXPECT_FALSE(variables({.genero = 12345}).contains("tag"));
    EXPECT_EQ(variables({.genero = 1662})["tag"], "1080");
    // The free filter is a flag of its own and takes the place of the price range.
    v = variables({.precio = "gratis"});
    EXPECT_EQ(v["freeGame"], true);
    EXPECT_FALSE(v.contains("priceRange"));
    // The upper bound goes in minor units, 10 × 100 = 1000. The largest 32-bit price gives
    // 429496729500, so the product needs 64 bits.
    EXPECT_EQ(variables({.precio = "10"})["priceRange"], "[0, 1000]");
    EXPECT_EQ(variables({.precio = "4294967295"})["priceRange"], "[0, 429496729500]");
    // Lone signs, negatives, the first number past 32 bits and trailing text are not prices. The
    // filter is then left out and the search still goes ahead.
    for (const char* malo : {"abc", "+", "-", "-5", "4294967296", "10 €"}) {
        v = variables({.precio = malo});
        EXPECT_FALSE(v.contains("priceRange")) << malo;
        EXPECT_FALSE(v.contains("freeGame")) << malo;
    }
    // A currency without a minor unit is counted in whole units.
    e.fijar_pais("JP");
    // A leading plus is accepted when digits follow it.
    v = variables({.precio = "+10"});
    EXPECT_EQ(v["priceRange"], "[0, 10]");
    EXPECT_EQ(v["country"], "JP");
    EXPECT_EQ(v["allowCountries"], "JP");
}

TEST_F(Epic, los_elementos_del_catalogo) {
    auto r = shopvyr::buscar_epic(e, {}, 0, 40);
    ASSERT_TRUE(r) << r.mensaje();
    // The total is the store's own count, not the number of games kept: four come out of this
    // reply.
    EXPECT_EQ(r->total, 812u);
    std::vector<std::string> nombres;
    for (const auto& g : r->juegos) nombres.push_back(g.nombre);
    // One minute in the future, on another country's list, without a usable path or title: skipped.
    EXPECT_EQ(nombres, (std::vector<std::string>{"Juego de Epic", "Hoy", "Para todos", "Fecha ilegible"}));

    Json j;
    // The first game is compared in its written form, so this covers the JSON writer as well as
    // the reading.
    shopvyr::escribir_juegos(j, {r->juegos[0]});
    EXPECT_EQ(nucleo::json::escribir(j["juegos"][0], nucleo::json::Formato::bonito) + "\n", fixture("juego_epic.json"));

    const auto& hoy = r->juegos[1];
    EXPECT_EQ(hoy.precios[0].ruta, "hoy");  // both trailing "/home" go
    EXPECT_EQ(hoy.portada, std::nullopt);   // a non-https address stops the search: no Thumbnail
    EXPECT_TRUE(hoy.precios[0].gratis);
    // Free is a known price of zero; an unknown price is an empty value, as in the last game of
    // this test.
    EXPECT_EQ(hoy.precios[0].centimos, 0);
    EXPECT_EQ(hoy.precios[0].precio_antes, std::nullopt);

    const auto& todos = r->juegos[2];
    EXPECT_EQ(todos.precios[0].ruta, "para-todos");
    EXPECT_EQ(todos.precios[0].centimos, 120000);  // no decimals: ×100
    EXPECT_EQ(todos.precios[0].descuento, 0);

    // An offer without a page slug and an empty image address fall through to what follows.
    const auto& ilegible = r->juegos[3];
    EXPECT_EQ(ilegible.precios[0].ruta, "ilegible");
    EXPECT_EQ(ilegible.portada, "https://cdn.epic.example/t.jpg");
    // A missing price must not pass for a free game, so both members are checked.
    EXPECT_EQ(ilegible.precios[0].centimos, std::nullopt);
    EXPECT_FALSE(ilegible.precios[0].gratis);
}

TEST(PrecioEpic, escala_y_descuento) {
    // The expected price is in hundredths whatever decimals the currency declares, and the
    // discount is a whole percentage.
    struct Caso {
        const char* total;
        std::optional<std::int64_t> centimos;
        std::int64_t descuento;
    };
    // One decimal multiplies by ten, so 15 becomes 150, and a negative count is taken as none, so
    // 1200 becomes 120000. The discount is the drop over the original price: 500 of 2000 is 25. A
    // result past 64 bits stays at the limit, a price above the original gives no discount, and
    // without a discount price there is no amount.
    const Caso casos[] = {
        {R"({"discountPrice":1500,"originalPrice":2000,"currencyInfo":{"decimals":2}})", 1500, 25},
        {R"({"discountPrice":15,"originalPrice":20,"currencyInfo":{"decimals":1}})", 150, 25},
        {R"({"discountPrice":1200,"originalPrice":1200,"currencyInfo":{"decimals":-3}})", 120000, 0},
        {R"({"discountPrice":5,"originalPrice":8,"currencyInfo":{"decimals":4}})", 5, 38},  // 37.5 rounds up
        {R"({"discountPrice":9223372036854775807,"currencyInfo":{"decimals":0}})", INT64_MAX, 0},
        {R"({"discountPrice":-9223372036854775807,"originalPrice":9223372036854775807})", -9223372036854775807, 200},
        {R"({"discountPrice":30,"originalPrice":20})", 30, 0},
        {R"({"originalPrice":20})", std::nullopt, 0},
    };
    for (const auto& c : casos) {
        // A title, a slug and a price are enough for a game; this element has no date and no
        // country list.
        Json el = {{"title", "t"}, {"productSlug", "s"}, {"price", {{"totalPrice", leer(c.total)}}}};
        auto g = shopvyr::juego_epic(el, "ES", 0);
        ASSERT_TRUE(g) << c.total;
        EXPECT_EQ(g->precios[0].centimos, c.centimos) << c.total;
        EXPECT_EQ(g->precios[0].descuento, c.descuento) << c.total;
    }
}

TEST(ListasEpic, tres_respuestas) {
    const auto el = leer(R"({"negra":["es","FR",3],"vacia":[],"texto":"ES"})");
    // Case is ignored on both sides: the list has "es" and "FR", the questions are "ES" and "fr".
    // The number in the list is passed over.
    EXPECT_EQ(shopvyr::pais_en_lista(el, "negra", "ES"), shopvyr::EnLista::dentro);
    EXPECT_EQ(shopvyr::pais_en_lista(el, "negra", "fr"), shopvyr::EnLista::dentro);
    EXPECT_EQ(shopvyr::pais_en_lista(el, "negra", "US"), shopvyr::EnLista::fuera);
    // An empty list is still a list, so the country is outside it. Text or a missing member is no
    // list, a separate answer that the caller can treat differently.
    EXPECT_EQ(shopvyr::pais_en_lista(el, "vacia", "ES"), shopvyr::EnLista::fuera);
    EXPECT_EQ(shopvyr::pais_en_lista(el, "texto", "ES"), shopvyr::EnLista::sin_lista);
    EXPECT_EQ(shopvyr::pais_en_lista(el, "falta", "ES"), shopvyr::EnLista::sin_lista);
}

TEST_F(Epic, fallos) {
    // The message is put together in the language set at the time of the search, so the language
    // changes before the call.
    idioma::poner_idioma("en");
    servidor.responder("POST", "/graphql", 403, "{}");
    auto r = shopvyr::buscar_epic(e, {}, 0, 40);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Epic isn't letting its store be viewed right now");
    idioma::poner_idioma("es");
    r = shopvyr::buscar_epic(e, {}, 0, 40);
    EXPECT_EQ(r.mensaje(), "Epic no deja ver su tienda ahora");
    // Other statuses, and a 200 without the search result in it, share one message; 403 has its
    // own above.
    const std::pair<int, const char*> casos[] = {
        {500, "{}"}, {404, "{}"}, {200, R"({"data":{"Catalog":{}}})"}, {200, R"({"errors":[{"message":"x"}]})"}};
    for (const auto& [estado, cuerpo] : casos) {
        servidor.responder("POST", "/graphql", estado, cuerpo);
        r = shopvyr::buscar_epic(e, {}, 0, 40);
        ASSERT_FALSE(r) << cuerpo;
        EXPECT_EQ(r.mensaje(), "No se ha podido hablar con Epic Games") << estado << cuerpo;
    }
    // Here the reply arrives but cannot be read: text that is not JSON, or elements given as an
    // object instead of a list.
    for (const char* cuerpo : {"nada", R"({"data":{"Catalog":{"searchStore":{"elements":{"a":1}}}}})"}) {
        servidor.responder("POST", "/graphql", 200, cuerpo);
        r = shopvyr::buscar_epic(e, {}, 0, 40);
        ASSERT_FALSE(r) << cuerpo;
        EXPECT_EQ(r.mensaje(), "Epic Games ha respondido algo que no se entiende") << cuerpo;
    }
    // Without elements there is only the total.
    servidor.responder("POST", "/graphql", 200, R"({"data":{"Catalog":{"searchStore":{"paging":{"total":-1},"elements":null}}}})");
    r = shopvyr::buscar_epic(e, {}, 0, 40);
    // Null elements count as an empty page, not as an error, and the negative total is held to 0
    // because the field is unsigned.
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->total, 0u);
    EXPECT_TRUE(r->juegos.empty());
}

}  // namespace prueba_epic
