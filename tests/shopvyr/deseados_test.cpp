// The wishlist file and its commands' rules, the Steam account and wishlist readers, and the
// wishlist with prices against loopback fakes of the Steam web API and the GOG catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/tienda_steam.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/deseados.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/propios.hpp"

namespace prueba_deseados {

namespace fs = std::filesystem;
using shopvyr::Deseado;

// Drives the wishlist from three sides. The Deseados fixture calls desear and then checks what is
// left on disk, as raw bytes or through the readers, because the file is the state that one call
// hands to the next. Plain tests feed VDF text, JSON and hand-built games straight to the
// functions that read or merge them. ConPrecios points the service addresses at a loopback server
// whose handlers answer from the fixture's members, so a test sets those members before it calls
// pedir and then checks the order, prices and failures of the result.
Deseado steam(std::string id, std::string nombre = "Juego") { return {std::move(nombre), "steam", std::move(id), {}, {}, 0}; }
// The braces fill Deseado by position: name, store and key first, then two optional fields and the
// time. Reordering its fields would shift the values here and in the tables below.
Deseado gog(std::string slug, std::string nombre) { return {std::move(nombre), "gog", std::move(slug), {}, {}, 0}; }

class Deseados : public ::testing::Test {
protected:
    // As a member it is built before the constructor body runs, so the machine is already in place
    // when ruta_deseados() is asked for the path.
    plataforma::prueba::Maquina m;
    fs::path ruta;

