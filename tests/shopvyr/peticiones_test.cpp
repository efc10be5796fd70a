// The store requests against a loopback fake of the Steam store: the JSON readers, the country
// cookie, one detection for many threads and its back-off, the item batch and its failures.
#include "shopvyr/peticiones.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/rutas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_peticiones {

// The parse result is dereferenced without a check, so pass only text known to be valid JSON.
// Tests that want to see a parse failure call nucleo::json::analizar themselves and look at its
// result.
Json leer(const char* t) { return *nucleo::json::analizar(t); }

TEST(LectoresJson, enteros_de_numero_y_de_texto) {
    const auto j = leer(R"({"a":{"n":42,"s":"42","mas":"+42","menos":"-7","f":4.5,"sf":"4.5","v":"","signo":"-",
        "esp":" 5","g":9223372036854775807,"grande":9223372036854775808,"neg":-9223372036854775808,"entero_f":3.0,
        "sg":"9223372036854775808","b":true,"o":{},"nulo":null}})");
    // A number and its decimal text are read alike, sign included, but the whole text must be the
    // integer: " 5", "-" and "4.5" give nothing. The limits are exact: 9223372036854775807 passes,
    // while one more gives nullopt instead of wrapping round, both as a number and as text. 3.0
    // counts as 3 because it has no fraction; true is not taken as 1.
    const std::pair<const char*, std::optional<std::int64_t>> casos[] = {
        {"n", 42},  {"s", 42},  {"mas", 42},  {"menos", -7},  {"f", std::nullopt}, {"sf", std::nullopt},
        {"v", std::nullopt}, {"signo", std::nullopt}, {"esp", std::nullopt}, {"g", INT64_MAX},
        {"grande", std::nullopt}, {"neg", INT64_MIN}, {"entero_f", 3}, {"sg", std::nullopt}, {"b", std::nullopt},
        {"o", std::nullopt}, {"nulo", std::nullopt}, {"falta", std::nullopt},
    };
    for (const auto& [clave, esperado] : casos) EXPECT_EQ(shopvyr::entero_json(j, {"a", clave}), esperado) << clave;
    // A step through something that is not an object stops the walk.
    EXPECT_EQ(shopvyr::entero_json(j, {"a", "n", "x"}), std::nullopt);
    // An array is not walked by key, so "0" does not reach its first element.
    EXPECT_EQ(shopvyr::entero_json(leer("[1]"), {"0"}), std::nullopt);
    // With an empty path no step is taken and the root itself is read, here the number 7.
    EXPECT_EQ(shopvyr::entero_json(leer("7"), {}), 7);
}

// The opposite of entero_json, which accepts both forms: a number is not turned into text here, so
// callers get nullopt for {"n":1} and not "1". A missing key, a null and a wrong type all look the
// same to the caller.
TEST(LectoresJson, textos_solo_de_cadenas) {
    const auto j = leer(R"({"a":{"t":"hola","n":1,"nulo":null}})");
    EXPECT_EQ(shopvyr::texto_json(j, {"a", "t"}), "hola");
    EXPECT_EQ(shopvyr::texto_json(j, {"a", "n"}), std::nullopt);
    EXPECT_EQ(shopvyr::texto_json(j, {"a", "nulo"}), std::nullopt);
    EXPECT_EQ(shopvyr::texto_json(j, {"b", "t"}), std::nullopt);
}

