// The default output's mute for the TV and its marker file.
#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "plataforma/prueba/sonido_falso.hpp"
#include "replay/audio_salida.hpp"
#include "replay/estado.hpp"

namespace prueba_salida {

namespace au = replay::audio;
namespace fs = std::filesystem;

class SalidaTv : public ::testing::Test {
protected:
    // The temporary folder stands for the place where the marker lives, so no test sees a marker
    // left by another.
    apoyo::CarpetaTemporal carpeta;
    replay::Grabador g;
    std::shared_ptr<plataforma::prueba::SonidoFalso> sonido;
    // An empty optional means a machine with no output. Otherwise the value is the initial mute
    // state. A second call replaces the fake and starts a new record of requests.
    void con_salida(std::optional<bool> silenciada) {
        sonido = std::make_shared<plataforma::prueba::SonidoFalso>(silenciada);
        plataforma::fijar_sonido(sonido);
    }
    // Withdraws the fake after each test, even when an assertion ended the body early.
    void TearDown() override { plataforma::fijar_sonido(nullptr); }
    fs::path marca() const { return carpeta.ruta() / "tvvyr_silencio.marca"; }
};

TEST_F(SalidaTv, silenciar_responde_el_estado_anterior_y_deja_el_pedido) {
    con_salida(false);
    auto r = au::salida_por_defecto(true);
    ASSERT_TRUE(r) << r.mensaje();
    // The result carries the state before the call, so false here means the mute was new.
    EXPECT_FALSE(*r);
    EXPECT_EQ(sonido->silenciada(), true);
    // Already muted: says so and stays muted.
    r = au::salida_por_defecto(true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(*r);
    EXPECT_EQ(sonido->silenciada(), true);
    r = au::salida_por_defecto(false);
    ASSERT_TRUE(r);
    EXPECT_TRUE(*r);
    EXPECT_EQ(sonido->silenciada(), false);
}

// The failure's text follows the language in force at the call, so the same failure is asked for
// twice.
TEST_F(SalidaTv, sin_ninguna_salida_lo_dice_en_el_idioma_del_usuario) {
    con_salida(std::nullopt);
    auto r = au::salida_por_defecto(true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "El PC no tiene ninguna salida de sonido.");
    idioma::poner_idioma("en");
    EXPECT_EQ(au::salida_por_defecto(true).mensaje(), "This PC has no sound output.");
    // Puts back Spanish, the language the first expectation starts from.
    idioma::poner_idioma("es");
}

TEST_F(SalidaTv, la_marca_se_escribe_y_se_borra_solo_con_ruta) {
    au::silenciar_pc(g, true);  // before the set-up: nothing
    EXPECT_FALSE(fs::exists(marca()));
    EXPECT_TRUE(fs::is_empty(carpeta.ruta()));

    con_salida(false);
    // This call hands over the folder that the later silenciar_pc calls write to; with no marker
    // inside, it sends the output no request.
    au::recuperar_salida(g, carpeta.ruta());
    EXPECT_TRUE(sonido->pedidos().empty()) << "no marker, nothing touched";
    au::silenciar_pc(g, true);
    EXPECT_EQ(apoyo::leer(marca()), "1");
    au::silenciar_pc(g, false);
    EXPECT_FALSE(fs::exists(marca()));
    au::silenciar_pc(g, false);  // already gone: harmless
}

// A marker found at recovery means a mute was left behind: exactly one unmute request goes out and
// the marker is deleted.
TEST_F(SalidaTv, una_marca_de_otra_vez_devuelve_el_sonido_y_se_borra) {
    con_salida(true);
    apoyo::escribir(marca(), "1");
    au::recuperar_salida(g, carpeta.ruta());
    EXPECT_EQ(sonido->pedidos(), std::vector<bool>{false});
    EXPECT_EQ(sonido->silenciada(), false);
    EXPECT_FALSE(fs::exists(marca()));

    // Without any output the marker still goes.
    con_salida(std::nullopt);
    // Written again because the first recovery has already deleted it.
    apoyo::escribir(marca(), "1");
    au::recuperar_salida(g, carpeta.ruta());
    EXPECT_FALSE(fs::exists(marca()));
}

}  // namespace prueba_salida
