// The store page's commands through the real start-up: the genre list (Steam's tag names in the
// table's order, written as JSON whatever the names hold, and an empty list when the store cannot be
// reached), the search across the four stores marked with the application's own library and the
// deals feed in its data folder, and the store links handed to a program standing in for xdg-open.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/requisitos_fijos.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tiendas_falsas.hpp"
#include "app/aplicacion.hpp"
#include "biblioteca/biblioteca.hpp"
#include "apoyo/tienda_steam.hpp"
#include "nucleo/json.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/lootvyr.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_shopvyr_app {

// The fake answers sixteen tags in an order of its own and the command must give fifteen in the
// table's: Indie (492) comes first and ends last, and 2D (3871) is dropped. One name holds escaped
// quotes and a backslash, so output built without escaping would not match.
TEST(ShopvyrGeneros, los_quince_por_el_puente) {
    prueba::Maquina m;
    apoyo::ServidorHttp tienda;
    m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", tienda.base());
    tienda.responder("GET", "/tagdata/populartags/spanish", 200,
                     R"([{"tagid":492,"name":"Indie"},{"tagid":19,"name":"Acción \"sin\" \\ freno"},{"tagid":21,"name":"Aventura"},
                        {"tagid":122,"name":"Rol"},{"tagid":9,"name":"Estrategia"},{"tagid":599,"name":"Simulación"},
                        {"tagid":1774,"name":"Disparos"},{"tagid":1662,"name":"Supervivencia"},{"tagid":1695,"name":"Mundo abierto"},
                        {"tagid":1667,"name":"Terror"},{"tagid":701,"name":"Deportes"},{"tagid":699,"name":"Carreras"},
                        {"tagid":1625,"name":"Plataformas"},{"tagid":1664,"name":"Puzles"},{"tagid":597,"name":"Casual"},
                        {"tagid":3871,"name":"2D"}])");
    // Declared after the machine and the fake server, so it is destroyed before them: whatever the
    // application still runs while closing finds both in place. The other tests keep the same
    // order.
    apoyo::AplicacionPrueba a;
    auto r = a.despachar("shopvyr_generos", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json,
              R"([[19,"Acción \"sin\" \\ freno"],[21,"Aventura"],[122,"Rol"],[9,"Estrategia"],[599,"Simulación"],)"
              R"([1774,"Disparos"],[1662,"Supervivencia"],[1695,"Mundo abierto"],[1667,"Terror"],[701,"Deportes"],)"
              R"([699,"Carreras"],[1625,"Plataformas"],[1664,"Puzles"],[597,"Casual"],[492,"Indie"]])");
    // Kept for the language: a second call asks nothing.
    r = a.despachar("shopvyr_generos", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    // Counted over both calls. A second request would make it 2, even if the list came out the
    // same.
    EXPECT_EQ(tienda.cuantas(), 1u);
}

// A store that answers 503 is no failure of this command: the page gets a successful, empty list.
// The search behaves otherwise and fails once no store is left that answered.
TEST(ShopvyrGeneros, sin_tienda_una_lista_vacia) {
    prueba::Maquina m;
    apoyo::ServidorHttp tienda;
    m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", tienda.base());
    tienda.responder("GET", "/tagdata/populartags/spanish", 503, "no");
    apoyo::AplicacionPrueba a;
    auto r = a.despachar("shopvyr_generos", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "[]");
}

