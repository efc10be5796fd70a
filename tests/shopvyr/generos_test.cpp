// The genre filter: the table's order kept, genres without a Steam name left out, and Steam's
// popular tags fetched once per language.
#include "shopvyr/generos.hpp"

#include <gtest/gtest.h>

#include "apoyo/servidor_http.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "shopvyr/peticiones.hpp"

namespace prueba_generos {

// Gives every genre of the table a made-up name from its id, such as "g19", so a test can take one
// away or change it and know what remains.
std::map<std::uint32_t, std::string> todos() {
    std::map<std::uint32_t, std::string> m;
    for (const auto& g : shopvyr::kGeneros) m[g.steam] = "g" + std::to_string(g.steam);
    return m;
}

TEST(Generos, en_el_orden_de_la_tabla_y_solo_con_nombre) {
    // Without names there are no genres: a missing name drops the entry instead of leaving it
    // blank.
    EXPECT_EQ(nucleo::json::escribir(shopvyr::lista_generos({})), "[]");
    auto nombres = todos();
    nombres.erase(1695);
    // An id that the table does not have adds nothing, because the list is built by walking the
    // table and not the names.
    nombres[77] = "fuera de la tabla";
    nombres[19] = "Acción \"pura\" \\ dura";
    const auto lista = shopvyr::lista_generos(nombres);
    ASSERT_EQ(lista.size(), 14u);
    // Each entry is an id and name pair. The quotes and the backslash are escaped in the text, and
    // the accent is written as it is.
    EXPECT_EQ(nucleo::json::escribir(lista[0]), R"([19,"Acción \"pura\" \\ dura"])");
    EXPECT_EQ(lista[1][0], 21);
    EXPECT_EQ(lista[6][0], 1662);
    EXPECT_EQ(lista[7][0], 1667);  // open-world (1695) is gone, the rest keep their places
    EXPECT_EQ(lista[13][0], 492);
    // The result is a pointer, null for an id outside the table, so it is asserted before the
    // lines below read through it.
    ASSERT_NE(shopvyr::genero_de_steam(1774), nullptr);
    EXPECT_EQ(shopvyr::genero_de_steam(1774)->gog, "genres=shooter");
    EXPECT_EQ(shopvyr::genero_de_steam(1774)->epic, "1210");
    EXPECT_EQ(shopvyr::genero_de_steam(1), nullptr);
}

// The state is new in each test, so the remembered tags start empty and the request counts begin
// at zero.
class Etiquetas : public ::testing::Test {
protected:
    prueba::Maquina m;
    apoyo::ServidorHttp servidor;
    shopvyr::Estado e;
    Etiquetas() {
        m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", servidor.base());
        idioma::poner_idioma("es");
    }
    // One test leaves the language in English, and it outlives the fixture.
    ~Etiquetas() override { idioma::poner_idioma("es"); }
};

TEST_F(Etiquetas, una_vez_por_idioma) {
    // A repeated id keeps its last name. The large id is 2^32 + 21 and ends up as 21 in 32 bits.
    // An id written as text, an entry missing its name or id, and a bare number are skipped.
    servidor.responder("GET", "/tagdata/populartags/spanish", 200,
                       R"([{"tagid":19,"name":"Acción"},{"tagid":19,"name":"Acción 2"},{"tagid":4294967317,"name":"Aventura"},
                          {"tagid":"9","name":"no"},{"tagid":599},{"name":"sin id"},7,{"tagid":122,"name":"Rol"}])");
    servidor.responder("GET", "/tagdata/populartags/english", 200, R"([{"tagid":19,"name":"Action"}])");
    auto a = shopvyr::etiquetas_steam(e);
    EXPECT_EQ(a, (std::map<std::uint32_t, std::string>{{19, "Acción 2"}, {21, "Aventura"}, {122, "Rol"}}));
    EXPECT_EQ(shopvyr::etiquetas_steam(e), a);
    // The second call was answered from memory; a new language is a new key and costs one more
    // request.
    EXPECT_EQ(servidor.cuantas(), 1u);
    idioma::poner_idioma("en");
    EXPECT_EQ(shopvyr::etiquetas_steam(e).at(19), "Action");
    EXPECT_EQ(servidor.cuantas(), 2u);
}

TEST_F(Etiquetas, sin_respuesta_no_se_guarda_nada) {
    servidor.responder("GET", "/tagdata/populartags/spanish", 500, "no");
    // A failed request and a reply that is not a list both give an empty map, and neither is
    // stored, so the next call asks again.
    EXPECT_TRUE(shopvyr::etiquetas_steam(e).empty());
    servidor.responder("GET", "/tagdata/populartags/spanish", 200, R"({"no":"lista"})");
    EXPECT_TRUE(shopvyr::etiquetas_steam(e).empty());
    servidor.responder("GET", "/tagdata/populartags/spanish", 200, R"([{"tagid":9,"name":"Estrategia"}])");
    EXPECT_EQ(shopvyr::etiquetas_steam(e).at(9), "Estrategia");
    // Three calls, three requests: an empty result kept from the first would have hidden the good
    // reply.
    EXPECT_EQ(servidor.cuantas(), 3u);
}

}  // namespace prueba_generos
