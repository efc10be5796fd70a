// Matching game titles to live channels: one game per title key and pass, the settings' entries
// listed even without channels, the hidden ones marked, the channel service's answer read as it
// comes.
#include "comunidad/socialvyr.hpp"

#include <gtest/gtest.h>

namespace prueba_socialvyr {

Json leer(const char* t) { return *nucleo::json::analizar(t); }

TEST(EmparejarJuego, una_clave_un_juego_y_la_primera_gana) {
    auto c = socialvyr::contexto_de(leer(R"({"juegos":{"Star Quest VII":[{"c":"uno_1"},{"c":"no vale"},{"c":"x"},{"sin":"c"},
                                            {"c":"abcdefghijklmnopqrstuvwxyz"}],"Otro":{"c":"a"}},
                                            "ids":{"star-quest 7":"123","Otro":"12a","Tercero":"1234567890123"}})"),
                                    {"OTRO"});
    auto a = socialvyr::emparejar_juego(c, "star quest 7", std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->titulo, "star quest 7");
    ASSERT_EQ(a->canales.size(), 2u);
    EXPECT_EQ(a->canales[0], leer(R"({"c":"uno_1"})"));
    EXPECT_EQ(a->categoria, "123");
    EXPECT_TRUE(a->sin_id_propio);
    EXPECT_FALSE(a->oculto);
    // The same game under other spellings, from the titles or the settings: listed once.
    EXPECT_FALSE(socialvyr::emparejar_juego(c, "STAR QUEST VII", std::nullopt));
    EXPECT_FALSE(socialvyr::emparejar_juego(c, "Star: Quest 7!", std::string("999")));
    // Nothing but punctuation is no title.
    EXPECT_FALSE(socialvyr::emparejar_juego(c, "!!! ...", std::string("1")));
    // A plain title without channels is not listed; a settings entry is, with its own id; a
    // title whose value is no list has no channels; the hidden key is marked.
    EXPECT_FALSE(socialvyr::emparejar_juego(c, "Nadie", std::nullopt));
    auto propio = socialvyr::emparejar_juego(c, "Nadie", std::string("55"));
    ASSERT_TRUE(propio);
    EXPECT_TRUE(propio->canales.empty());
    EXPECT_EQ(propio->categoria, "55");
    EXPECT_FALSE(propio->sin_id_propio);
    auto oculto = socialvyr::emparejar_juego(c, "otro", std::string("7"));
    ASSERT_TRUE(oculto);
    EXPECT_TRUE(oculto->oculto);
    EXPECT_TRUE(oculto->canales.empty());
    EXPECT_EQ(c.categorias.count("tercero"), 0u);
}

TEST(EmparejarJuego, respuestas_de_otra_forma_no_dan_nada) {
    for (const char* r : {"null", "[]", R"({"juegos":[],"ids":5})", R"({"juegos":{"":[{"c":"a"}]}})"}) {
        auto c = socialvyr::contexto_de(leer(r), {});
        EXPECT_TRUE(c.canales.empty()) << r;
        EXPECT_TRUE(c.categorias.empty()) << r;
    }
}

}  // namespace prueba_socialvyr
