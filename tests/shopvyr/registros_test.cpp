// The shared records: a fresh game as every store reader starts it, the list writer's member
// order, and the filters the page sends.
#include "shopvyr/registros.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"

namespace prueba_registros {

// The parse result is dereferenced unchecked, so this helper takes only texts that are valid JSON.
Json leer(const char* t) { return *nucleo::json::analizar(t); }

// The comparison is made on the written text, so member order and the difference between null, 0,
// "" and [] all count. Adding or moving a field in the writer means changing this string too.
TEST(Juegos, uno_nuevo_y_la_lista_escrita_en_orden) {
    auto nuevo = shopvyr::juego_nuevo("gog", "Cuervo \"Negro\"");
    Json j;
    // escribir_juegos puts the list under "juegos" in the object it is handed; a null Json becomes
    // an object on the way.
    shopvyr::escribir_juegos(j, {nuevo});
    EXPECT_EQ(nucleo::json::escribir(j),
              R"({"juegos":[{"tienda":"gog","appid":null,"nombre":"Cuervo \"Negro\"","portada":null,"fondo":null,)"
              R"("precios":[],"opinion":null,"opinion_pct":null,"opinion_nota":0,"opiniones":0,"nota_gog":null,)"
              R"("fecha":null,"generos":[],"descripcion":"","desarrolladores":[],"idioma":null,"deseado_steam":false,)"
              R"("tienes":[],"gratis_lootvyr":null}]})");

    auto g = shopvyr::juego_nuevo("steam", "Diez");
    // 2^64-1 fits neither a signed 64-bit integer nor a double without loss, so the id has to stay
    // an unsigned integer all the way to the output.
    g.appid = 18446744073709551615u;
    g.nota_gog = 4.5;
    g.idioma = shopvyr::IdiomaJuego{true, false};
    // The values are given by position: store, path, free flag, price, price before, discount,
    // cents and currency. Reordering the struct's fields would change what these two lines mean.
    g.precios.push_back({"steam", "10", false, "9,99 €", "19,99 €", 50, 999, "EUR"});
    g.precios.push_back({"epic", "diez", true, std::nullopt, std::nullopt, 0, 0, ""});
    Json k = Json::object();
    k["total"] = 1;
    shopvyr::escribir_juegos(k, {g});
    // The writer adds to what the object already holds: "total", set before the call, must remain
    // the first member.
    EXPECT_EQ(k.begin().key(), "total");
    const auto& e = k["juegos"][0];
    EXPECT_EQ(e["appid"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_EQ(nucleo::json::escribir(e["precios"]),
              R"([{"tienda":"steam","ruta":"10","gratis":false,"precio":"9,99 €","precio_antes":"19,99 €","descuento":50,)"
              R"("centimos":999,"divisa":"EUR"},{"tienda":"epic","ruta":"diez","gratis":true,"precio":null,)"
              R"("precio_antes":null,"descuento":0,"centimos":0,"divisa":""}])");
    EXPECT_EQ(nucleo::json::escribir(e["idioma"]), R"({"texto":true,"voces":false})");
    EXPECT_EQ(e["nota_gog"], 4.5);
    // A rating that is no finite number is written as null, never as an invalid JSON number.
    for (double malo : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // JSON has no spelling for NaN or infinity, so the writer has to check the value before it
        // is stored.
        g.nota_gog = malo;
        Json m;
        shopvyr::escribir_juegos(m, {g});
        EXPECT_TRUE(m["juegos"][0]["nota_gog"].is_null());
    }
}

// The key keeps letters and digits and drops spaces, punctuation and signs such as ®. Lowering the
// case must work beyond ASCII: É and Ñ become é and ñ, with their accents kept.
TEST(Juegos, la_clave_del_nombre) {
    EXPECT_EQ(shopvyr::clave_nombre("The Witcher® 3: Wild Hunt"), "thewitcher3wildhunt");
    EXPECT_EQ(shopvyr::clave_nombre("ÉLITE Ñu"), "éliteñu");
    // Names made only of punctuation have nothing left to tell them apart, so they share one key.
    EXPECT_EQ(shopvyr::clave_nombre("!!!"), shopvyr::clave_nombre("..."));
}

TEST(Filtros, vacios_completos_y_mal_escritos) {
    auto f = shopvyr::leer_filtros(Json::object());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->texto, "");
    EXPECT_EQ(f->genero, std::nullopt);
    EXPECT_EQ(f->precio, "");
    EXPECT_FALSE(f->oferta);
    EXPECT_EQ(f->orden, "");

    // The unknown member "otro" is ignored and does not make the reading fail.
    f = shopvyr::leer_filtros(leer(R"({"texto":"rol","genero":122,"precio":"gratis","oferta":true,"orden":"precio","otro":1})"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->texto, "rol");
    EXPECT_EQ(f->genero, 122u);
    EXPECT_EQ(f->precio, "gratis");
    EXPECT_TRUE(f->oferta);
    EXPECT_EQ(f->orden, "precio");
    // An explicit null counts as no genre, unlike a value of the wrong type, which is an error.
    EXPECT_EQ(shopvyr::leer_filtros(leer(R"({"genero":null})"))->genero, std::nullopt);

    // The messages follow the interface language, so it is fixed before the sentences are
    // compared.
    idioma::poner_idioma("es");
    // Values are not converted: "19" is no number and 1 is no boolean. The genre must fit 32
    // unsigned bits, so 4294967296, which is 2^32, is refused instead of wrapping to 0.
    const std::pair<const char*, const char*> malos[] = {
        {R"({"texto":5})", "El filtro «texto» debe ser un texto"},
        {R"({"genero":-1})", "El filtro «genero» debe ser un número"},
        {R"({"genero":4294967296})", "El filtro «genero» debe ser un número"},
        {R"({"genero":"19"})", "El filtro «genero» debe ser un número"},
        {R"({"oferta":1})", "El filtro «oferta» debe ser verdadero o falso"},
        {R"([])", "Los filtros deben ser un objeto"},
    };
    for (const auto& [texto, frase] : malos) {
        auto r = shopvyr::leer_filtros(leer(texto));
        ASSERT_FALSE(r) << texto;
        EXPECT_EQ(r.mensaje(), frase);
    }
}

}  // namespace prueba_registros
