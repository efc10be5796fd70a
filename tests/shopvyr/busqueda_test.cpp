// The search across the stores against loopback fakes of all four: one store alone, all four
// merged in turns, the stores that did not answer, "more" per mode, the orders, and the owned and
// free marks. The three stores after Steam answer in whatever order their threads finish, so the
// fakes are given delays that make the answers come in an order unlike the stores' own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "apoyo/tiendas_falsas.hpp"
#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/busqueda.hpp"
#include "shopvyr/lootvyr.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/propios.hpp"

namespace prueba_busqueda {

using apoyo::JuegoFalso;
using apoyo::TiendaFalsa;
using namespace std::chrono_literals;

std::vector<std::string> nombres(const shopvyr::Busqueda& b) {
    std::vector<std::string> v;
    for (const auto& g : b.juegos) v.push_back(g.nombre);
    return v;
}

class Busqueda : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    apoyo::TiendasFalsas t;
    shopvyr::Estado e{"1.0"};
    shopvyr::IndicePropios propios;

    Busqueda() {
        for (const auto& [var, valor] : t.variables()) m.entorno().fijar_variable(var, valor);
        idioma::poner_idioma("es");
        e.fijar_pais("ES");
    }
    nucleo::Resultado<shopvyr::Busqueda> buscar(std::string_view tienda, shopvyr::Filtros f = {}, std::uint32_t pagina = 0) {
        return shopvyr::buscar_en_tiendas(e, tienda, f, pagina, [this] { return propios; });
    }
    // Each store's games named "<prefix>1".."<prefix>n", total n.
    static TiendaFalsa serie(const std::string& prefijo, int n, std::chrono::milliseconds demora = 0ms) {
        TiendaFalsa r;
        for (int i = 1; i <= n; ++i) r.juegos.push_back({prefijo + std::to_string(i)});
        r.total = n;
        r.demora = demora;
        return r;
    }
};

TEST_F(Busqueda, todas_por_turnos_y_un_juego_de_dos_tiendas_es_uno) {
    // GOG answers last, the Microsoft Store first: the merge keeps the stores' order anyway.
    t.fijar("steam", {{{"Some Game: Deluxe"}, {"S2"}, {"S3"}}, 3, 200, 100ms});
    t.fijar("gog", {{{"SOME GAME® Deluxe", 700}, {"G2"}}, 2, 200, 300ms});
    t.fijar("epic", {{{"E1"}}, 1, 200, 150ms});
    t.fijar("xbox", {{{"X1"}, {"X2"}}, 2});
    auto r = buscar("todas");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(nombres(*r), (std::vector<std::string>{"Some Game: Deluxe", "E1", "X1", "S2", "G2", "X2", "S3"}));
    const auto& uno = r->juegos[0];
    EXPECT_EQ(uno.tienda, "steam");
    ASSERT_EQ(uno.precios.size(), 2u);
    EXPECT_EQ(uno.precios[0].tienda, "steam");
    EXPECT_EQ(uno.precios[1].tienda, "gog");
    EXPECT_EQ(uno.precios[1].centimos, 700);
    EXPECT_EQ(r->total, 8u);
    EXPECT_FALSE(r->mas);
    EXPECT_TRUE(r->fallos.empty());
    EXPECT_EQ(r->moneda, "EUR");
    EXPECT_EQ(r->topes, (std::array<std::uint32_t, 4>{5, 10, 20, 40}));
    // Steam's search, late as it is, is whole before any other store is asked.
    const auto pedidas = t.servidor.peticiones();
    std::size_t ultima_steam = 0, primera_otra = pedidas.size();
    for (std::size_t i = 0; i < pedidas.size(); ++i) {
        const bool de_steam = pedidas[i].camino == "/search/results/" || pedidas[i].camino == "/IStoreBrowseService/GetItems/v1/";
        if (de_steam) ultima_steam = i;
        else if (!pedidas[i].camino.starts_with("/tagdata/")) primera_otra = std::min(primera_otra, i);
    }
    EXPECT_LT(ultima_steam, primera_otra);

    // Had GOG's record come in an earlier turn, the merged record would be GOG's.
    t.fijar("steam", {{{"S1"}, {"Some Game: Deluxe"}}, 2});
    r = buscar("todas");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->juegos[0].nombre, "S1");
    EXPECT_EQ(r->juegos[1].tienda, "gog");
    EXPECT_EQ(r->juegos[1].precios[1].tienda, "steam");
}

