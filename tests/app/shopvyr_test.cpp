// The store page's genre list through the real start-up: Steam's tag names in the table's order,
// written as JSON whatever the names hold, and an empty list when the store cannot be reached.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_http.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_shopvyr_app {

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
    EXPECT_EQ(tienda.cuantas(), 1u);
}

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

}  // namespace prueba_shopvyr_app