TEST(ShopvyrBuscar, las_cuatro_tiendas_con_la_biblioteca_y_el_feed) {
    prueba::Maquina m;
    apoyo::TiendasFalsas t;
    for (const auto& [var, valor] : t.variables()) m.entorno().fijar_variable(var, valor);
    m.entorno().fijar_variable("LANG", "es_ES.UTF-8");
    // Steam's two games and its total of 2 are one part of the sums checked below; Epic's total of
    // 41 is the other, which gives 43.
    t.fijar("steam", {{{"Lo Tengo"}, {"Regalo"}}, 2});
    t.fijar("gog", {{}, 0, 500});
    // The same game as Steam's "Regalo" in other letters. The two must be merged into one entry
    // with two prices, so the result holds two games and not three.
    t.fijar("epic", {{{"REGALO", 0}}, 41});
    // This 500 is a trap: if the search for the second page did ask this store, its name would
    // stand beside GOG's in "fallos".
    t.fijar("xbox", {{}, 0, 500});
    const auto gratis = *lootvyr::carpeta_gratis();
    std::filesystem::create_directories(gratis);
    // The folder has to exist before the file is written. The end date lies far ahead so that the
    // offer is still running whenever the test is, and the id's "epic" is what the game's
    // "gratis_lootvyr" must show.
    apoyo::escribir(gratis / "lista.json",
                    R"({"ofertas":[{"id":"epic:regalo","nombre":"Regalo","tienda":"Epic Games","fin":"2999-01-01T00:00:00Z"}]})");
    apoyo::AplicacionPrueba a;
    biblioteca::Juego j;
    j.id = "gog:1";
    j.tienda = biblioteca::Tienda::gog;
    j.id_tienda = "1";
    j.nombre = "lo tengo";
    // The name is in lower case and the store's is "Lo Tengo", so the match has to ignore case.
    // GOG's own search fails in this test, so the "gog" in "tienes" can come only from the
    // library.
    a->biblioteca().reemplazar({j});

    // Pages count from 0, so this asks for the second one.
    auto r = a.despachar("shopvyr_buscar", {{"tienda", "todas"}, {"filtros", {{"texto", "juego"}}}, {"pagina", 1}});
    ASSERT_TRUE(r.exito) << r.error;
    const auto b = *nucleo::json::analizar(r.json);
    // An assertion that stops the test, because the lines below index both games and would read
    // past the array if one were missing.
    ASSERT_EQ(b["juegos"].size(), 2u);
    EXPECT_EQ(b["juegos"][0]["nombre"], "Lo Tengo");
    EXPECT_EQ(b["juegos"][0]["tienes"], Json::array({"gog"}));
    EXPECT_EQ(b["juegos"][1]["nombre"], "REGALO");  // Epic's, from the earlier turn
    EXPECT_EQ(b["juegos"][1]["precios"].size(), 2u);
    EXPECT_EQ(b["juegos"][1]["gratis_lootvyr"], "epic");
    EXPECT_EQ(b["total"], 43);
    EXPECT_EQ(b["mas"], true);  // Epic's 41 > 40 on the second page
    // The Microsoft Store's second page goes on from the first's token: without one it is empty,
    // asked of nobody, and no failure.
    EXPECT_EQ(b["fallos"], Json::array({"GOG"}));
    EXPECT_EQ(b["moneda"], "EUR");
    EXPECT_EQ(b["topes"], Json::array({5, 10, 20, 40}));
    // The names are compared in the order they were written, so moving a member in the answer
    // breaks this check as much as renaming it.
    std::vector<std::string> miembros;
    for (const auto& [k, v] : b.items()) miembros.push_back(k);
    EXPECT_EQ(miembros, (std::vector<std::string>{"juegos", "total", "mas", "fallos", "ilegibles", "moneda", "topes"}));
    EXPECT_EQ(b["ilegibles"], Json::array());

    // Bad arguments never reach a store.
    const auto antes = t.servidor.cuantas();
    r = a.despachar("shopvyr_buscar", {{"tienda", "steam"}, {"filtros", {{"texto", 5}}}, {"pagina", 0}});
    EXPECT_FALSE(r.exito);
    r = a.despachar("shopvyr_buscar", {{"tienda", "steam"}, {"filtros", Json::object()}, {"pagina", -1}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(t.servidor.cuantas(), antes);

    // GOG and Xbox still answer 500 from the set-up, so now all four fail. The first page is asked
    // because on a later one Xbox would be skipped instead of failing. One failing store only adds
    // a name to "fallos"; all of them failing makes the command fail.
    t.fijar("steam", {{}, 0, 500});
    t.fijar("epic", {{}, 0, 500});
    r = a.despachar("shopvyr_buscar", {{"tienda", "todas"}, {"filtros", Json::object()}, {"pagina", 0}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "No se ha podido hablar con las tiendas. Mira tu conexión e inténtalo otra vez.");

    // A store that answers what cannot be read is named as such, and when none can be read the
    // words do not blame the connection.
    // Each store's answer with a list of the wrong type where its games belong.
    const std::pair<const char*, const char*> garabatos[] = {
        {"steam", R"({"total_count":3,"results_html":5})"},
        {"gog", R"({"productCount":2,"products":{"a":1}})"},
        {"epic", R"({"data":{"Catalog":{"searchStore":{"elements":{"a":1}}}}})"},
        {"xbox", R"({"channels":{"c":{}},"productSummaries":{"a":1}})"},
    };
    // Inside the loop "t" is a store's name and hides the outer "t" that holds the fakes. Only the
    // body is replaced; the rest of the fake keeps its defaults, so the answer arrives normally
    // and fails only when it is read.
    auto garabato = [&](const char* tienda) {
        apoyo::TiendaFalsa f;
        for (const auto& [t, cuerpo] : garabatos)
            if (std::string_view(t) == tienda) f.cuerpo = cuerpo;
        return f;
    };
    t.fijar("gog", garabato("gog"));
    // One readable store is enough for the command to succeed, with GOG listed under "ilegibles"
    // while Epic and Xbox still answer 500.
    t.fijar("steam", {{{"Lo Tengo"}}, 1});
    r = a.despachar("shopvyr_buscar", {{"tienda", "todas"}, {"filtros", Json::object()}, {"pagina", 0}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ((*nucleo::json::analizar(r.json))["ilegibles"], Json::array({"GOG"}));
    // GOG keeps its unreadable body from before, so with these three none of the four can be read.
    for (const char* tienda : {"steam", "epic", "xbox"}) t.fijar(tienda, garabato(tienda));
    r = a.despachar("shopvyr_buscar", {{"tienda", "todas"}, {"filtros", Json::object()}, {"pagina", 0}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Las tiendas han respondido algo que no se entiende. Inténtalo más tarde.");
    // Asked alone, the store is named in the error instead of the general words about all of them.
    r = a.despachar("shopvyr_buscar", {{"tienda", "gog"}, {"filtros", Json::object()}, {"pagina", 0}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "GOG ha respondido algo que no se entiende");
}

TEST(ShopvyrAbrir, el_enlace_llega_como_un_argumento_al_abridor) {
    prueba::Maquina m;
    // Nothing listens at this address and nothing needs to: it is only the start of the links that
    // are built.
    m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", "https://steam.example");
    // The stand-in for xdg-open writes each argument it got on a line of its own.
    const auto abridor = m.raiz() / "xdg-open";
    const auto anotado = m.raiz() / "abierto.txt";
    // It appends, so the file gathers every launch in order and the later checks compare the whole
    // history. A link split at a space, or passed with an extra option, would show as an
    // additional line.
    apoyo::escribir(abridor, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + anotado.string() + "'; done\n");
    // Without the execute permission the system would refuse to run the script and every link
    // would fail to open.
    std::filesystem::permissions(abridor, std::filesystem::perms::owner_all);
    plataforma::fijar_acciones(plataforma::acciones_del_sistema({.abrir = abridor}));
    apoyo::AplicacionPrueba a;
    auto error = [&](const Json& argumentos) {
        auto r = a.despachar("shopvyr_abrir", argumentos);
        EXPECT_FALSE(r.exito);
        return r.error;
    };

    // The path goes into the link as given, plus sign included: "+620" becomes /app/+620/.
    auto r = a.despachar("shopvyr_abrir", {{"tienda", "steam"}, {"ruta", "+620"}, {"enApp", false}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    // Steam installed: its own link, one argument.
    std::filesystem::create_directories(m.unidad('C') / "Steam");
    // Written while the application is already running, and the next call must still find Steam:
    // its presence cannot be settled once at start-up.
    m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", (m.unidad('C') / "Steam").string());
    r = a.despachar("shopvyr_abrir", {{"tienda", "steam"}, {"ruta", "620"}, {"enApp", true}});
    ASSERT_TRUE(r.exito) << r.error;
    // One line for each of the two launches, the web page first and Steam's own link second.
    // Reading the file straight after the call works because the command waits for the opener to
    // end.
    EXPECT_EQ(apoyo::leer(anotado), "https://steam.example/app/+620/\nsteam://store/620\n");

    // Refused before anything runs.
    for (const auto& [tienda, ruta] : std::vector<std::pair<std::string, std::string>>{
             {"steam", "620; touch x"}, {"ubisoft", "620"}, {"gog", "$(id)"}, {"cheapshark", "a/b"}})
        EXPECT_EQ(error({{"tienda", tienda}, {"ruta", ruta}, {"enApp", false}}), "Enlace no permitido") << ruta;
    // "enApp" is missing, which is refused too: it has no default.
    EXPECT_FALSE(a.despachar("shopvyr_abrir", {{"tienda", "steam"}, {"ruta", "620"}}).exito);
    // The same two lines as before: not one of the refused calls reached the opener.
    EXPECT_EQ(apoyo::leer(anotado), "https://steam.example/app/+620/\nsteam://store/620\n");

    // The opener's failure is the command's.
    apoyo::escribir(abridor, "#!/bin/sh\nexit 4\n");
    EXPECT_EQ(error({{"tienda", "steam"}, {"ruta", "7"}, {"enApp", false}}),
              "No hay ningún programa para abrir «https://steam.example/app/7/»");
}

// A store game's card through the bridge: Steam's part, the verdict for the fixture PC, the prices
// of other stores, an answer that fits its declaration; and a card whose every source is down.
TEST(ShopvyrFicha, la_ficha_por_el_puente) {
    prueba::Maquina m;
    apoyo::TiendaSteamFalsa steam;
    apoyo::ServidorHttp precios;
    // One fake plays both the store and its API, so its count covers the requests to either.
    for (const char* v : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_API_STEAM_URL"}) m.entorno().fijar_variable(v, steam.servidor.base());
    m.entorno().fijar_variable("KESTRUN_ACTIVOS_STEAM_URL", "https://activos.example");
    m.entorno().fijar_variable("KESTRUN_PRECIOS_URL", precios.base());
    // The first call below gives only a name, and this search is what leads from "Portal 2" to app
    // 620.
    steam.busqueda("Portal 2", {{"Portal 2", 620}});
    steam.servidor.ruta("GET", "/search/results/", [](const apoyo::PeticionRecibida&) {
        return apoyo::RespuestaFalsa{200, {{"Set-Cookie", "steamCountry=ES%7Cabc; path=/"}}, "{}"};
    });
    steam.activos(620, apoyo::RespuestaFalsa{200, {}, R"({"response":{"store_items":[{"appid":620,"success":1,)"
                                                      R"("screenshots":{"all_ages_screenshots":[{"filename":"a/ss.1920x1080.jpg"}]},)"
                                                      R"("reviews":{"summary_filtered":{"review_count":10,"review_score":8}}}]}})"});
    // The fixture PC is expected to fall between the two memory figures, which gives the "minimo"
    // level. A change to either figure or to the fixture can change the verdict.
    steam.ficha(620, {{"pc_requirements", {{"minimum", "Memory: 8 GB"}, {"recommended", "Memory: 32 GB"}}}});
    precios.responder("GET", "/api/1.0/stores", 200, R"([{"storeID":"3","storeName":"GreenMan Gaming"}])");
    // One path serves two questions. The search by name gets game 7, and the request for exactly
    // "id=7" gets its deals; a query with anything added to it would get the search's answer.
    precios.ruta("GET", "/api/1.0/games", [](const apoyo::PeticionRecibida& p) {
        if (p.consulta == "id=7")
            return apoyo::RespuestaFalsa{200, {}, R"({"deals":[{"storeID":"3","dealID":"d1","price":"19.9","retailPrice":"39.99",)"
                                                  R"("savings":"50.2"}],"cheapestPriceEver":{"price":"4"}})"};
        return apoyo::RespuestaFalsa{200, {}, R"([{"gameID":"7","external":"Portal 2"}])"};
    });
    apoyo::AplicacionPrueba::Config c;
    // The hardware is fixed so that the verdict does not depend on the computer running the test.
    c.equipo = std::make_shared<apoyo::EquipoFijo>();
    apoyo::AplicacionPrueba a(c);
    auto r = a.despachar("shopvyr_ficha", {{"nombre", "Portal 2"}, {"enEpic", false}});
    ASSERT_TRUE(r.exito) << r.error;
    const Json j = Json::parse(r.json);
    EXPECT_TRUE(puente::formas::comprobar_respuesta("shopvyr_ficha", j).empty()) << r.json;
    EXPECT_EQ(j["nivel"], "minimo");
    // Made from the screenshot's file name: a/ss.1920x1080.jpg becomes a/ss.600x338.jpg, behind
    // the assets address set above.
    EXPECT_EQ(j["miniaturas"], Json::array({"https://activos.example/store_item_assets/a/ss.600x338.jpg"}));
    EXPECT_EQ(j["opiniones"], 10);
    // The service's texts are put in shape: "19.9" becomes "19.90 $", "4" becomes "4.00 $" and a
    // saving of "50.2" becomes 50. Store "3" takes its name from the list of stores. The
    // comparison is of text, so the members' order counts.
    EXPECT_EQ(j["otras"].dump(), R"({"tiendas":[{"nombre":"GreenMan Gaming","precio":"19.90 $","precio_antes":"39.99 $",)"
                                 R"("descuento":50,"oferta":"d1"}],"minimo_historico":"4.00 $"})");
    // The same card again: Steam and the prices answer from memory.
    const auto pedidas = steam.servidor.cuantas() + precios.cuantas();
    // Now the app id is given and "enEpic" is changed, and the remembered answers must still
    // serve.
    r = a.despachar("shopvyr_ficha", {{"appid", 620}, {"nombre", "Portal 2"}, {"enEpic", true}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(Json::parse(r.json)["otras"], j["otras"]);
    EXPECT_EQ(steam.servidor.cuantas() + precios.cuantas(), pedidas);
    // An app id that is no number is the bridge's refusal.
    EXPECT_FALSE(a.despachar("shopvyr_ficha", {{"appid", -1}, {"nombre", "x"}, {"enEpic", false}}).exito);
    // "enEpic" is required, while "appid" may be left out, as in the first call.
    EXPECT_FALSE(a.despachar("shopvyr_ficha", {{"nombre", "x"}}).exito);
}

TEST(ShopvyrFicha, sin_ninguna_fuente_una_ficha_vacia) {
    prueba::Maquina m;
    // Port 1 of this same machine, where no server is expected, so connections are refused at once
    // instead of waiting for a time limit.
    for (const char* v : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_API_STEAM_URL", "KESTRUN_PRECIOS_URL", "KESTRUN_TIENDA_EPIC_URL"})
        m.entorno().fijar_variable(v, "http://127.0.0.1:1");
    apoyo::AplicacionPrueba a;
    auto r = a.despachar("shopvyr_ficha", {{"appid", nullptr}, {"nombre", "Juego perdido"}, {"enEpic", true}});
    ASSERT_TRUE(r.exito) << r.error;
    // The whole text is compared: with no source the lists are empty, the counts 0, the level
    // "sin_datos" and the rest null, but no member is left out.
    EXPECT_EQ(r.json, R"({"minimo":null,"recomendado":null,"nivel":"sin_datos","estimacion":null,"capturas":[],)"
                      R"("miniaturas":[],"idioma":null,"idiomas":0,"opinion":null,"opinion_pct":null,"opinion_nota":0,)"
                      R"("opiniones":0,"apps":[],"otras":null})");
    EXPECT_TRUE(puente::formas::comprobar_respuesta("shopvyr_ficha", Json::parse(r.json)).empty());
}

}  // namespace prueba_shopvyr_app

namespace prueba_shopvyr_deseados_app {

// The wishlist through the real start-up: a wish added and refused, its keys, and the wishlist with
// prices for the account of the Steam client's login file, whose Steam wishlist adds a game.
TEST(ShopvyrDeseados, desear_claves_y_la_lista_con_la_de_steam) {
    prueba::Maquina m;
    apoyo::TiendasFalsas t;
    for (const auto& [var, valor] : t.variables()) m.entorno().fijar_variable(var, valor);
    t.fijar("steam", {{{"Primero"}, {"Segundo"}}, 2});
    std::string pedida;
    std::mutex mu;
    // The handler runs on the server's side while the test goes on, so the query it notes is
    // guarded by the mutex. The app id comes as text, "1001", and must still be matched to the
    // game "Segundo".
    t.servidor.ruta("GET", "/IWishlistService/GetWishlist/v1/", [&](const apoyo::PeticionRecibida& p) {
        std::lock_guard g(mu);
        pedida = p.consulta;
        return apoyo::RespuestaFalsa{200, {}, R"({"response":{"items":[{"appid":"1001","date_added":5}]}})"};
    });
    const auto steam = m.ruta("C:\\Steam");
    m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    // The account marked as most recent is the one whose wishlist is asked for; its id must turn
    // up in the query checked at the end.
    apoyo::escribir(steam / "config" / "loginusers.vdf", R"("users" { "76561198000000002" { "MostRecent" "1" } })");
    apoyo::AplicacionPrueba a;

    auto r = a.despachar("shopvyr_desear", {{"juegos", Json::array({{{"nombre", "Primero"}, {"tienda", "steam"}, {"ruta", "1000"},
                                                                      {"appid", 1000}, {"portada", nullptr}}})},
                                            {"si", true}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    r = a.despachar("shopvyr_desear", {{"juegos", Json::array({{{"nombre", "X"}, {"tienda", "ubisoft"}, {"ruta", "1"}}})}, {"si", true}});
    ASSERT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Enlace no permitido");
    r = a.despachar("shopvyr_deseados_claves", Json::object());
    ASSERT_TRUE(r.exito);
    // The key is the store and the path joined by a colon. The refused wish left nothing behind.
    EXPECT_EQ(r.json, R"(["steam:1000"])");

    r = a.despachar("shopvyr_deseados", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    const auto d = *nucleo::json::analizar(r.json);
    EXPECT_EQ(d["steam"], "bien");
    EXPECT_EQ(d["fallos"], Json::array());
    ASSERT_EQ(d["juegos"].size(), 2u);
    EXPECT_EQ(d["juegos"][0]["nombre"], "Primero");
    // Wished here but absent from the Steam wishlist, so not marked; "Segundo" is the reverse,
    // present only because Steam's list holds it.
    EXPECT_EQ(d["juegos"][0]["deseado_steam"], false);
    EXPECT_EQ(d["juegos"][1]["nombre"], "Segundo");
    EXPECT_EQ(d["juegos"][1]["deseado_steam"], true);
    std::lock_guard g(mu);
    EXPECT_EQ(pedida, "steamid=76561198000000002");
}

}  // namespace prueba_shopvyr_deseados_app
