// The Microsoft Store search against a scripted loopback fake of the Xbox web store's front door,
// which hands out continuation tokens: the body and its encoded filters, the filtering done here,
// the page loop and its bounds, the token cache, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/rutas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/base64.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/busquedas_comun.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/peticiones.hpp"

namespace prueba_microsoft {

using prueba_shopvyr::fixture;
using prueba_shopvyr::leer;

// Builds a product in the shape the store sends. Without a price the "listPrice" key is left out
// while the 20.00 reference price and the discount stay, so the tests can tell a product with no
// price from a free one.
Json producto(const std::string& id, const std::string& titulo, std::optional<double> precio = 5.0, double descuento = 0,
              const char* fecha = "2020-01-01T00:00:00Z") {
    Json p = {{"productId", id}, {"title", titulo}, {"releaseDate", fecha}};
    Json compra = {{"currency", "EUR"}, {"discountPercentage", descuento}, {"msrp", 20.0}};
    if (precio) compra["listPrice"] = *precio;
    p["specificPrices"] = {{"purchaseable", Json::array({compra})}};
    return p;
}

// One scripted reply of the store: its items and the token of the next token page, if any.
struct Guion {
    std::vector<Json> productos;
    // No token means the store has nothing after this reply, which ends the page loop.
    std::optional<std::string> siguiente;
    // Large enough by default that the total the search returns is not the limit a test is
    // checking, unless the test sets its own.
    std::int64_t total = 500;
    // With any status but 200 the reply carries an empty object, and the items and the token of
    // this step are not sent.
    int estado = 200;
};

// The scripted server answers the n-th request with the n-th step of `guion` and records each
// body, so a test can check both what came back and what was asked. The cursors live in `e` and
// last for the whole test, which is how page 1 can follow page 0.
class Microsoft : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::ServidorHttp servidor{2};
    shopvyr::Estado e{"3.1.4"};
    // The replies are built on the server's side while the test waits, so recording the body and
    // choosing the step happen under one lock.
    std::mutex mu;
    std::vector<Guion> guion;
    std::vector<Json> cuerpos;  // bodies received, in order
    // The store's address is pointed at the local server before any test searches, and the
    // language and country are fixed because the locale and the messages depend on them.
    Microsoft() {
        m.entorno().fijar_variable("KESTRUN_TIENDA_XBOX_URL", servidor.base());
        m.entorno().fijar_variable("KESTRUN_WEB_URL", "https://vornelle.example");
        idioma::poner_idioma("es");
        e.fijar_pais("ES");
        // Searching and browsing use different paths but share one script, so the steps follow the
        // order of requests whichever path each one takes.
        for (const char* camino : {"/xboxcomfd/browse", "/xboxcomfd/search/games"})
            servidor.ruta("POST", camino, [this](const apoyo::PeticionRecibida& p) {
                std::lock_guard g(mu);
                cuerpos.push_back(leer(p.cuerpo));
                // The step is chosen by how many bodies have been recorded. A test that loads a
                // new script must therefore clear `cuerpos` too, or its first request would start
                // in the middle of the script.
                const auto i = cuerpos.size() - 1;
                // One request more than the script expects gets a 500, so an extra call shows up
                // as a failure and does not repeat the last step.
                if (i >= guion.size()) return apoyo::RespuestaFalsa{500, {}, "sin guion"};
                const auto& paso = guion[i];
                if (paso.estado != 200) return apoyo::RespuestaFalsa{paso.estado, {}, "{}"};
                // The total and the token sit inside a channel, while the products are beside the
                // channels, at the top level.
                Json canal = {{"totalItems", paso.total}};
                if (paso.siguiente) canal["encodedCT"] = *paso.siguiente;
                Json r = {{"channels", {{"VORNELLE", canal}}}, {"productSummaries", paso.productos}};
                return apoyo::RespuestaFalsa{200, {}, nucleo::json::escribir(r)};
            });
    }
    // `n` items priced 5.00 named from `desde` on.
    static std::vector<Json> productos(int desde, int n) {
        std::vector<Json> v;
        for (int i = desde; i < desde + n; ++i) v.push_back(producto("P" + std::to_string(i), "Juego " + std::to_string(i)));
        return v;
    }
    // One entry per request, empty where no token was sent, so the first request of a search can
    // be told from those that continue it.
    std::vector<std::optional<std::string>> tokens_enviados() {
        std::vector<std::optional<std::string>> t;
        for (const auto& c : cuerpos)
            t.push_back(c.contains("EncodedCT") ? std::optional<std::string>(c["EncodedCT"].get<std::string>()) : std::nullopt);
        return t;
    }
    // The filters travel as JSON text encoded in base64 inside the body; this undoes both layers.
    static Json filtros_de(const Json& cuerpo) { return leer(*nucleo::decodificar_base64(cuerpo["Filters"].get<std::string>())); }
};