    Deseados() {
        idioma::poner_idioma("es");
        ruta = *shopvyr::ruta_deseados();
    }
    std::vector<std::string> claves() { return shopvyr::claves_deseados(); }
    // Writes steam:1 to steam:n straight to the file, in that order, so neither the limit nor the
    // reordering of desear takes part in the setup. The previous content is replaced, which lets
    // one test call it again for each case.
    void llenar(std::size_t n) {
        std::vector<Deseado> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(steam(std::to_string(i + 1)));
        fs::create_directories(ruta.parent_path());
        // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed
        // but goes on.
        ASSERT_TRUE(nucleo::escribir_atomico(ruta, shopvyr::texto_deseados(v)));
    }
    // Lists the copies set aside beside the wishlist. The prefix ends in a dot, so the live
    // deseados.json does not match. Directory order is unspecified, so an index means something
    // only once the size is known to be one.
    std::vector<fs::path> apartados() {
        std::vector<fs::path> r;
        for (const auto& e : fs::directory_iterator(ruta.parent_path()))
            if (e.path().filename().string().starts_with("deseados.json.")) r.push_back(e.path());
        return r;
    }
};

TEST_F(Deseados, archivo_bonito_con_appid_y_portada_siempre_y_la_hora_del_reloj) {
    Deseado d = steam("620", "Portal 2");
    d.appid = 620;
    d.portada = "http://x/p.jpg";  // not https: dropped
    d.anadido = 5;                 // given times are ignored
    ASSERT_TRUE(shopvyr::desear({d}, true));
    // Compared byte for byte: two-space indent, fixed key order and no newline at the end. The
    // dropped cover still leaves its key, as null, and the time is the machine's 1750000000
    // instead of the 5 given above.
    EXPECT_EQ(apoyo::leer(ruta),
              "[\n  {\n    \"nombre\": \"Portal 2\",\n    \"tienda\": \"steam\",\n    \"ruta\": \"620\",\n    \"appid\": 620,\n"
              "    \"portada\": null,\n    \"anadido\": 1750000000\n  }\n]");
    EXPECT_EQ(claves(), std::vector<std::string>{"steam:620"});
    // Removing the last entry leaves an empty array in the file; the file itself is not deleted.
    ASSERT_TRUE(shopvyr::desear({d}, false));
    EXPECT_EQ(apoyo::leer(ruta), "[]");
}

TEST_F(Deseados, el_mas_nuevo_primero_y_repetir_lo_sube_sin_contarlo_dos_veces) {
    ASSERT_TRUE(shopvyr::desear({steam("1")}, true));
    ASSERT_TRUE(shopvyr::desear({steam("2")}, true));
    EXPECT_EQ(claves(), (std::vector<std::string>{"steam:2", "steam:1"}));
    ASSERT_TRUE(shopvyr::desear({steam("1")}, true));
    EXPECT_EQ(claves(), (std::vector<std::string>{"steam:1", "steam:2"}));
    // Identity is byte for byte; several given: the last ends first.
    ASSERT_TRUE(shopvyr::desear({gog("a", "A"), gog("b", "B")}, true));
    // Entries are put in front one at a time: from 1, 2 the list becomes a, 1, 2 and then b, a, 1,
    // 2.
    EXPECT_EQ(claves(), (std::vector<std::string>{"gog:b", "gog:a", "steam:1", "steam:2"}));
    // Removing an entry that is not there counts as success and changes nothing, so the four stay.
    ASSERT_TRUE(shopvyr::desear({gog("no-esta", "X")}, false));
    EXPECT_EQ(claves().size(), 4u);
}

TEST_F(Deseados, el_tope_de_300_se_mira_antes_de_cada_entrada) {
    struct Caso {
        std::size_t hay;
        std::vector<Deseado> dados;
        bool bien;
    };
    // The count is taken after an equal entry has been removed. With 300 stored, steam:5 drops the
    // list to 299 and then fits as the 300th. With 299 stored, 9001 would fit but 9002 would not,
    // and the whole call fails.
    const Caso casos[] = {
        {299, {steam("9001")}, true},                 // the 300th fits
        {300, {steam("9001")}, false},                // the 301st does not
        {300, {steam("5")}, true},                    // already there: removed before the count
        {299, {steam("9001"), steam("9002")}, false}, // 299 + 2: neither stored
    };
    for (const auto& c : casos) {
        llenar(c.hay);
        // Kept to show that a refused call leaves the same bytes, even when its first entry would
        // have fitted.
        const auto antes = apoyo::leer(ruta);
        auto r = shopvyr::desear(c.dados, true);
        EXPECT_EQ(static_cast<bool>(r), c.bien) << c.hay << " + " << c.dados.size();
        if (!r) {
            EXPECT_EQ(r.mensaje(), "Tu lista de deseados está llena (300)");
            EXPECT_EQ(apoyo::leer(ruta), antes);
        } else {
            // The last entry given ends in front, so this holds for a new entry and for one that
            // was moved up.
            EXPECT_EQ(claves().front(), "steam:" + c.dados.back().ruta);
            EXPECT_LE(claves().size(), 300u);
        }
    }
    // The language is shared state and is left in English here; both fixtures of these tests set
    // Spanish again in their constructors.
    idioma::poner_idioma("en");
    llenar(300);
    EXPECT_EQ(shopvyr::desear({steam("9001")}, true).mensaje(), "Your wishlist is full (300)");
}

TEST_F(Deseados, entradas_rechazadas_y_recortes) {
    // One reason for each: an unknown store, a Steam key that is not a number, a space in an Epic
    // key, a store name in the wrong case, and a name made only of white space, the wide U+3000
    // included.
    const Deseado malos[] = {
        {"X", "ubisoft", "1", {}, {}, 0}, {"X", "steam", "abc", {}, {}, 0}, {"X", "epic", "a b", {}, {}, 0},
        {"X", "Steam", "620", {}, {}, 0}, {" \t\u3000", "steam", "620", {}, {}, 0},
    };
    ASSERT_TRUE(shopvyr::desear({steam("1")}, true));
    const auto antes = apoyo::leer(ruta);
    for (const auto& d : malos) {
        for (bool si : {true, false}) {
            // A good entry goes before the bad one, so the unchanged file checked after the loop
            // also proves that a batch is refused whole. Removing applies the same checks as
            // adding.
            auto r = shopvyr::desear({steam("2"), d}, si);
            ASSERT_FALSE(r) << d.tienda << ":" << d.ruta;
            EXPECT_EQ(r.mensaje(), "Enlace no permitido");
        }
    }
    EXPECT_EQ(apoyo::leer(ruta), antes);

    std::string largo;
    for (int i = 0; i < 250; ++i) largo += "é";
    Deseado d = steam("7", largo);
    d.portada = "https://img/" + std::string(480, 'a');  // 491 bytes: kept
    Deseado e = steam("8");
    e.portada = "https://img/" + std::string(488, 'a');  // 500 bytes: dropped
    ASSERT_TRUE(shopvyr::desear({d, e}, true));
    auto lista = shopvyr::leer_deseados();
    // Newest first: index 0 is steam:8, whose cover was too long, index 1 is steam:7 with its name
    // cut, and index 2 is the steam:1 stored at the start.
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_FALSE(lista[0].portada);
    EXPECT_EQ(lista[1].nombre, std::string(largo, 0, 400));  // 200 characters of two bytes
    EXPECT_EQ(lista[1].portada, d.portada);
}

TEST_F(Deseados, lectura_flexible_y_estricta) {
    fs::create_directories(ruta.parent_path());
    apoyo::escribir(ruta, R"([{"nombre":"A","tienda":"gog","ruta":"a","appid":null,"extra":1},
                             {"nombre":"B","tienda":"steam","ruta":"2","anadido":7}])");
    // An unknown key is ignored, a null appid reads as none and a missing time reads as 0. The
    // order is the file's own: A stays first although B has the later time.
    auto l = shopvyr::leer_deseados();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_FALSE(l[0].appid);
    EXPECT_EQ(l[0].anadido, 0);
    EXPECT_EQ(l[1].anadido, 7);
    // Strict on shape: the top level must be an array, the name must be present and be text, and
    // an appid must be a whole number.
    for (const char* malo : {R"({})", "[", R"([{"tienda":"steam","ruta":"1"}])", R"([{"nombre":1,"tienda":"steam","ruta":"1"}])",
                             R"([{"nombre":"A","tienda":"steam","ruta":"1","appid":1.5}])", R"([] [])"}) {
        auto j = nucleo::json::analizar(malo);
        // Text that does not parse yields no value to convert, so the check applies to the cases
        // that are valid JSON with the wrong content.
        if (j) EXPECT_FALSE(shopvyr::deseados_de_json(*j)) << malo;
    }
}

