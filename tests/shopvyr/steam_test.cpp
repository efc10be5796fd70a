// The Steam search against a loopback fake of the store site and its web API: the query sent for
// each filter, the app ids picked out of the results' HTML, the record made of an item, the tag
// names fetched once for many searches, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/rutas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/busquedas_comun.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/peticiones.hpp"

namespace prueba_steam {

using prueba_shopvyr::fixture;
using prueba_shopvyr::leer;

// The ids come out in the order of their first appearance. A value with a comma is a list of
// several apps and is dropped whole, so "10,20" adds neither 10 nor 20.
TEST(HtmlSteam, cada_id_una_vez_y_sin_listas_de_paquetes) {
    // Each quoted value goes through an integer reader that allows a plus: "+5" gives 5, while
    // "-3", "+", the empty value and "7a" are skipped without ending the search. The id one past
    // 2^64-1 is skipped too.
    const std::pair<std::string_view, std::vector<std::uint64_t>> casos[] = {
        {R"(<a data-ds-appid="620" x><a data-ds-appid="10,20"><a data-ds-appid="620">)", {620}},
        {R"(data-ds-appid="+5" data-ds-appid="-3" data-ds-appid="" data-ds-appid="+" data-ds-appid="7a")", {5}},
        {R"(data-ds-appid="18446744073709551615" data-ds-appid="18446744073709551616")", {18446744073709551615ull}},
        {R"(data-ds-appid=620 data-ds-bundleid="9" data-ds-appid="44)", {44}},  // unquoted skipped; the last runs to the end
        {"", {}},
    };
    for (const auto& [html, ids] : casos) EXPECT_EQ(shopvyr::ids_de_html(html), ids) << html;
}

TEST(JuegoSteam, un_articulo_completo) {
    prueba::Maquina m;
    // This address ends in a slash and the one in the next test does not, so both ways of writing
    // the setting are used.
    m.entorno().fijar_variable("KESTRUN_ACTIVOS_STEAM_URL", "https://activos.example/");
    const std::map<std::uint32_t, std::string> etiquetas = {{1, "Acción"}, {3, "Rol"}, {4, "Indie"}, {5, "Quinta"}};
    const auto g = shopvyr::juego_steam(leer(fixture("articulo_steam.json")), etiquetas, "EUR");
    ASSERT_TRUE(g);
    Json j;
    shopvyr::escribir_juegos(j, {*g});
    // The writer leaves no line break at the end, so one is added to match the stored text. The
    // comparison covers the whole record, including the indentation and the order of its members.
    EXPECT_EQ(nucleo::json::escribir(j["juegos"][0], nucleo::json::Formato::bonito) + "\n",
              fixture("juego_steam.json"));
}

TEST(JuegoSteam, precios_imagenes_y_etiquetas) {
    prueba::Maquina m;
    m.entorno().fijar_variable("KESTRUN_ACTIVOS_STEAM_URL", "https://activos.example");
    const std::map<std::uint32_t, std::string> etiquetas = {{1, "a"}, {3, "c"}, {4, "d"}, {5, "e"}};
    // The currency is fixed to USD here, while the tag names stay a parameter so that one check
    // can pass an empty map.
    auto juego = [&](std::string_view t, const std::map<std::uint32_t, std::string>& e) {
        return shopvyr::juego_steam(leer(t), e, "USD");
    };
    // A discount of 0 keeps no price before, whatever the offer carries.
    auto g = juego(R"({"appid":1,"name":"x","best_purchase_option":{"formatted_final_price":"$5","formatted_original_price":"$9",
        "discount_pct":0,"final_price_in_cents":500}})", etiquetas);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->precios[0].precio, "$5");
    EXPECT_EQ(g->precios[0].precio_antes, std::nullopt);
    EXPECT_EQ(g->precios[0].centimos, 500);
    EXPECT_EQ(g->precios[0].divisa, "USD");
    // Free: 0 cents whatever the offer says; without an offer, no price at all.
    g = juego(R"({"appid":1,"name":"x","is_free":true,"best_purchase_option":{"final_price_in_cents":999}})", etiquetas);
    EXPECT_TRUE(g->precios[0].gratis);
    EXPECT_EQ(g->precios[0].centimos, 0);
    // The text "true" is not the boolean true, so the game is not free. With no offer either, the
    // cents stay empty instead of 0, which keeps "price unknown" apart from "costs nothing".
    g = juego(R"({"appid":1,"name":"x","is_free":"true"})", etiquetas);
    EXPECT_FALSE(g->precios[0].gratis);
    EXPECT_EQ(g->precios[0].centimos, std::nullopt);
    EXPECT_EQ(g->precios[0].precio, std::nullopt);
    // The capsules in their order of preference, the header last.
    g = juego(R"({"appid":1,"name":"x","assets":{"asset_url_format":"steam/apps/1/${FILENAME}?t=${FILENAME}",
        "main_capsule":"m.jpg","header":"h.jpg"}})", etiquetas);
    // The address is the host, the store_item_assets folder and the format with the file name put
    // in wherever ${FILENAME} occurs, here twice. The cover takes main_capsule ahead of the
    // header, and the background takes the header.
    EXPECT_EQ(g->portada, "https://activos.example/store_item_assets/steam/apps/1/m.jpg?t=m.jpg");
    EXPECT_EQ(g->fondo, "https://activos.example/store_item_assets/steam/apps/1/h.jpg?t=h.jpg");
    g = juego(R"({"appid":1,"name":"x","assets":{"asset_url_format":"${FILENAME}","header":"h.jpg","library_capsule":""}})",
              etiquetas);
    // An empty library_capsule counts as missing, so the choice goes on to the header instead of
    // giving an address without a file name.
    EXPECT_EQ(g->portada, "https://activos.example/store_item_assets/h.jpg");
    // Without a format there is no address: the host's folder is no image.
    g = juego(R"({"appid":1,"name":"x","assets":{"header":"h.jpg"}})", etiquetas);
    EXPECT_EQ(g->portada, std::nullopt);
    g = juego(R"({"appid":1,"name":"x"})", etiquetas);
    EXPECT_EQ(g->portada, std::nullopt);
    EXPECT_EQ(g->opinion, std::nullopt);
    EXPECT_EQ(g->opiniones, 0);
    // The first three tag ids with a name, in the item's order; none without the tag names.
    const char* con_etiquetas = R"({"appid":1,"name":"x","tagids":[1,2,3,"x",4,5,6,7,8,9]})";
    // Tag 2 has no name and "x" is no id, so both are passed over without using up a place: 1, 3
    // and 4 give a, c and d. Tag 5 has a name but comes fourth.
    EXPECT_EQ(juego(con_etiquetas, etiquetas)->generos, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_TRUE(juego(con_etiquetas, {})->generos.empty());
    // Without an id or a name there is no record.
    for (const char* malo : {R"({"name":"x"})", R"({"appid":"x","name":"y"})", R"({"appid":1})",
                             R"({"appid":-1,"name":"y"})", "[]", "null"})
        EXPECT_FALSE(juego(malo, etiquetas)) << malo;
}