TEST(Galletas, el_pais_de_steamcountry) {
    // The country is what stands between "steamCountry=" and the encoded bar %7C, and it must be
    // exactly two ASCII letters, which come back in upper case. The name is matched with its case.
    // The row with \xc3\xb1 is one character in two bytes: a check of the length alone would let
    // it through, so the letters must be tested too.
    const std::pair<const char*, std::optional<std::string>> casos[] = {
        {"steamCountry=ES%7C1a2b3c4d5e", "ES"},
        {"steamCountry=es%7Cabc; path=/; secure", "ES"},
        {"steamCountry=a1%7Cabcdef", std::nullopt},
        {"steamCountry=ESP%7Cabc", std::nullopt},
        {"steamCountry=ES", "ES"},
        {"steamCountry", std::nullopt},
        {"steamCountry=ES; path=/", std::nullopt},    // no bar: the whole rest is read
        {"steamcountry=ES%7Cabcdef", std::nullopt},
        {"sessionid=abc%7Cdef", std::nullopt},
        {"steamCountry=%7Cabcdef", std::nullopt},
        {"steamCountry=\xc3\xb1%7Cabc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [valor, pais] : casos) EXPECT_EQ(shopvyr::pais_de_galleta(valor), pais) << valor;
}

TEST(Galletas, la_ultima_de_varias_gana) {
    shopvyr::Estado e;
    nucleo::http::Respuesta r;
    // With no cookies at all the state must stay as it was, here without a country.
    shopvyr::pais_de_cookies(e, r);
    EXPECT_EQ(e.pais(), std::nullopt);
    // The order is the point: "fr" replaces the earlier ES, and the unusable "a1" after it must
    // not wipe FR out again. An unrelated cookie in between changes nothing.
    r.galletas = {"steamCountry=ES%7Cabcdef", "sessionid=1", "steamCountry=fr%7Cxyzxyz", "steamCountry=a1%7Cxyzxyz"};
    shopvyr::pais_de_cookies(e, r);
    EXPECT_EQ(e.pais(), "FR");
}

TEST(Idiomas, nombres_y_numeros_de_steam) {
    EXPECT_EQ(shopvyr::idioma_steam("es"), "spanish");
    EXPECT_EQ(shopvyr::idiomas_steam("es"), (std::vector<std::int64_t>{5, 27}));
    EXPECT_EQ(shopvyr::idiomas_steam("pt-BR"), (std::vector<std::int64_t>{22, 11}));
    EXPECT_EQ(shopvyr::idiomas_steam("en"), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(shopvyr::idioma_steam("zh-CN"), "schinese");
    // An unknown language still gets a name, "english", but an empty list of numbers. That differs
    // from "en", which gives {0}, so a caller can tell "no known number" from English.
    for (const char* otro : {"ca", "ar", "xx"}) {
        EXPECT_EQ(shopvyr::idioma_steam(otro), "english") << otro;
        EXPECT_TRUE(shopvyr::idiomas_steam(otro).empty()) << otro;
    }
}

// The sentence follows the interface language in force at the time of the call. That language is
// set outside any object of the test and outlives the statement that sets it, so the test ends by
// putting "es" back.
TEST(Idiomas, la_frase_de_fallo_en_el_idioma_de_la_interfaz) {
    idioma::poner_idioma("es");
    EXPECT_EQ(shopvyr::error_tienda("Epic Games"), "No se ha podido hablar con Epic Games");
    idioma::poner_idioma("en");
    EXPECT_EQ(shopvyr::error_tienda("GOG"), "Couldn't reach GOG");
    idioma::poner_idioma("es");
}

// Shared ground for the store tests: the environment sends the requests to a loopback server, and
// each test gets a fresh state with no country known. Tests count the requests that reach the
// server to tell an answer from memory from one that was asked for.
class Tienda : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::ServidorHttp servidor{2};
    shopvyr::Estado e{"1.2.3"};
    Tienda() {
        // The store and the API share one server, so servidor.cuantas() counts requests to both. A
        // test that expects one request therefore also proves that no country detection ran beside
        // it.
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", servidor.base());
        m.entorno().fijar_variable("KESTRUN_API_STEAM_URL", servidor.base());
        // MX is the fallback region here. It differs from the countries the cookies carry (DE, PT)
        // and from the US default, so the result alone shows where a country came from.
        m.entorno().fijar_variable("LANG", "es_MX.UTF-8");
        idioma::poner_idioma("es");
    }
    void galleta(std::string valor, std::chrono::milliseconds demora = {}) {
        // The handler runs after this method has returned, so it captures valor and demora by
        // copy; references would dangle. Calling the method again replaces the answer, which the
        // back-off test relies on. The sessionid cookie comes first so that the reader has to look
        // past a cookie that is not the country.
        servidor.ruta("GET", "/search/results/", [valor, demora](const apoyo::PeticionRecibida&) {
            return apoyo::RespuestaFalsa{200, {{"Set-Cookie", "sessionid=1; path=/"}, {"Set-Cookie", valor}}, "{}", demora};
        });
    }
};

TEST_F(Tienda, dos_hilos_averiguan_el_pais_con_una_peticion) {
    // The answer is held back so that the second thread asks while the first one's request runs.
    galleta("steamCountry=de%7Cabcdef; path=/; expires=Wed, 21 Oct 2037 07:28:00 GMT",
            std::chrono::milliseconds{300});
    // Each thread writes its own string, and both are read only after the joins, so the strings
    // need no lock. They are declared before the threads because a jthread joins when destroyed,
    // and the strings must still exist then.
    std::string a, b;
    std::jthread uno([&] { a = shopvyr::pais_steam(e); });
    std::jthread dos([&] { b = shopvyr::pais_steam(e); });
    uno.join();
    dos.join();
    EXPECT_EQ(a, "DE");
    EXPECT_EQ(b, "DE");
    // This has to be an ASSERT: the next line indexes the first request and must not run if there
    // is none.
    ASSERT_EQ(servidor.cuantas(), 1u);
    EXPECT_EQ(servidor.peticiones()[0].consulta, "infinite=1&count=1");
    // Filled once: no further detection runs.
    EXPECT_EQ(shopvyr::pais_steam(e), "DE");
    EXPECT_EQ(servidor.cuantas(), 1u);
}

TEST_F(Tienda, sin_pais_en_la_galleta_espera_300_segundos) {
    galleta("steamCountry=a1%7Cabcdef");
    // Without a Steam country the region of the interface language stands in, and is not kept.
    EXPECT_EQ(shopvyr::pais_steam(e), "MX");
    EXPECT_EQ(servidor.cuantas(), 1u);
    EXPECT_EQ(e.pais(), std::nullopt);
    m.reloj().avanzar(std::chrono::seconds{299});
    EXPECT_EQ(shopvyr::pais_steam(e), "MX");
    EXPECT_EQ(servidor.cuantas(), 1u);
    // 299 s + 999 ms = 299.999 s, still inside the wait. The extra millisecond below completes 300
    // s, and at exactly that point a new request is allowed.
    m.reloj().avanzar(std::chrono::milliseconds{999});
    EXPECT_EQ(shopvyr::pais_steam(e), "MX");
    EXPECT_EQ(servidor.cuantas(), 1u);
    // The new cookie is in place before the wait ends, so PT can only come from the second
    // request.
    galleta("steamCountry=PT%7Cabcdef");
    m.reloj().avanzar(std::chrono::milliseconds{1});
    EXPECT_EQ(shopvyr::pais_steam(e), "PT");
    EXPECT_EQ(servidor.cuantas(), 2u);
}

TEST_F(Tienda, una_tienda_que_no_contesta_tambien_espera) {
    servidor.responder("GET", "/search/results/", 503, "no");
    // A LANG without a region leaves nothing to take a country from, so the fallback is US.
    m.entorno().fijar_variable("LANG", "es.UTF-8");
    EXPECT_EQ(shopvyr::pais_steam(e), "US");
    EXPECT_EQ(shopvyr::pais_steam(e), "US");
    EXPECT_EQ(servidor.cuantas(), 1u);
    // The search's own failures count as failed detections too.
    m.reloj().avanzar(std::chrono::seconds{300});
    // The 300 s have just passed, so the next call would ask again. Noting an attempt starts the
    // wait anew, and the count stays at 1.
    shopvyr::anotar_intento_pais(e);
    EXPECT_EQ(shopvyr::pais_steam(e), "US");
    EXPECT_EQ(servidor.cuantas(), 1u);
}

TEST_F(Tienda, pais_conocido_nunca_pregunta) {
    // The region counts only as a two-letter country: the 419 in es_419 is a number, so it falls
    // to US like a LANG with no region.
    const std::pair<const char*, const char*> casos[] = {
        {"es_MX.UTF-8", "MX"}, {"es_419.UTF-8", "US"}, {"es.UTF-8", "US"}, {"C", "US"}};
    for (const auto& [lang, pais] : casos) {
        m.entorno().fijar_variable("LANG", lang);
        EXPECT_EQ(shopvyr::pais_conocido(e), pais) << lang;
    }
    // LANG still holds "C" from the last case, so JP shows that a country kept in the state goes
    // before the environment.
    e.fijar_pais("JP");
    EXPECT_EQ(shopvyr::pais_conocido(e), "JP");
    EXPECT_EQ(servidor.cuantas(), 0u);
}

// Adds an item service that echoes every id it is asked for as a successful item, so results can
// be traced back to the ids sent. A test that needs another answer puts its own on the same path.
class Articulos : public Tienda {
protected:
    // The number of ids in each batch, in order of arrival.
    std::vector<std::size_t> lotes;
    // Zero-based index of the batch that answers 500. Indexes start at 0, so -1 matches none.
    int fallar_lote = -1;
    Articulos() {
        servidor.ruta("GET", "/IStoreBrowseService/GetItems/v1/", [this](const apoyo::PeticionRecibida& p) {
            auto entrada = nucleo::json::analizar(apoyo::TiendaSteamFalsa::valor(p.consulta, "input_json"));
            const auto n = entrada ? (*entrada)["ids"].size() : 0;
            // Recorded before the failure is decided, so a failing batch is counted too: with
            // fallar_lote = 2 the third batch makes size() 3, and 3 - 1 == 2 triggers the 500.
            lotes.push_back(n);
            if (static_cast<int>(lotes.size()) - 1 == fallar_lote) return apoyo::RespuestaFalsa{500, {}, "error"};
            Json items = Json::array();
            for (const auto& id : (*entrada)["ids"]) items.push_back(Json{{"appid", id["appid"]}, {"success", 1}});
            return apoyo::RespuestaFalsa{200, {}, nucleo::json::escribir(Json{{"response", {{"store_items", items}}}})};
        });
    }
    // Ids run from 1000 up, so the item at position i must have appid 1000 + i. That makes a wrong
    // order or a lost batch visible.
    static std::vector<std::uint64_t> ids(std::size_t n) {
        std::vector<std::uint64_t> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(1000 + i);
        return v;
    }
};

TEST_F(Articulos, de_50_en_50_y_en_su_orden) {
    auto r = shopvyr::articulos_steam(e, ids(120), false);
    ASSERT_TRUE(r) << r.mensaje();
    // 120 ids split as 50 + 50 + 20. Item 119, checked below, is the last of the third batch, so
    // the batches must be joined in the order they were asked for.
    EXPECT_EQ(lotes, (std::vector<std::size_t>{50, 50, 20}));
    ASSERT_EQ(r->size(), 120u);
    EXPECT_EQ((*r)[0]["appid"], 1000);
    EXPECT_EQ((*r)[119]["appid"], 1119);
}

TEST_F(Articulos, un_lote_que_falla_hace_fallar_la_llamada) {
    // The last batch fails after two good ones. The 100 items already received are not handed out
    // as a partial result; the whole call fails.
    fallar_lote = 2;
    auto r = shopvyr::articulos_steam(e, ids(120), false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido hablar con Steam");
    EXPECT_EQ(lotes.size(), 3u);
}

TEST_F(Articulos, fuera_los_fallidos_y_los_ocultos) {
    // One rule per item. 2 fails with a success other than 1, 5 has no success at all, and 3
    // succeeds as the text "1" but is hidden. 4 stays because "+1" reads as the integer 1. 6 stays
    // because its visible is the number 0, and only a boolean false hides an item.
    servidor.responder("GET", "/IStoreBrowseService/GetItems/v1/", 200,
                       R"({"response":{"store_items":[{"appid":1,"success":1},{"appid":2,"success":2},
                          {"appid":3,"success":"1","visible":false},{"appid":4,"success":"+1","visible":true},
                          {"appid":5},{"appid":6,"success":1,"visible":0}]}})");
    auto r = shopvyr::articulos_steam(e, std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6}, true);
    ASSERT_TRUE(r) << r.mensaje();
    std::vector<std::int64_t> quedan;
    for (const auto& a : *r) quedan.push_back(a["appid"].get<std::int64_t>());
    EXPECT_EQ(quedan, (std::vector<std::int64_t>{1, 4, 6}));
}

