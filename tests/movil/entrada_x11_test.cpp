// The phone's pointer and keys on a real X server of the test's own (never the user's display),
// read back with xdotool as any program on that desktop would see them.
#include <gtest/gtest.h>

#include <string>

#include "apoyo/pulse_privado.hpp"
#include "apoyo/salida_orden.hpp"
#include "plataforma/raton.hpp"
#include "plataforma/teclado.hpp"
#include "plataforma/ventana_que_lee.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace {

TEST(EntradaX11, el_raton_se_mueve_relativo_y_se_recorta_al_borde_de_la_pantalla) {
    if (!apoyo_x11::hay_programa("xdotool")) GTEST_SKIP() << "xdotool is needed (Debian package xdotool)";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    const std::string donde = "DISPLAY=" + x.nombre() + " xdotool ";
    // The server starts afresh (pointer in the middle) when its last client leaves: one stays.
    const pid_t queda = apoyo::lanzar_programa({"env", "DISPLAY=" + x.nombre(), "xdotool", "sleep", "60"});
    ASSERT_GT(queda, 0);
    struct Fin {
        pid_t pid;
        ~Fin() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } fin{queda};
    for (int k = 0; k < 100 && apoyo::salida_de_orden(donde + "getmouselocation --shell | head -n 1").empty(); ++k) {}
    ASSERT_EQ(std::system((donde + "mousemove 100 100").c_str()), 0);
    auto raton = plataforma::raton_x11(x.nombre());
    ASSERT_TRUE(raton->mover(30, -40));
    EXPECT_EQ(apoyo::salida_de_orden(donde + "getmouselocation --shell | head -n 2"), "X=130\nY=60\n");
    ASSERT_TRUE(raton->mover(2000, 2000));
    EXPECT_EQ(apoyo::salida_de_orden(donde + "getmouselocation --shell | head -n 2"), "X=319\nY=239\n");
    // Clicks and a whole notch of the wheel go through; a part of a notch waits for the rest.
    EXPECT_TRUE(raton->clic(false));
    EXPECT_TRUE(raton->clic(true));
    EXPECT_TRUE(raton->rueda(130));
    EXPECT_TRUE(raton->rueda(-110));
}

TEST(EntradaX11, un_texto_se_escribe_entero_con_los_caracteres_que_el_teclado_no_tiene) {
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    apoyo_x11::VentanaQueLee ventana(x.nombre());
    ASSERT_TRUE(ventana.lista());
    const int libres = ventana.libres();
    auto teclado = plataforma::teclado_x11(x.nombre());
    // Letters alone and with Shift, Latin-1 beyond the layout, the basic plane and beyond it.
    const std::u32string texto = U"Hola, Ana! ñÉ€ 日本 😀";
    ASSERT_TRUE(teclado->escribir(texto));
    EXPECT_EQ(ventana.leer(texto.size()), texto);
    // Typed again, the spare keys of the first text are taken again: none is used up.
    ASSERT_TRUE(teclado->escribir(U"ñ😀x"));
    EXPECT_EQ(ventana.leer(3), U"ñ😀x");
    EXPECT_EQ(ventana.libres(), libres);
    EXPECT_TRUE(teclado->escribir(U""));
}

TEST(EntradaX11, sin_pantalla_el_raton_y_las_teclas_fallan) {
    auto raton = plataforma::raton_x11(":9999");
    EXPECT_FALSE(raton->mover(1, 1));
    EXPECT_FALSE(plataforma::teclado_x11(":9999")->enviar({{13, true}, {13, false}}));
    EXPECT_FALSE(plataforma::teclado_x11(":9999")->escribir(U"a"));
}

}  // namespace