// SE and DK are priced in euros instead of their own currencies; GB and JP keep theirs.
TEST(JuegoSteam, suecia_y_dinamarca_en_euros) {
    EXPECT_EQ(shopvyr::divisa_steam("SE"), "EUR");
    EXPECT_EQ(shopvyr::divisa_steam("DK"), "EUR");
    EXPECT_EQ(shopvyr::divisa_steam("GB"), "GBP");
    EXPECT_EQ(shopvyr::divisa_steam("JP"), "JPY");
}

// One fake server plays both the store site and the web API, so its request log shows a whole
// search in order. A search asks for the results page first, and for items only if that page holds
// ids. GoogleTest builds a new object for each test, so the server's log, the state in e and the
// HTML start afresh.
class BusquedaSteam : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::ServidorHttp servidor{2};
    shopvyr::Estado e{"1.0"};
    // The results page that the fake sends. It is empty until a test sets it, and an empty page
    // means no ids and no further requests.
    std::string html;
    BusquedaSteam() {
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", servidor.base());
        m.entorno().fijar_variable("KESTRUN_API_STEAM_URL", servidor.base());
        // With no country known, the region comes from this locale: sv_SE gives SE. The currency
        // check and the last check of the failures test depend on it.
        m.entorno().fijar_variable("LANG", "sv_SE.UTF-8");
        // The expected failure messages are the Spanish ones, and the tag names are served below
        // under the Spanish path.
        idioma::poner_idioma("es");
        // The handler captures this and reads html when a request arrives, so a test can set it
        // after the constructor has run. The total of 77 has no link to the number of ids in the
        // HTML.
        servidor.ruta("GET", "/search/results/", [this](const apoyo::PeticionRecibida&) {
            return apoyo::RespuestaFalsa{200, {}, nucleo::json::escribir(Json{{"total_count", 77}, {"results_html", html}})};
        });
        servidor.responder("GET", "/tagdata/populartags/spanish", 200,
                           R"([{"tagid":1,"name":"Acción"},{"tagid":2,"name":"Rol"}])");
        // Ids 30 and 20 are answered (30 twice: the later one wins); 10 failed and 40 is hidden.
        servidor.responder("GET", "/IStoreBrowseService/GetItems/v1/", 200,
                           R"({"response":{"store_items":[{"appid":20,"success":1,"name":"Veinte","tagids":[2]},
                              {"appid":10,"success":2,"name":"Diez"},{"appid":40,"success":1,"visible":false,"name":"Oculto"},
                              {"appid":30,"success":1,"name":"Viejo"},{"appid":30,"success":1,"name":"Treinta","tagids":[1,2]}]}})");
    }
    // Paths only, without the query, so that the same endpoint can be counted whatever its
    // parameters were.
    std::vector<std::string> caminos() {
        std::vector<std::string> c;
        for (const auto& p : servidor.peticiones()) c.push_back(p.camino);
        return c;
    }
};