TEST_F(Deseados, un_archivo_danado_se_aparta_y_sigue_ahi_tras_desear) {
    fs::create_directories(ruta.parent_path());
    // One negative appid spoils the whole file, not just its entry, so the list reads as empty.
    const std::string danado = R"([{"nombre":"A","tienda":"steam","ruta":"1","appid":-1}])";
    apoyo::escribir(ruta, danado);
    EXPECT_TRUE(claves().empty());
    ASSERT_TRUE(shopvyr::desear({steam("620")}, true));
    EXPECT_EQ(claves(), std::vector<std::string>{"steam:620"});
    // Exactly one copy, although the file was both read and written since, and it holds the
    // original bytes.
    auto aparte = apartados();
    ASSERT_EQ(aparte.size(), 1u);
    EXPECT_EQ(apoyo::leer(aparte[0]), danado);
}

TEST_F(Deseados, un_archivo_que_no_se_puede_leer_no_se_pisa) {
    // A folder where the file should be: there, but unreadable as a file.
    fs::create_directories(ruta / "x");
    auto r = shopvyr::desear({steam("620")}, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo leer «deseados.json»");
    EXPECT_TRUE(fs::is_directory(ruta / "x"));
}

TEST(CuentaSteam, la_mas_reciente_luego_la_de_hora_mayor) {
    struct Caso {
        const char* vdf;
        std::optional<std::string> cuenta;
    };
    // MostRecent wins over a later time: 100 beats 900 in the first case. Without it the greater
    // Timestamp wins, and on a tie the later entry does. An id of 16 digits is passed over even
    // when marked as most recent, while a Timestamp that is not a number still leaves its account
    // eligible. The case of the outer key does not matter.
    const Caso casos[] = {
        {R"("users" { "76561198000000001" { "MostRecent" "0" "Timestamp" "900" }
                      "76561198000000002" { "MostRecent" "1" "Timestamp" "100" } })", "76561198000000002"},
        {R"("users" { "76561198000000001" { "Timestamp" "900" } "76561198000000002" { "Timestamp" "+100" } })",
         "76561198000000001"},
        {R"("users" { "76561198000000001" { "Timestamp" "5" } "76561198000000002" { "Timestamp" "5" } })", "76561198000000002"},
        {R"("Users" { "7656119800000001" { "MostRecent" "1" } "76561198000000003" { "Timestamp" "x" } })", "76561198000000003"},
        {R"("users" { "7656119800000001" { "MostRecent" "1" } })", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(shopvyr::cuenta_de_login(c.vdf), c.cuenta) << c.vdf;
}

TEST(ListaSteam, orden_por_fecha_tope_de_300_y_appid_en_texto) {
    // The item without an appid is dropped although its date is the newest. Dates 300, 200 (given
    // as text) and 100 give 2, 3, 1, and 4 comes last because it has no date.
    Json items = Json::array({{{"appid", 1}, {"date_added", 100}}, {{"appid", "2"}, {"date_added", 300}},
                              {{"date_added", 999}}, {{"appid", 3}, {"date_added", "200"}}, {{"appid", 4}}});
    EXPECT_EQ(shopvyr::ids_lista_steam(Json{{"response", {{"items", items}}}}), (std::vector<std::uint64_t>{2, 3, 1, 4}));
    // The cut comes after sorting, so the oldest are lost: of 0 to 349, the 300 kept run from 349
    // down to 50.
    Json muchos = Json::array();
    for (int i = 0; i < 350; ++i) muchos.push_back({{"appid", i}, {"date_added", i}});
    auto ids = shopvyr::ids_lista_steam(Json{{"response", {{"items", muchos}}}});
    ASSERT_EQ(ids.size(), 300u);
    EXPECT_EQ(ids.front(), 349u);
    EXPECT_EQ(ids.back(), 50u);
    // An answer without items is an empty list, not an error.
    EXPECT_TRUE(shopvyr::ids_lista_steam(Json{{"response", Json::object()}}).empty());
}

TEST(AnadirResultado, por_appid_o_por_nombre_sin_claves_contrarias) {
    // Builds a game with a single store price, the form in which a search result arrives to be
    // merged.
    auto juego = [](std::string tienda, std::string nombre, std::string ruta, std::optional<std::uint64_t> appid = {}) {
        auto g = shopvyr::juego_nuevo(tienda, nombre);
        g.appid = appid;
        shopvyr::PrecioTienda p;
        p.tienda = tienda;
        p.ruta = ruta;
        g.precios.push_back(p);
        return g;
    };
    std::vector<shopvyr::JuegoTienda> l;
    shopvyr::anadir_resultado(l, juego("steam", "Some Game", "1", 1));
    shopvyr::anadir_resultado(l, juego("gog", "SOME-GAME!", "some_game"));  // name key: merges
    shopvyr::anadir_resultado(l, juego("steam", "Some Game", "2", 2));      // steam under another key: apart
    shopvyr::anadir_resultado(l, juego("epic", "Otro", "otro", 1));         // same appid: merges
    shopvyr::anadir_resultado(l, juego("xbox", "!!!", "x"));                 // empty key: never by name
    shopvyr::anadir_resultado(l, juego("epic", "???", "y"));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].precios.size(), 3u);
    EXPECT_EQ(l[1].appid, 2u);
}

