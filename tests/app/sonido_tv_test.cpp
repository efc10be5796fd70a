// The set-up gives back the PC's sound that a TV stream left muted when the program ended
// without unmuting it.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/sonido_falso.hpp"
#include "replay/audio_salida.hpp"
#include "replay/estado.hpp"

namespace prueba_sonido_tv {

namespace fs = std::filesystem;

class SonidoTvArranque : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    std::shared_ptr<plataforma::prueba::SonidoFalso> sonido = std::make_shared<plataforma::prueba::SonidoFalso>(true);
    std::optional<apoyo::AplicacionPrueba> a;

    SonidoTvArranque() { plataforma::fijar_sonido(sonido); }
    ~SonidoTvArranque() override {
        a.reset();
        plataforma::fijar_sonido(nullptr);
    }
    void arrancar() {
        fs::create_directories(datos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
};

TEST_F(SonidoTvArranque, una_marca_que_quedo_devuelve_el_sonido_y_se_borra) {
    apoyo::escribir(datos / "tvvyr_silencio.marca", "1");
    arrancar();
    EXPECT_EQ(sonido->pedidos(), std::vector<bool>{false});
    EXPECT_EQ(sonido->silenciada(), false);
    EXPECT_FALSE(fs::exists(datos / "tvvyr_silencio.marca"));

    // The marker's path is set for this run: muting for the TV writes it again.
    replay::audio::silenciar_pc((*a)->grabador(), true);
    EXPECT_EQ(apoyo::leer(datos / "tvvyr_silencio.marca"), "1");
}

TEST_F(SonidoTvArranque, sin_marca_no_se_toca_el_sonido) {
    arrancar();
    EXPECT_TRUE(sonido->pedidos().empty());
    EXPECT_EQ(sonido->silenciada(), true);
}

}  // namespace prueba_sonido_tv