TEST_F(BusquedaSteam, la_consulta_de_cada_filtro) {
    struct Caso {
        const char* nombre;
        shopvyr::Filtros f;
        std::uint32_t pagina, tamano;
    };
    const std::string largo = std::string(150, 'a');
    // The rows name just the filter under test and leave the rest at their defaults; the last one
    // fills all five by position. Its page and size are both 2^32-1, whose product,
    // 18446744065119617025, needs 64 unsigned bits. The price "4294967296" is one more than 32
    // bits can hold.
    const Caso casos[] = {
        {"vacio", {}, 0, 20},
        {"pagina 3 de 50", {}, 3, 50},
        {"texto", {.texto = "  Half-Life & co  "}, 0, 20},
        {"solo blancos", {.texto = " \t "}, 0, 20},
        {"150 letras", {.texto = largo}, 0, 20},
        {"genero", {.genero = 1662}, 0, 20},
        {"gratis", {.precio = "gratis"}, 0, 20},
        {"10", {.precio = "10"}, 0, 20},
        {"+10", {.precio = "+10"}, 0, 20},
        {"-5", {.precio = "-5"}, 0, 20},
        {"abc", {.precio = "abc"}, 0, 20},
        {"desborda", {.precio = "4294967296"}, 0, 20},
        {"ofertas", {.oferta = true}, 0, 20},
        {"precio", {.orden = "precio"}, 0, 20},
        {"novedades", {.orden = "novedades"}, 0, 20},
        {"opiniones", {.orden = "opiniones"}, 0, 20},
        {"otro orden", {.orden = "nombre"}, 0, 20},
        {"todo", {"portal", 19, "20", true, "precio"}, 4294967295u, 4294967295u},
    };
    std::string todo;
    for (const auto& c : casos) {
        // Without this the log would still hold the earlier rows, and both the count and
        // peticiones()[0] would refer to the wrong search.
        servidor.olvidar_peticiones();
        auto r = shopvyr::buscar_steam(e, c.f, c.pagina, c.tamano);
        ASSERT_TRUE(r) << c.nombre << ": " << r.mensaje();
        // The page holds no ids, so the search must stop after one request, with neither tags nor
        // items asked for.
        ASSERT_EQ(servidor.cuantas(), 1u) << c.nombre;
        todo += std::string(c.nombre) + "\n" + servidor.peticiones()[0].consulta + "\n";
    }
    // The rows are compared in one go as pairs of name and query lines. Adding, renaming or moving
    // a row therefore means changing the stored text as well.
    EXPECT_EQ(todo, fixture("consulta_steam.txt"));
}

TEST_F(BusquedaSteam, los_juegos_en_el_orden_del_html) {
    // The ids are 30, 10, 20, 30 and 40. The second 30 is not asked for again, 10 and 40 are
    // dropped on their answers, and 30 and 20 remain, in that order, although the item answer
    // lists 20 first.
    html = R"(<a data-ds-appid="30"></a><a data-ds-appid="10"></a><a data-ds-appid="20"></a><a data-ds-appid="30">)"
           R"(<a data-ds-appid="40">)";
    auto r = shopvyr::buscar_steam(e, {}, 0, 20);
    ASSERT_TRUE(r) << r.mensaje();
    // The total is the one the results page reports, not the number of records built, which is 2.
    EXPECT_EQ(r->total, 77u);
    ASSERT_EQ(r->juegos.size(), 2u);
    // The name shows that the later of the two answers for 30 replaced "Viejo".
    EXPECT_EQ(r->juegos[0].nombre, "Treinta");
    EXPECT_EQ(r->juegos[0].generos, (std::vector<std::string>{"Acción", "Rol"}));
    EXPECT_EQ(r->juegos[1].appid, 20u);
    // No country known: the region of the user's language, and Sweden's prices are in euros.
    EXPECT_EQ(r->juegos[1].precios[0].divisa, "EUR");
    // This relies on the item request being the last one of the search, after the results page and
    // the tag names.
    const auto lote = apoyo::TiendaSteamFalsa::valor(servidor.peticiones().back().consulta, "input_json");
    EXPECT_EQ(leer(lote)["ids"], leer(R"([{"appid":30},{"appid":10},{"appid":20},{"appid":40}])"));
    EXPECT_EQ(leer(lote)["data_request"]["include_screenshots"], false);
}