// The Steam web API (wishlist and items) and the GOG catalogue on one loopback server.
class ConPrecios : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp s{8};
    shopvyr::Estado e{"1.0"};
    // Atomic because catalogue requests overlap on the server: en_curso counts those being
    // answered now and maximo keeps the highest count seen.
    std::atomic<int> en_curso{0}, maximo{0};
    // Read when a request arrives, so a test can change it, or estado_items, between two calls to
    // pedir.
    std::string lista = R"({"response":{"items":[]}})";
    int estado_items = 200;
    std::vector<std::string> gog_pedidos;
    std::mutex mu;

    ConPrecios() {
        idioma::poner_idioma("es");
        e.fijar_pais("ES");
        // All four addresses lead to the same server, which tells the services apart by path.
        m.entorno().fijar_variable("KESTRUN_API_STEAM_URL", s.url(""));
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", s.url(""));
        m.entorno().fijar_variable("KESTRUN_CATALOGO_GOG_URL", s.url(""));
        m.entorno().fijar_variable("KESTRUN_PRECIOS_URL", s.url(""));
        s.ruta("GET", "/IWishlistService/GetWishlist/v1/", [this](const apoyo::PeticionRecibida&) {
            return apoyo::RespuestaFalsa{200, {}, lista};
        });
        s.ruta("GET", "/IStoreBrowseService/GetItems/v1/", [this](const apoyo::PeticionRecibida& p) {
            if (estado_items != 200) return apoyo::RespuestaFalsa{estado_items, {}, "no"};
            // Answers just the ids asked for. The name it gives differs from the names stored
            // locally, so a test can tell which of the two ended in the result.
            auto entrada = nucleo::json::analizar(apoyo::TiendaSteamFalsa::valor(p.consulta, "input_json"));
            Json items = Json::array();
            for (const auto& id : (*entrada)["ids"]) {
                auto n = id["appid"].get<std::uint64_t>();
                items.push_back({{"appid", n}, {"success", 1}, {"name", "Steam " + std::to_string(n)},
                                 {"best_purchase_option", {{"formatted_final_price", "9,99€"}, {"final_price_in_cents", "999"}}}});
            }
            return apoyo::RespuestaFalsa{200, {}, nucleo::json::escribir(Json{{"response", {{"store_items", items}}}})};
        });
        s.ruta("GET", "/v1/catalog", [this](const apoyo::PeticionRecibida& p) {
            const int ahora = ++en_curso;
            // Raises maximo without a lock. A failed exchange reloads m0, so the loop ends once
            // the value is stored or another request has recorded one at least as high: with ahora
            // 3, finding 4 stops it.
            for (int m0 = maximo; ahora > m0 && !maximo.compare_exchange_weak(m0, ahora);) {}
            // Held so the lookups of one batch overlap: the server side waits, the test does not.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            --en_curso;
            const auto termino = apoyo::TiendaSteamFalsa::valor(p.consulta, "query");
            {
                // Requests overlap, and push_back on a shared vector needs the lock.
                std::lock_guard g(mu);
                gog_pedidos.push_back(termino);
            }
            // The same product whatever the query, so only a wishlist entry whose key is juego-gog
            // can match it.
            Json productos = Json::array({{{"slug", "juego-gog"}, {"title", "Juego GOG"},
                                           {"price", {{"final", "7,49 €"}, {"finalMoney", {{"amount", "7.49"}, {"currency", "EUR"}}}}}}});
            return apoyo::RespuestaFalsa{200, {}, nucleo::json::escribir(Json{{"productCount", 1}, {"products", productos}})};
        });
    }
    // Asks with an account by default, and with an empty index of owned games.
    shopvyr::Deseados pedir(std::optional<std::string> cuenta = "76561198000000002") {
        return shopvyr::deseados_con_precios(e, cuenta, [] { return shopvyr::IndicePropios{}; });
    }
    static std::vector<std::string> nombres(const shopvyr::Deseados& d) {
        std::vector<std::string> v;
        for (const auto& g : d.juegos) v.push_back(g.nombre);
        return v;
    }
};