TEST_F(Articulos, una_respuesta_sin_lista_o_que_no_es_json) {
    // An object where the list should be counts as no items, not as a failure. A body that is not
    // JSON does fail, and with the parser's own message instead of the sentence about not reaching
    // the store.
    servidor.responder("GET", "/IStoreBrowseService/GetItems/v1/", 200, R"({"response":{"store_items":{}}})");
    auto r = shopvyr::articulos_steam(e, std::vector<std::uint64_t>{1}, false);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_TRUE(r->empty());
    servidor.responder("GET", "/IStoreBrowseService/GetItems/v1/", 200, "<html>");
    r = shopvyr::articulos_steam(e, std::vector<std::uint64_t>{1}, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), nucleo::json::analizar("<html>").mensaje());
}

TEST_F(Articulos, la_entrada_tal_cual_se_envia) {
    e.fijar_pais("ES");
    auto r = shopvyr::articulos_steam(e, std::vector<std::uint64_t>{10, 1245620}, true);
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(servidor.cuantas(), 1u);
    const auto enviado = apoyo::TiendaSteamFalsa::valor(servidor.peticiones()[0].consulta, "input_json");
    const auto dorado = apoyo::leer(std::filesystem::path(apoyo::carpeta_fixtures()) / "shopvyr" / "entrada_articulos.json");
    // The text is compared byte for byte, so key order and spacing count as well as content. The
    // line break is added because the fixture file ends with one.
    EXPECT_EQ(enviado + "\n", dorado);
    // Without a known country the context names only the language; the batch never detects one.
    shopvyr::Estado sin_pais;
    const auto sin = leer(shopvyr::entrada_articulos(std::vector<std::uint64_t>{1}, sin_pais, false).c_str());
    // The whole context object is compared, so an extra country key would fail here. "spanish"
    // comes from the interface language the fixture sets.
    EXPECT_EQ(sin["context"], leer(R"({"language":"spanish"})"));
    EXPECT_EQ(sin["data_request"]["include_screenshots"], false);
}

// pedir_precios only builds the request, so no server is needed. The trailing slash of the
// configured address must not be doubled in the result, and the agent joins the version held by
// the state with the web address from the environment.
TEST(Precios, la_peticion_lleva_su_agente) {
    prueba::Maquina m;
    m.entorno().fijar_variable("KESTRUN_PRECIOS_URL", "https://precios.example/");
    m.entorno().fijar_variable("KESTRUN_WEB_URL", "https://vornelle.example");
    shopvyr::Estado e{"2.5.0"};
    auto p = shopvyr::pedir_precios(e, "games");
    EXPECT_EQ(p.url, "https://precios.example/api/1.0/games");
    ASSERT_EQ(p.cabeceras.size(), 1u);
    EXPECT_EQ(p.cabeceras[0].first, "User-Agent");
    EXPECT_EQ(p.cabeceras[0].second, "VornelleKestrun/2.5.0 (+https://vornelle.example)");
    EXPECT_EQ(p.tiempo_total, std::chrono::seconds{15});
}

}  // namespace prueba_peticiones