TEST_F(BusquedaSteam, las_etiquetas_se_piden_una_vez_para_dos_busquedas) {
    // An id is needed here: a search whose page has none ends before the tag names are asked for,
    // and the count below would be 0.
    html = R"(<a data-ds-appid="20">)";
    ASSERT_TRUE(shopvyr::buscar_steam(e, {}, 0, 20));
    // The text differs so that this is a new search, yet the tag names must come from what e kept
    // from the first one.
    ASSERT_TRUE(shopvyr::buscar_steam(e, {.texto = "otra"}, 0, 20));
    const auto c = caminos();
    EXPECT_EQ(std::count(c.begin(), c.end(), "/tagdata/populartags/spanish"), 1);
    EXPECT_EQ(std::count(c.begin(), c.end(), "/search/results/"), 2);
}

TEST_F(BusquedaSteam, sin_resultados_ni_total_no_es_un_fallo) {
    // A missing, negative or non-numeric total reads as 0, and missing HTML reads as empty. Only
    // the shape of the answer and the type of results_html can make it unreadable, as the failures
    // test shows.
    for (const char* cuerpo : {R"({})", R"({"total_count":-4,"results_html":""})", R"({"total_count":"x"})"}) {
        servidor.responder("GET", "/search/results/", 200, cuerpo);
        auto r = shopvyr::buscar_steam(e, {}, 0, 20);
        ASSERT_TRUE(r) << cuerpo;
        EXPECT_EQ(r->total, 0u);
        EXPECT_TRUE(r->juegos.empty());
    }
    // No id, no item request.
    const auto c = caminos();
    EXPECT_EQ(std::count(c.begin(), c.end(), "/IStoreBrowseService/GetItems/v1/"), 0);
}

TEST_F(BusquedaSteam, la_galleta_de_la_respuesta_da_el_pais) {
    servidor.ruta("GET", "/search/results/", [](const apoyo::PeticionRecibida&) {
        // %7C is an encoded vertical bar, and the country is what stands before it. The body is an
        // empty object, so the country is learnt even from a search without results.
        return apoyo::RespuestaFalsa{200, {{"Set-Cookie", "steamCountry=DK%7Cabc; path=/"}}, "{}"};
    });
    ASSERT_TRUE(shopvyr::buscar_steam(e, {}, 0, 20));
    EXPECT_EQ(e.pais(), "DK");
}

TEST_F(BusquedaSteam, fallos) {
    // An answer that cannot be read says so, not "no results".
    nucleo::Resultado<shopvyr::PaginaTienda> r = shopvyr::PaginaTienda{};
    // Three kinds of unreadable answer: no JSON, JSON that is not an object, and HTML that is not
    // text. Unlike a total of the wrong type, a results_html of the wrong type is not taken as
    // empty.
    for (const char* cuerpo : {"<html>", "[]", R"({"total_count":3,"results_html":5})"}) {
        servidor.responder("GET", "/search/results/", 200, cuerpo);
        r = shopvyr::buscar_steam(e, {}, 0, 20);
        ASSERT_FALSE(r) << cuerpo;
        EXPECT_EQ(r.mensaje(), "Steam ha respondido algo que no se entiende") << cuerpo;
    }

    html = R"(<a data-ds-appid="20">)";
    servidor.ruta("GET", "/search/results/", [this](const apoyo::PeticionRecibida&) {
        return apoyo::RespuestaFalsa{200, {}, nucleo::json::escribir(Json{{"results_html", html}})};
    });
    // The results page is answered well and just the item request fails. The search must then fail
    // as a whole, not return an empty list that would look like no results.
    servidor.responder("GET", "/IStoreBrowseService/GetItems/v1/", 502, "");
    r = shopvyr::buscar_steam(e, {}, 0, 20);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido hablar con Steam");

    // A failed search counts as a failed country detection: none is tried for a while.
    servidor.responder("GET", "/search/results/", 503, "");
    // The log is emptied before the failing search, so the final count of 1 is that search alone:
    // pais_steam then answers SE from the locale without sending a request of its own.
    servidor.olvidar_peticiones();
    r = shopvyr::buscar_steam(e, {}, 0, 20);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido hablar con Steam");
    EXPECT_EQ(shopvyr::pais_steam(e), "SE");
    EXPECT_EQ(servidor.cuantas(), 1u);
}

}  // namespace prueba_steam
