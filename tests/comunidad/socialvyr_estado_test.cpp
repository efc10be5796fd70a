// estado.json, the followed channels' cache: its exact compact form, partial and newer entries,
// and a file that cannot be used, which is set aside and reads as the empty state.
#include "comunidad/socialvyr_estado.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_socialvyr_estado {

using std::string;
using socialvyr::EstadoCanal;
using socialvyr::Video;
namespace fs = std::filesystem;

class EstadoArchivo : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path social() const { return *socialvyr::ruta_social(); }
    // Writes the raw text past escribir_estado, so tests can plant content the program would not
    // produce. The folder may not exist yet, hence the first step.
    void escribir(std::string_view texto) {
        fs::create_directories(social());
        apoyo::escribir(social() / "estado.json", texto);
    }
};

TEST_F(EstadoArchivo, forma_exacta_y_vuelta) {
    EXPECT_EQ(socialvyr::texto_estado({}), "{}");
    EstadoCanal e;
    e.directo = true;
    e.titulo = "Hola \"mundo\"\n";
    e.juego = "Tetris";
    e.miniatura = "https://i.test/m.jpg";
    e.videos = {{"abcdefghijk", "Uno", 1'750'000'000}, {"bcdefghijkl", "Dos", 0}};
    e.mirado = 10;
    e.mirado_videos = -3;
    e.fallo = true;
    e.mirado_directo = 9;
    e.fin = 8;
    // The comparison is by text, so member order, lack of spaces and escapes are part of the
    // format. An unset optional such as video_directo is written as null, not left out.
    EXPECT_EQ(socialvyr::texto_estado({{"twitch:ana", e}}),
              R"({"twitch:ana":{"directo":true,"titulo":"Hola \"mundo\"\n","juego":"Tetris","miniatura":"https://i.test/m.jpg",)"
              R"("video_directo":null,"videos":[{"id":"abcdefghijk","titulo":"Uno","fecha":1750000000},)"
              R"({"id":"bcdefghijkl","titulo":"Dos","fecha":0}],"mirado":10,"mirado_videos":-3,"fallo":true,)"
              R"("mirado_directo":9,"fin":8}})");
    // A default entry goes along with the full one to check that unset members also survive the
    // round trip.
    socialvyr::MapaEstados mapa{{"twitch:ana", e}, {"kick:bob", EstadoCanal{}}};
    socialvyr::escribir_estado(social(), mapa);
    EXPECT_EQ(socialvyr::leer_estado(social()), mapa);
}

TEST_F(EstadoArchivo, miembros_parciales_y_desconocidos) {
    // Missing members take their defaults, a null miniatura reads as unset, and the unknown futuro
    // is skipped with its nested content. The spaces around the object are allowed.
    escribir(R"( {"youtube:UCx":{"directo":true,"miniatura":null,"futuro":{"a":[1]},"videos":[{"id":"abcdefghijk","titulo":"T"}]},)"
             R"("kick:k":{"miniatura":"https://i.test/k","mirado":9223372036854775807}} )");
    auto m = socialvyr::leer_estado(social());
    ASSERT_EQ(m.size(), 2u);
    EstadoCanal y;
    y.directo = true;
    y.videos = {Video{"abcdefghijk", "T", 0}};
    EXPECT_EQ(m["youtube:UCx"], y);
    EXPECT_EQ(m["kick:k"].miniatura, "https://i.test/k");
    EXPECT_EQ(m["kick:k"].mirado, INT64_MAX);
    // None of this counts as damage, so the file was not set aside.
    EXPECT_TRUE(nucleo::tomar_danados().empty());
}

TEST_F(EstadoArchivo, lo_que_no_sirve_se_aparta) {
    (void)nucleo::tomar_danados();
    EXPECT_TRUE(socialvyr::leer_estado(social()).empty()) << "a missing file is the empty state";
    EXPECT_TRUE(nucleo::tomar_danados().empty());
    // One bad value discards the whole file, not just its entry: a wrong type, trailing text, a
    // repeated member, a fraction, or 18446744073709551615, which exceeds the signed 64-bit
    // maximum.
    for (const char* texto : {"[]", "3", "{\"a\":", "{} x", R"({"a":[]})", R"({"a":{"directo":1}})",
                              R"({"a":{"mirado":1.5}})", R"({"a":{"mirado":18446744073709551615}})",
                              R"({"a":{"videos":[{"fecha":"hoy"}]}})", R"({"a":{"titulo":"x","titulo":"y"}})"}) {
        escribir(texto);
        EXPECT_TRUE(socialvyr::leer_estado(social()).empty()) << texto;
        EXPECT_FALSE(fs::exists(social() / "estado.json")) << texto;
        // Exactly one name per round, since taking the list also empties it.
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<string>{"estado.json"}) << texto;
    }
}

}  // namespace prueba_socialvyr_estado