// Two items are not enough for a page, so the token of the first reply causes a second request.
// The fixture holds the first body, its decoded filters and the second body, which pins down what
// changes when a search continues.
TEST_F(Microsoft, el_cuerpo_y_sus_filtros) {
    guion = {{productos(0, 2), "tok1"}, {productos(2, 1), std::nullopt}};
    const shopvyr::Filtros f{" Forza ", 699, "10", false, "novedades"};
    ASSERT_TRUE(shopvyr::buscar_microsoft(e, f, 0));
    ASSERT_EQ(servidor.cuantas(), 2u);
    const auto p = servidor.peticiones()[0];
    EXPECT_EQ(p.camino, "/xboxcomfd/search/games");
    EXPECT_EQ(p.consulta, "locale=es-ES");
    EXPECT_EQ(p.cabecera("User-Agent"), "VornelleKestrun/3.1.4 (+https://vornelle.example)");
    EXPECT_EQ(p.cabecera("x-ms-api-version"), "1.1");
    EXPECT_EQ(p.cabecera("ms-cv"), "vornelleKestrun.0");
    std::string todo = nucleo::json::escribir(cuerpos[0], nucleo::json::Formato::bonito) + "\n" +
                       nucleo::json::escribir(filtros_de(cuerpos[0]), nucleo::json::Formato::bonito) + "\n" +
                       nucleo::json::escribir(cuerpos[1], nucleo::json::Formato::bonito) + "\n";
    EXPECT_EQ(todo, fixture("cuerpo_microsoft.txt"));
}

// With no text the search goes to the browse path and sends no "Query" key. The locale joins the
// program's language and the store's country, so English with Mexico gives en-MX.
TEST_F(Microsoft, la_direccion_y_el_locale) {
    guion = {{{}, std::nullopt}, {{}, std::nullopt}};
    e.fijar_pais("MX");
    idioma::poner_idioma("en");
    ASSERT_TRUE(shopvyr::buscar_microsoft(e, {}, 0));
    // The language is set by a free function and not held in `e`, so it is put back before the
    // checks.
    idioma::poner_idioma("es");
    EXPECT_EQ(servidor.peticiones()[0].camino, "/xboxcomfd/browse");
    EXPECT_EQ(servidor.peticiones()[0].consulta, "locale=en-MX");
    EXPECT_FALSE(cuerpos[0].contains("Query"));
    EXPECT_FALSE(cuerpos[0].contains("EncodedCT"));
}