TEST_F(Busqueda, tiendas_que_no_contestan) {
    t.fijar("steam", serie("S", 2));
    t.fijar("gog", {{}, 0, 503});
    t.fijar("epic", {{}, 0, 500, {}, {}});
    t.fijar("xbox", serie("X", 1));
    auto r = buscar("todas");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fallos, (std::vector<std::string>{"GOG", "Epic Games"}));
    EXPECT_EQ(nombres(*r), (std::vector<std::string>{"S1", "X1", "S2"}));
    EXPECT_EQ(r->total, 3u);
    EXPECT_EQ(nucleo::json::escribir(shopvyr::busqueda_json(*r)["fallos"]), R"(["GOG","Epic Games"])");

    // All four: the call fails, in the user's language.
    t.fijar("steam", {{}, 0, 500});
    t.fijar("xbox", {{}, 0, 500});
    r = buscar("todas");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido hablar con las tiendas. Mira tu conexión e inténtalo otra vez.");
    idioma::poner_idioma("en");
    r = buscar("");
    idioma::poner_idioma("es");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Couldn't reach the stores. Check your connection and try again.");

    // One store alone: its own sentence.
    r = buscar("gog");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido hablar con GOG");
}

// A store that answers, but with what cannot be read, is named apart from the silent ones, and
// the words say the stores answered: no "no results", no "check your connection".
TEST_F(Busqueda, tiendas_que_responden_lo_que_no_se_entiende) {
    auto ilegible = [](std::string cuerpo) {
        TiendaFalsa t;
        t.cuerpo = std::move(cuerpo);
        return t;
    };
    const std::string hondo = std::string(100000, '[') + std::string(100000, ']');
    t.fijar("steam", ilegible(R"({"total_count":3,"results_html":5})"));
    t.fijar("gog", ilegible(R"({"productCount":2,"products":{"a":1}})"));
    t.fijar("epic", {{}, 0, 500});
    t.fijar("xbox", serie("X", 1));
    auto r = buscar("todas");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fallos, (std::vector<std::string>{"Epic Games"}));
    EXPECT_EQ(r->ilegibles, (std::vector<std::string>{"Steam", "GOG"}));
    EXPECT_EQ(nombres(*r), (std::vector<std::string>{"X1"}));
    EXPECT_EQ(nucleo::json::escribir(shopvyr::busqueda_json(*r)["ilegibles"]), R"(["Steam","GOG"])");

    // All four garbled, one of them too deep to read.
    t.fijar("epic", ilegible(R"({"data":{"Catalog":{"searchStore":{"elements":"x"}}}})"));
    t.fijar("xbox", ilegible(hondo));
    r = buscar("todas");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Las tiendas han respondido algo que no se entiende. Inténtalo más tarde.");
    // Some silent, the rest garbled.
    t.fijar("epic", {{}, 0, 503});
    r = buscar("todas");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Ninguna tienda ha dado una respuesta que se pueda leer. Inténtalo más tarde.");
    // One store alone says its own.
    r = buscar("steam");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Steam ha respondido algo que no se entiende");
}

TEST_F(Busqueda, una_tienda_sola_sin_mezclar) {
    t.fijar("steam", serie("S", 1));
    t.fijar("gog", {{{"B"}, {"A"}, {"b"}}, 3});
    shopvyr::Filtros f;
    f.orden = "precio";
    auto r = buscar("gog", f);
    ASSERT_TRUE(r) << r.mensaje();
    // Neither merged by name nor reordered: the store's own order.
    EXPECT_EQ(nombres(*r), (std::vector<std::string>{"B", "A", "b"}));
    EXPECT_EQ(t.pedidas("steam"), 0);
    EXPECT_EQ(t.pedidas("epic"), 0);
    // Any other key, a capital letter included, is all four.
    for (const char* clave : {"Steam", "todas", ""}) {
        const int antes = t.pedidas("xbox");
        ASSERT_TRUE(buscar(clave)) << clave;
        EXPECT_EQ(t.pedidas("xbox"), antes + 1) << clave;
    }
}