TEST_F(ConPrecios, sin_cuenta_ni_lista_nada) {
    auto d = pedir(std::nullopt);
    EXPECT_TRUE(d.juegos.empty());
    // Having no account is a state of its own, not a failure, so fallos stays empty.
    EXPECT_EQ(d.steam, "sin_cuenta");
    EXPECT_TRUE(d.fallos.empty());
    EXPECT_EQ(shopvyr::deseados_json(d).dump(), R"({"juegos":[],"steam":"sin_cuenta","fallos":[]})");
}

TEST_F(ConPrecios, lista_local_con_precios_y_la_de_steam_detras) {
    ASSERT_TRUE(shopvyr::desear({{"Oferta", "cheapshark", "abc%3D", {}, {}, 0}}, true));
    // Stored from oldest to newest: Oferta, GOG 0 to 5, Juego GOG, Portal 2. The result shows them
    // in reverse.
    std::vector<Deseado> gogs;
    for (int i = 0; i < 6; ++i) gogs.push_back(gog("no-" + std::to_string(i), "GOG " + std::to_string(i)));
    gogs.push_back(gog("juego-gog", "Juego GOG"));
    ASSERT_TRUE(shopvyr::desear(gogs, true));
    ASSERT_TRUE(shopvyr::desear({steam("620", "Portal 2")}, true));
    // 620 is also in the local list and comes as text, yet it must be recognised as the same game;
    // only 730 is added, after the local entries.
    Json items = Json::array({{{"appid", "620"}, {"date_added", 5}}, {{"appid", 730}, {"date_added", 9}}});
    lista = nucleo::json::escribir(Json{{"response", {{"items", items}}}});

    auto d = pedir();
    EXPECT_EQ(d.steam, "bien");
    EXPECT_TRUE(d.fallos.empty());
    // Portal 2 appears as Steam 620 because the name from the store replaces the stored one.
    EXPECT_EQ(nombres(d), (std::vector<std::string>{"Steam 620", "Juego GOG", "GOG 5", "GOG 4", "GOG 3", "GOG 2", "GOG 1",
                                                    "GOG 0", "Oferta", "Steam 730"}));
    EXPECT_TRUE(d.juegos[0].deseado_steam);  // the local entry's place, marked from Steam's list
    EXPECT_EQ(d.juegos[0].precios.at(0).precio, "9,99€");
    EXPECT_EQ(d.juegos[1].precios.at(0).ruta, "juego-gog");
    // 7.49 EUR held as whole cents.
    EXPECT_EQ(d.juegos[1].precios.at(0).centimos, 749);
    EXPECT_FALSE(d.juegos[2].precios.at(0).precio);  // no match with its slug: bare
    EXPECT_EQ(d.juegos[2].precios.at(0).ruta, "no-5");
    EXPECT_EQ(d.juegos[8].precios.at(0).tienda, "cheapshark");
    EXPECT_TRUE(d.juegos[9].deseado_steam);
    // One lookup for each of the seven GOG entries. At most five may run at once, and at least two
    // must have overlapped, or the upper bound would prove nothing.
    EXPECT_EQ(gog_pedidos.size(), 7u);
    EXPECT_LE(maximo.load(), 5);
    EXPECT_GE(maximo.load(), 2);
}

TEST_F(ConPrecios, fallos_de_steam) {
    ASSERT_TRUE(shopvyr::desear({steam("1", "Uno"), steam("2", "Dos")}, true));
    estado_items = 503;
    lista = R"({"response":{}})";
    auto d = pedir();
    EXPECT_EQ(d.steam, "vacia");
    // The item details failed with 503, so Steam is named as a failure, but the games stay with
    // their stored names and no price. The wishlist answer itself was good and merely empty, hence
    // vacia.
    EXPECT_EQ(d.fallos, std::vector<std::string>{"Steam"});
    EXPECT_EQ(nombres(d), (std::vector<std::string>{"Dos", "Uno"}));
    EXPECT_FALSE(d.juegos[0].precios.at(0).precio);
    lista = "no json";
    // An answer that is not JSON counts as no network. The second call sees it, so the first
    // wishlist answer was not reused.
    EXPECT_EQ(pedir().steam, "sin_red");
}

}  // namespace prueba_deseados