// Price limits go to the store only when it has bands that match them exactly; otherwise the
// filter is left out and the prices are checked on the replies.
TEST_F(Microsoft, los_filtros_que_entiende_la_tienda) {
    auto filtros = [&](const shopvyr::Filtros& f, std::string_view pais = "ES") {
        auto j = shopvyr::filtros_microsoft(f, pais);
        return j ? nucleo::json::escribir(*j) : std::string("nada");
    };
    // The PC filter is present in every query that can be sent at all.
    const std::string pc = R"("PlayWith":{"Id":"PlayWith","Choices":[{"Id":"PC"}]})";
    EXPECT_EQ(filtros({}), "{" + pc + "}");
    EXPECT_EQ(filtros({.orden = "opiniones"}), "{" + pc + "}");
    // 15 falls inside the band from 10 to 20, so no set of bands expresses it and no price filter
    // is sent.
    EXPECT_EQ(filtros({.precio = "15"}), "{" + pc + "}");
    EXPECT_EQ(filtros({.precio = "10"}, "JP"), "{" + pc + "}");
    EXPECT_EQ(filtros({.precio = "+5"}, "US"), "{" + pc + R"(,"Price":{"Id":"Price","Choices":[{"Id":"0"},{"Id":"0.01To5"}]}})");
    // Only one price choice is sent for a sale with a cap: the sale goes to the store, and the cap
    // of 10 is left to the filtering done here.
    EXPECT_EQ(filtros({.precio = "10", .oferta = true}), "{" + pc + R"(,"Price":{"Id":"Price","Choices":[{"Id":"OnSale"}]}})");
    EXPECT_EQ(filtros({.precio = "gratis"}), "{" + pc + R"(,"Price":{"Id":"Price","Choices":[{"Id":"0"}]}})");
    EXPECT_EQ(filtros({.genero = 21, .orden = "precio"}),
              "{" + pc + R"(,"Genre":{"Id":"Genre","Choices":[{"Id":"Action & adventure"}]},"orderby":{"Id":"orderby","Choices":[{"Id":"Price asc"}]}})");
    // A genre with no equivalent gives no filters at all, not a query without the genre, which
    // would return games of every kind.
    for (std::uint32_t sin : {1662u, 1695u, 1667u, 597u, 492u, 7u}) EXPECT_EQ(filtros({.genero = sin}), "nada") << sin;
    // The bands add up from free to the cap, so 40 needs all five. A cap of 4 does not reach the
    // end of the first paid band and leaves only the free one.
    EXPECT_EQ(shopvyr::bandas_precio(40), (std::vector<std::string>{"0", "0.01To5", "5To10", "10To20", "20To40"}));
    EXPECT_EQ(shopvyr::bandas_precio(4), (std::vector<std::string>{"0"}));
    // The key holds the country and every filter, with the text trimmed, so " a " and "a" share
    // their tokens while any other difference keeps them apart.
    EXPECT_EQ(shopvyr::clave_microsoft({" a ", 19, "+5", true, "precio"}, "ES"), "ES|a|Some(19)|+5|true|precio");
    EXPECT_EQ(shopvyr::clave_microsoft({}, "US"), "US||None||false|");
}

// The answer is an empty success, not an error, and the store is not contacted.
TEST_F(Microsoft, un_genero_sin_equivalente_no_pregunta) {
    auto r = shopvyr::buscar_microsoft(e, {.genero = 1662}, 0);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(r->juegos.empty());
    EXPECT_EQ(r->total, 0u);
    EXPECT_EQ(servidor.cuantas(), 0u);
}

// After three replies there are 9 games, one short of ten, so a fourth request is made. It brings
// the count to 12, and the extra games are kept, since the next page starts after them and would
// not show them again.
TEST_F(Microsoft, pide_mas_hasta_tener_diez) {
    guion = {{productos(0, 3), "t1"}, {productos(3, 3), "t2"}, {productos(6, 3), "t3"}, {productos(9, 3), "t4"}};
    auto r = shopvyr::buscar_microsoft(e, {}, 0);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->juegos.size(), 12u);
    EXPECT_EQ(tokens_enviados(), (std::vector<std::optional<std::string>>{std::nullopt, "t1", "t2", "t3"}));
    // A next token stands: the total promises one more page than this one.
    EXPECT_EQ(r->total, 500u);
    // The token left over is stored under the search's key and the number of the page it opens.
    EXPECT_EQ(e.cursores.buscar(shopvyr::clave_microsoft({}, "ES") + "#1"), "t4");
}

