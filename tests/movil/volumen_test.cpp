// The phone's volume orders against a private PulseAudio server with one null output, read back
// with pactl as the user's own mixer would show it.
#include <gtest/gtest.h>

#include <regex>

#include "apoyo/pulse_privado.hpp"
#include "apoyo/salida_orden.hpp"
#include "movil/volumen.hpp"
#include "plataforma/prueba/sonido_falso.hpp"

namespace {

// "Volume: front-left: 65536 / 100% / 0,00 dB, ..." → both channels' percentages.
std::string volumen_pactl() {
    // LC_ALL=C keeps pactl's wording and number format the same under any user locale, and head
    // passes on the volume line alone, so no later line can add a match.
    const auto t = apoyo::salida_de_orden("LC_ALL=C pactl get-sink-volume nulo | head -n 1");
    static const std::regex por_ciento("[0-9]+%");
    std::string r;
    // Matches are joined with one space, so a stereo line at 37% gives "37% 37%". An order that
    // moved just one channel shows as an unequal pair, and output without a percentage gives an
    // empty string.
    for (std::sregex_iterator i(t.begin(), t.end(), por_ciento), fin; i != fin; ++i)
        r += (r.empty() ? "" : " ") + i->str();
    return r;
}

// The line feed that pactl prints stays in the result, so the expected texts end in "\n".
std::string mudo_pactl() { return apoyo::salida_de_orden("LC_ALL=C pactl get-sink-mute nulo"); }

class VolumenReal : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so s is released before the server it talks to goes
    // down.
    apoyo::ServidorPulse servidor;
    std::shared_ptr<plataforma::Sonido> s;
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs with s still null.
        ASSERT_TRUE(servidor.listo()) << servidor.error();
        s = plataforma::sonido_pulse();
    }
    // Sets the starting level through pactl and not through the code under test, which also allows
    // levels above 100%.
    void poner(const char* v) { ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-volume", "nulo", v}), 0); }
};

TEST_F(VolumenReal, fijar_recorta_a_0_y_100) {
    struct Caso {
        double valor;
        const char* esperado;
    };
    for (const Caso c : {Caso{150, "100% 100%"}, Caso{-3, "0% 0%"}, Caso{37, "37% 37%"}}) {
        auto r = movil::fijar_volumen(*s, c.valor);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(volumen_pactl(), c.esperado) << c.valor;
    }
}

TEST_F(VolumenReal, el_paso_se_queda_dentro_de_0_y_100) {
    struct Caso {
        const char* antes;
        double paso;
        const char* esperado;
    };
    // 98 + 5 = 103 is cut to 100, and 2 - 5 = -3 is cut to 0. From 130% a step up lands on 100%,
    // so the result is clamped even when the level was already over the top and the volume drops.
    for (const Caso c : {Caso{"98%", 5, "100% 100%"}, Caso{"2%", -5, "0% 0%"}, Caso{"40%", 5, "45% 45%"},
                         Caso{"130%", 5, "100% 100%"}, Caso{"50%", -900, "0% 0%"}}) {
        poner(c.antes);
        auto r = movil::paso_volumen(*s, c.paso);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(volumen_pactl(), c.esperado) << c.antes << " " << c.paso;
    }
}

TEST_F(VolumenReal, dos_veces_mudo_deja_el_silencio_como_estaba) {
    // Starts from a known unmuted state, so the two toggles must read "yes" and then "no".
    ASSERT_EQ(apoyo::correr_programa({"pactl", "set-sink-mute", "nulo", "0"}), 0);
    ASSERT_TRUE(movil::alternar_mudo(*s));
    EXPECT_EQ(mudo_pactl(), "Mute: yes\n");
    ASSERT_TRUE(movil::alternar_mudo(*s));
    EXPECT_EQ(mudo_pactl(), "Mute: no\n");
}

// A PC without any output: every order says so, and a server that went away gives its own text.
TEST(Volumen, sin_salida_cada_orden_lo_dice) {
    // nullopt builds the fake without an output, so each order must fail before it asks the fake
    // for anything.
    plataforma::prueba::SonidoFalso sin(std::nullopt);
    const std::string frase = "El PC no tiene ninguna salida de sonido.";
    EXPECT_EQ(movil::fijar_volumen(sin, 50).mensaje(), frase);
    EXPECT_EQ(movil::paso_volumen(sin, 5).mensaje(), frase);
    EXPECT_EQ(movil::alternar_mudo(sin).mensaje(), frase);
    EXPECT_TRUE(sin.pedidos().empty()) << "nothing was asked of a missing output";
}

TEST(Volumen, un_servidor_parado_da_su_error_y_no_la_frase_de_sin_salida) {
    apoyo::ServidorPulse servidor;
    ASSERT_TRUE(servidor.listo()) << servidor.error();
    servidor.parar();
    // Made after the server has stopped, so the orders below run against a server that is gone.
    // The user must see that error and not be told that the PC has no output.
    auto s = plataforma::sonido_pulse();
    for (auto r : {movil::fijar_volumen(*s, 50), movil::paso_volumen(*s, 5), movil::alternar_mudo(*s)}) {
        ASSERT_FALSE(r);
        EXPECT_NE(r.mensaje(), "El PC no tiene ninguna salida de sonido.");
        EXPECT_FALSE(r.mensaje().empty());
    }
}

}  // namespace