TEST_F(Busqueda, mas_segun_el_modo) {
    struct Caso {
        const char* tienda;
        std::uint32_t pagina;
        std::int64_t total;  // the total every store reports
        bool mas;
    };
    const Caso casos[] = {
        {"steam", 2, 151, true}, {"steam", 2, 150, false}, {"gog", 0, 49, true},   {"gog", 0, 48, false},
        {"epic", 1, 81, true},   {"epic", 1, 80, false},   {"todas", 1, 41, true}, {"todas", 1, 40, false},
    };
    for (const auto& c : casos) {
        for (const char* s : {"steam", "gog", "epic"}) t.fijar(s, {{{std::string(s) + "1"}}, c.total});
        auto r = buscar(c.tienda, {}, c.pagina);
        ASSERT_TRUE(r) << c.tienda << " " << c.total << ": " << r.mensaje();
        EXPECT_EQ(r->mas, c.mas) << c.tienda << " página " << c.pagina << " total " << c.total;
    }
    // Steam alone asks for 50 from position 100 on page 2.
    t.servidor.olvidar_peticiones();
    ASSERT_TRUE(buscar("steam", {}, 2));
    const auto p = t.servidor.peticiones().front();
    EXPECT_NE(p.consulta.find("start=100"), std::string::npos) << p.consulta;
    EXPECT_NE(p.consulta.find("count=50"), std::string::npos) << p.consulta;

    // The Microsoft Store alone: 25 a page. With a token to go on it reports at least 26.
    t.fijar("xbox", {{{"X1"}}, 3, 200, {}, std::string("tok")});
    auto r = buscar("xbox");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->total, 26u);
    EXPECT_TRUE(r->mas);
    t.fijar("xbox", {{{"X1"}}, 3});
    r = buscar("xbox");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(r->mas);
}

TEST_F(Busqueda, novedades_y_precio) {
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    const std::int64_t dia = 86400, hoy = ahora - ahora % dia;
    t.fijar("steam", {{{"Viejo", 500, "EUR", hoy - 400 * dia}, {"Sin fecha"}, {"Nuevo", 500, "EUR", hoy - dia}}, 3});
    t.fijar("gog", {{{"Del mes que viene", 500, "EUR", hoy + 30 * dia}, {"Mañana", 500, "EUR", hoy + 2 * dia}}, 2});
    shopvyr::Filtros f;
    f.orden = "novedades";
    auto r = buscar("todas", f);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(nombres(*r), (std::vector<std::string>{"Nuevo", "Viejo", "Sin fecha", "Del mes que viene", "Mañana"}));

    // Most prices are in euros: the one priced only in dollars goes after every euro price.
    t.fijar("steam", {{{"Caro", 2000}, {"Sin precio", std::nullopt}}, 2});
    t.fijar("gog", {{{"Dólares", 100, "USD"}, {"Barato", 300}}, 2});
    t.fijar("epic", {{{"Medio", 900}}, 1});
    t.fijar("xbox", {{{"Gratis", 0}}, 1});
    f.orden = "precio";
    r = buscar("todas", f);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(nombres(*r), (std::vector<std::string>{"Gratis", "Barato", "Medio", "Caro", "Dólares", "Sin precio"}));
}

TEST_F(Busqueda, marcas_de_la_biblioteca_y_del_feed) {
    biblioteca::Juego j;
    j.id = "epic:x";
    j.tienda = biblioteca::Tienda::epic;
    j.id_tienda = "x";
    j.nombre = "Lo Tengo";
    lootvyr::Oferta o;
    o.id = "gog:regalo";
    o.nombre = "Regalo";
    o.tienda = "GOG";
    propios = shopvyr::indice_propios({j}, {o});
    t.fijar("steam", {{{"lo tengo"}, {"Regalo"}}, 2});
    t.fijar("gog", {{{"REGALO"}}, 1});
    auto r = buscar("todas");
    ASSERT_TRUE(r) << r.mensaje();
    ASSERT_EQ(r->juegos.size(), 2u);
    EXPECT_EQ(r->juegos[0].tienes, (std::vector<std::string>{"epic"}));
    // Free on GOG now, and the merged record has a GOG price.
    EXPECT_EQ(r->juegos[1].gratis_lootvyr, "gog");
    // Alone, Steam's record has no GOG price: no free mark.
    r = buscar("steam");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->juegos[1].gratis_lootvyr, std::nullopt);
    EXPECT_EQ(r->juegos[0].tienes, (std::vector<std::string>{"epic"}));
}

TEST(Topes, por_moneda) {
    const std::pair<const char*, std::array<std::uint32_t, 4>> casos[] = {
        {"JPY", {500, 1000, 2000, 5000}}, {"EUR", {5, 10, 20, 40}},      {"USD", {5, 10, 20, 40}},
        {"HKD", {40, 80, 150, 300}},      {"ZAR", {100, 200, 400, 800}}, {"DKK", {50, 100, 200, 400}},
        {"IDR", {75000, 150000, 300000, 600000}}, {"jpy", {5, 10, 20, 40}}, {"", {5, 10, 20, 40}},
    };
    for (const auto& [moneda, topes] : casos) EXPECT_EQ(shopvyr::topes_de_moneda(moneda), topes) << moneda;
}

}  // namespace prueba_busqueda