// Each reply brings one game and another token, so only the limit on requests can stop the loop.
// Eight steps are scripted, and six are used.
TEST_F(Microsoft, seis_peticiones_como_mucho) {
    for (int i = 0; i < 8; ++i) guion.push_back({productos(i, 1), "t" + std::to_string(i + 1), 3});
    auto r = shopvyr::buscar_microsoft(e, {}, 0);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(servidor.cuantas(), 6u);
    EXPECT_EQ(r->juegos.size(), 6u);
    EXPECT_EQ(r->total, 26u);  // the store said 3, but there is another page
    // The next page goes on from the sixth reply's token, and repeats it as page 2's... never page 0's.
    guion.clear();
    cuerpos.clear();
    // The second page brings 2 games and no token. The store's 300 cannot be true for the pager
    // then, so the total is held to two pages of 20.
    guion = {{productos(50, 2), std::nullopt, 300}};
    r = shopvyr::buscar_microsoft(e, {}, 1);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(tokens_enviados(), (std::vector<std::optional<std::string>>{"t6"}));
    EXPECT_EQ(r->total, 40u);  // no next token: at most 20 per page so far
}

// When a later request fails, the games already found are returned as a success. The token kept
// for the next page is the one the failed request used, so nothing between the two pages is
// skipped.
TEST_F(Microsoft, un_fallo_tras_un_exito_guarda_el_token) {
    guion = {{productos(0, 2), "t1"}, {{}, "t2", 500, 503}};
    auto r = shopvyr::buscar_microsoft(e, {}, 0);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->juegos.size(), 2u);
    EXPECT_EQ(r->total, 500u);
    // The next page repeats the failed request.
    cuerpos.clear();
    // The store's total of 5 is below the limit of 40 for two pages, so it is passed on unchanged.
    guion = {{productos(10, 1), std::nullopt, 5}};
    r = shopvyr::buscar_microsoft(e, {}, 1);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(tokens_enviados(), (std::vector<std::optional<std::string>>{"t1"}));
    EXPECT_EQ(r->total, 5u);
}

// A page after the first can be asked for only with the token the previous page left. Without one
// the result is an empty success, and the search does not start again from the beginning under the
// wrong page number.
TEST_F(Microsoft, la_pagina_1_sin_la_0_no_pregunta) {
    auto r = shopvyr::buscar_microsoft(e, {.texto = "halo"}, 1);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(r->juegos.empty());
    EXPECT_EQ(r->total, 0u);
    EXPECT_EQ(servidor.cuantas(), 0u);
    // Neither does an index whose next page cannot be counted.
    r = shopvyr::buscar_microsoft(e, {}, UINT32_MAX);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay tantas páginas de resultados");
    EXPECT_EQ(servidor.cuantas(), 0u);
}

