// The GOG catalogue search against a loopback fake: the query it is sent, the records made of
// its products, and its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apoyo/rutas.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/busquedas_comun.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/peticiones.hpp"

namespace prueba_gog {

using prueba_shopvyr::fixture;
using prueba_shopvyr::leer;

// Each test gets its own server and Estado. The constructor points the catalogue address at that
// server before any search runs and answers /v1/catalog with the stored product page; a test that
// needs another answer calls responder again for the same path, and the later one wins.
class Gog : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::ServidorHttp servidor{2};
    shopvyr::Estado e{"1.0"};
    Gog() {
        // The address ends in a slash, yet the recorded path must be exactly /v1/catalog, so
        // joining the two may not double it.
        m.entorno().fijar_variable("KESTRUN_CATALOGO_GOG_URL", servidor.base() + "/");
        idioma::poner_idioma("es");
        e.fijar_pais("ES");
        servidor.responder("GET", "/v1/catalog", 200, fixture("respuesta_gog.json"));
    }
    // The language is shared by the whole process: the Catalan test would otherwise leave it
    // changed for whatever runs next.
    ~Gog() override { idioma::poner_idioma("es"); }
};

TEST_F(Gog, la_consulta_de_cada_filtro) {
    struct Caso {
        const char* nombre;
        shopvyr::Filtros f;
        std::uint32_t pagina, tamano;
    };
    const Caso casos[] = {
        {"vacio, pagina 0 de 48", {}, 0, 48},
        {"todo", {"  The Witcher  ", 19, "20", true, "precio"}, 2, 10},
        {"supervivencia", {.genero = 1662, .orden = "opiniones"}, 0, 10},
        {"fuera de la tabla", {.genero = 12345, .orden = "novedades"}, 0, 10},
        {"gratis", {.precio = "gratis", .orden = "otro"}, 0, 10},
        {"con signo de moneda", {.precio = "20€"}, 0, 10},
        {"con mas", {.precio = "+5"}, 0, 10},
        {"150 letras", {.texto = std::string(150, 'x')}, 0, 10},
    };
    // Every case adds two lines, its name and the query it sent, and the whole is compared once
    // with consulta_gog.txt. Adding, renaming or reordering a case means changing that file as
    // well.
    std::string todo;
    for (const auto& c : casos) {
        // Without this, peticiones()[0] would still be the first case's request and the count of
        // one would fail from the second case on.
        servidor.olvidar_peticiones();
        auto r = shopvyr::buscar_gog(e, c.f, c.pagina, c.tamano);
        ASSERT_TRUE(r) << c.nombre << ": " << r.mensaje();
        ASSERT_EQ(servidor.cuantas(), 1u) << c.nombre;
        EXPECT_EQ(servidor.peticiones()[0].camino, "/v1/catalog");
        todo += std::string(c.nombre) + "\n" + servidor.peticiones()[0].consulta + "\n";
    }
    EXPECT_EQ(todo, fixture("consulta_gog.txt"));
}

TEST_F(Gog, los_productos_y_sus_precios) {
    auto r = shopvyr::buscar_gog(e, {}, 0, 48);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->total, 3021u);
    ASSERT_EQ(r->juegos.size(), 4u);  // the slash, the missing title and the missing slug are skipped
    const auto& w = r->juegos[0];
    EXPECT_EQ(w.tienda, "gog");
    EXPECT_EQ(w.portada, "https://images.gog.example/v.jpg");
    EXPECT_EQ(w.fondo, "https://images.gog.example/fondo.jpg");
    EXPECT_DOUBLE_EQ(*w.nota_gog, 4.3);
    EXPECT_EQ(w.fecha, 1431993600);
    EXPECT_EQ(w.generos, (std::vector<std::string>{"Rol", "Acción", "Aventura"}));
    EXPECT_EQ(w.desarrolladores, (std::vector<std::string>{"CD PROJEKT RED", "Otro"}));
    ASSERT_TRUE(w.idioma);
    EXPECT_TRUE(w.idioma->texto);
    EXPECT_FALSE(w.idioma->voces);
    const auto& p = w.precios.at(0);
    EXPECT_EQ(p.ruta, "the_witcher_3_wild_hunt");
    EXPECT_EQ(p.descuento, 67);
    EXPECT_EQ(p.precio_antes, "29,99 €");
    // The cents come from the amount, not from the discount: 67 % off 29.99 would be 9.90, while
    // 9.99 is expected.
    EXPECT_EQ(p.centimos, 999);
    EXPECT_EQ(p.divisa, "EUR");
    EXPECT_FALSE(p.gratis);

    const auto& gratis = r->juegos[1];
    EXPECT_EQ(gratis.fondo, "h2.jpg");
    EXPECT_EQ(gratis.nota_gog, std::nullopt);
    EXPECT_EQ(gratis.idioma, std::nullopt);  // an empty language code says nothing
    EXPECT_TRUE(gratis.precios[0].gratis);
    EXPECT_EQ(gratis.precios[0].centimos, 0);
    EXPECT_EQ(gratis.precios[0].descuento, 0);
    EXPECT_EQ(gratis.precios[0].precio_antes, std::nullopt);
    EXPECT_EQ(gratis.precios[0].divisa, "");

    // 0.00 without a display price is not free; a bare "35" is a discount too.
    const auto& sin_final = r->juegos[2].precios[0];
    EXPECT_FALSE(sin_final.gratis);
    EXPECT_EQ(sin_final.centimos, 0);
    EXPECT_EQ(sin_final.descuento, 35);
    EXPECT_EQ(sin_final.precio_antes, "5");
    EXPECT_EQ(r->juegos[2].fecha, std::nullopt);

    // A comma is no decimal point, an unreadable discount is none.
    const auto& raro = r->juegos[3].precios[0];
    EXPECT_EQ(raro.centimos, std::nullopt);
    EXPECT_EQ(raro.descuento, 0);
}