// Two messages tell the failures apart. A missing, empty or wrongly typed "channels" counts as the
// store not answering, as does a bad status. Broken JSON, or products that are not a list, counts
// as an answer that cannot be understood.
TEST_F(Microsoft, fallos_de_la_primera_peticion) {
    const std::pair<const char*, std::string> casos[] = {
        {"{}", "No se ha podido hablar con Microsoft Store"},
        {R"({"channels":{}})", "No se ha podido hablar con Microsoft Store"},
        {R"({"channels":[1]})", "No se ha podido hablar con Microsoft Store"},
        {"<html>", "Microsoft Store ha respondido algo que no se entiende"},
        {R"({"channels":{"a":{}},"productSummaries":{"x":1}})", "Microsoft Store ha respondido algo que no se entiende"},
    };
    for (const auto& [cuerpo, mensaje] : casos) {
        // Replaces the scripted reply of this path with a fixed one, because the script can only
        // build well-formed answers.
        servidor.responder("POST", "/xboxcomfd/browse", 200, cuerpo);
        auto r = shopvyr::buscar_microsoft(e, {}, 0);
        ASSERT_FALSE(r) << cuerpo;
        EXPECT_EQ(r.mensaje(), mensaje);
    }
    servidor.responder("POST", "/xboxcomfd/browse", 500, "{}");
    auto r = shopvyr::buscar_microsoft(e, {}, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido hablar con Microsoft Store");
}

// The fake store sends back all eight products whatever it was asked, so what remains is the work
// of the filtering done here.
TEST_F(Microsoft, filtrado_aqui) {
    const Json todos = Json::array({
        producto("CARO", "Caro", 12.5, 50),
        producto("SIN", "Sin descuento", 4.0, 0),
        producto("BIEN", "Bien", 9.99, 30),
        producto("DIEZ", "Diez justos", 10.0, 1),
        producto("NADA", "Sin precio", std::nullopt, 80),
        producto("GRATIS", "Gratis", 0.0, 0),
        producto("FUTURO", "Futuro", 1.0, 5, "2030-01-01T00:00:00Z"),
        producto("SINFECHA", "Sin fecha", 1.0, 5, "nunca"),
    });
    // Clears the recorded bodies and reloads the script on each call, which makes `cuerpos[0]` the
    // request of the latest call in the checks between them.
    auto quedan = [&](const shopvyr::Filtros& f) {
        servidor.olvidar_peticiones();
        cuerpos.clear();
        guion = {{std::vector<Json>(todos.begin(), todos.end()), std::nullopt}};
        auto r = shopvyr::buscar_microsoft(e, f, 0);
        EXPECT_TRUE(r) << r.mensaje();
        std::vector<std::string> ids;
        for (const auto& g : r->juegos) ids.push_back(g.precios[0].ruta);
        return ids;
    };
    using V = std::vector<std::string>;
    // The cap is inclusive, so 10.00 stays and 12.50 goes. A sale needs a discount above zero,
    // which drops "SIN" and also the free game, and a product with no price cannot pass a price
    // filter.
    EXPECT_EQ(quedan({.precio = "10", .oferta = true}), (V{"BIEN", "DIEZ", "FUTURO", "SINFECHA"}));
    EXPECT_EQ(filtros_de(cuerpos[0])["Price"]["Choices"], leer(R"([{"Id":"OnSale"}])"));
    EXPECT_EQ(quedan({.precio = "15"}), (V{"CARO", "SIN", "BIEN", "DIEZ", "GRATIS", "FUTURO", "SINFECHA"}));
    EXPECT_FALSE(filtros_de(cuerpos[0]).contains("Price"));
    // Asking for free games sets the sale filter aside: the free product has no discount and still
    // stays.
    EXPECT_EQ(quedan({.precio = "gratis", .oferta = true}), (V{"GRATIS"}));
    // A negative cap is a real limit that not even a price of 0 meets.
    EXPECT_EQ(quedan({.precio = "-1"}), V{});
    EXPECT_EQ(quedan({.precio = "9223372036854775807"}).size(), 7u);  // the cap ×100 saturates instead of wrapping
    // A price that is not a number sets no limit, so even the product without a price comes back.
    EXPECT_EQ(quedan({.precio = "diez"}).size(), 8u);
    // The fake clock stands in 2025: a game of 2030 is not out yet.
    EXPECT_EQ(quedan({.orden = "novedades"}), (V{"CARO", "SIN", "BIEN", "DIEZ", "NADA", "GRATIS"}));
}

// Names are compared in reduced form, without case or punctuation, so the first three are one
// game. A priced product replaces an unpriced one, but not one that already has a price, even if
// it comes later.
TEST_F(Microsoft, un_nombre_una_vez) {
    Json sin_precio = producto("A1", "Halo: Infinite", std::nullopt);
    guion = {{{sin_precio, producto("B2", "HALO infinite!", 3.0), producto("C3", "halo infinite", 4.0), producto("D4", "Otro")},
              std::nullopt}};
    auto r = shopvyr::buscar_microsoft(e, {}, 0);
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(r->juegos.size(), 2u);
    EXPECT_EQ(r->juegos[0].precios[0].ruta, "B2");  // took the first one's place, the third stays out
    EXPECT_EQ(r->juegos[1].precios[0].ruta, "D4");
}

TEST(JuegoMicrosoft, el_resumen_de_un_producto) {
    // Only https images are used. The poster is http here, so the cover falls back to the box art;
    // the background, whose own image is ftp, does the same.
    auto g = shopvyr::juego_microsoft(leer(R"({"productId":"9NBLGGH4R315","title":"Forza",
        "images":{"poster":{"url":"http://x/p.jpg"},"boxArt":{"url":"https://x/b.jpg"},"superHeroArt":{"url":"ftp://x"}},
        "specificPrices":{"purchaseable":[{"listPrice":0,"msrp":59.99,"discountPercentage":24.5,"currency":"EUR"}]},
        "releaseDate":"2021-11-09T00:00:00.0000000Z","categories":["Racing",3,"Sim","Deportes","Cuarta"],
        "description":"Larga","publisherName":"Xbox Game Studios"})"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->tienda, "xbox");
    EXPECT_EQ(g->portada, "https://x/b.jpg?w=400");
    EXPECT_EQ(g->fondo, "https://x/b.jpg");
    const auto& p = g->precios[0];
    // 24.5 is rounded up to 25 and not cut to 24.
    EXPECT_EQ(p.descuento, 25);
    EXPECT_TRUE(p.gratis);
    EXPECT_EQ(p.centimos, 0);
    EXPECT_EQ(p.precio, "0,00 €");
    EXPECT_EQ(p.precio_antes, "59,99 €");
    EXPECT_EQ(p.ruta, "9NBLGGH4R315");
    // The seconds at the start of 9 November 2021 in UTC: 18940 days of 86400.
    EXPECT_EQ(g->fecha, 1636416000);
    // The number among the categories is skipped without using up a place, and the list stops at
    // three, which leaves out "Cuarta".
    EXPECT_EQ(g->generos, (std::vector<std::string>{"Racing", "Sim", "Deportes"}));
    EXPECT_EQ(g->descripcion, "Larga");
    // The publisher stands in when the product names no developer; the next product has both and
    // keeps the developer.
    EXPECT_EQ(g->desarrolladores, (std::vector<std::string>{"Xbox Game Studios"}));

    g = shopvyr::juego_microsoft(leer(R"({"productId":"X","title":"Y","images":{"poster":{"url":"https://x/p.jpg"},
        "superHeroArt":{"url":"https://x/h.jpg"}},"specificPrices":{"purchaseable":[{"listPrice":19.995,"currency":"USD",
        "discountPercentage":"10","msrp":30}]},"shortDescription":"Corta","description":"Larga","developerName":"Dev","publisherName":"Pub"})"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->portada, "https://x/p.jpg?w=400");
    EXPECT_EQ(g->fondo, "https://x/h.jpg");
    // 19.995 is 1999.5 cents, rounded to 2000.
    EXPECT_EQ(g->precios[0].centimos, 2000);
    EXPECT_EQ(g->precios[0].descuento, 0);  // a text is no number here
    // The earlier price is given only along with a discount, so the higher reference price of 30
    // is not shown.
    EXPECT_EQ(g->precios[0].precio_antes, std::nullopt);
    EXPECT_EQ(g->descripcion, "Corta");
    EXPECT_EQ(g->desarrolladores, (std::vector<std::string>{"Dev"}));

    // A product with nothing to buy is still a game. It keeps one price entry, because the route
    // to its page is stored there, but with no price, and it must not pass as free.
    g = shopvyr::juego_microsoft(leer(R"({"productId":"X","title":"Y","specificPrices":{"purchaseable":[]}})"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->precios[0].precio, std::nullopt);
    EXPECT_EQ(g->precios[0].divisa, "");
    EXPECT_FALSE(g->precios[0].gratis);
    // A product needs an id and a title. An id with a slash is refused, since the id becomes the
    // route of the product.
    for (const char* malo : {R"({"title":"Y"})", R"({"productId":"a/b","title":"Y"})", R"({"productId":"X","title":""})"})
        EXPECT_FALSE(shopvyr::juego_microsoft(leer(malo))) << malo;
}

// The map is emptied whole when it is full, with no record of which tokens are oldest. What is
// lost is small: a later page of an old search comes back empty until its first page is asked for
// again.
TEST(CursoresMicrosoft, se_vacian_antes_de_pasar_de_200) {
    shopvyr::CursoresMicrosoft c;
    for (int i = 0; i < 200; ++i) c.guardar("k#" + std::to_string(i), "t");
    EXPECT_EQ(c.cuantos(), 200u);
    c.guardar("k#0", "otro");  // even a key already there: the map is emptied first
    EXPECT_EQ(c.cuantos(), 1u);
    EXPECT_EQ(c.buscar("k#0"), "otro");
    EXPECT_EQ(c.buscar("k#1"), std::nullopt);
}

}  // namespace prueba_microsoft