TEST_F(Gog, redondeo_de_centimos) {
    // Amounts become cents with halves rounded away from zero: 0.005 is 0.5 cents and gives 1,
    // 19.999 is 1999.9 and gives 2000. What exceeds 64 bits stops at the limit, and nan counts as
    // 0. The whole text must be a plain decimal number, so a leading space, a trailing sign or a
    // hex prefix leaves no amount.
    const std::pair<const char*, std::optional<std::int64_t>> casos[] = {
        {"0.005", 1}, {"-0.005", -1}, {"19.999", 2000}, {"1e300", INT64_MAX}, {"-1e300", INT64_MIN},
        {"nan", 0}, {"", std::nullopt}, {" 1.5", std::nullopt}, {"1.5€", std::nullopt}, {"0x10", std::nullopt}};
    for (const auto& [importe, centimos] : casos) {
        Json p = {{"slug", "a"}, {"title", "b"}, {"price", {{"finalMoney", {{"amount", importe}}}}}};
        auto g = shopvyr::juego_gog(p);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->precios[0].centimos, centimos) << importe;
    }
}

// The same page gives its first product an idioma under Spanish. Under Catalan the field must stay
// empty, which differs from a record saying neither text nor voices.
TEST_F(Gog, en_catalan_ningun_producto_lleva_idioma) {
    idioma::poner_idioma("ca");
    auto r = shopvyr::buscar_gog(e, {}, 0, 48);
    ASSERT_TRUE(r) << r.mensaje();
    for (const auto& g : r->juegos) EXPECT_EQ(g.idioma, std::nullopt) << g.nombre;
}

TEST_F(Gog, respuestas_sin_productos_y_fallos) {
    // A missing products list is an empty page, not a failure, unlike one of the wrong type
    // further down. A negative count becomes 0, and a count sent as text is still read.
    const std::pair<const char*, std::uint64_t> vacias[] = {
        {R"({"productCount":-3,"products":[]})", 0}, {R"({"productCount":"12"})", 12}};
    for (const auto& [cuerpo, total] : vacias) {
        servidor.responder("GET", "/v1/catalog", 200, cuerpo);
        auto r = shopvyr::buscar_gog(e, {}, 0, 10);
        ASSERT_TRUE(r) << cuerpo;
        EXPECT_EQ(r->total, total) << cuerpo;
        EXPECT_TRUE(r->juegos.empty());
    }
    // What it answered cannot be read: cut short, not an object, a list of the wrong type.
    for (const char* cuerpo : {"{\"products\":", "[]", R"({"products":{}})"}) {
        servidor.responder("GET", "/v1/catalog", 200, cuerpo);
        auto r = shopvyr::buscar_gog(e, {}, 0, 10);
        ASSERT_FALSE(r) << cuerpo;
        EXPECT_EQ(r.mensaje(), "GOG ha respondido algo que no se entiende") << cuerpo;
    }
    nucleo::Resultado<shopvyr::PaginaTienda> r = shopvyr::PaginaTienda{};
    // The body is a valid object, so only the status can make this fail, and the message differs
    // from that of an unreadable answer.
    servidor.responder("GET", "/v1/catalog", 500, "{}");
    r = shopvyr::buscar_gog(e, {}, 0, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se ha podido hablar con GOG");
    // The catalogue counts pages from 1: the last index has no page to ask for.
    servidor.olvidar_peticiones();
    // UINT32_MAX + 1 would wrap to 0 in 32 bits, so the search must refuse before sending, as the
    // count of zero requests confirms.
    r = shopvyr::buscar_gog(e, {}, UINT32_MAX, 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay tantas páginas de resultados");
    EXPECT_EQ(servidor.cuantas(), 0u);
}

}  // namespace prueba_gog
