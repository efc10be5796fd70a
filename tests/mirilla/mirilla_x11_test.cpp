// The crosshair overlay against a real X server with two RandR monitors and a window manager: a
// child program (xev) stands in for a running game, full screen on the second monitor. The
// crosshair maps centred there, override-redirect and 32-bit, its pixels on the screen are the
// renderer's, and it is drawn again only when the settings change.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "mirilla/hilo.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "plataforma/x11_mirar.hpp"

namespace prueba_mirilla_x11 {

using namespace std::chrono_literals;

class XevEsElJuego final : public mirilla::Entorno {
public:
    std::vector<std::string> juegos_abiertos() override { return {"gog:1"}; }
    std::optional<std::string> mirilla_del_perfil() override { return std::nullopt; }
    std::optional<bool> de_juego(const std::vector<std::string>&, const std::string& exe) override {
        return exe.ends_with("/xev");
    }
    bool plus() override { return false; }
    bool extra_mirilla() override { return true; }
    bool principal_oculta() override { return false; }
    bool fuera_de_captura() override { return false; }
};

class MirillaX11 : public testing::Test {
protected:
    void SetUp() override {
        if (const char* d = std::getenv("DISPLAY")) display_antes_ = d;
        for (const char* p : {"Xvfb", "openbox", "xev", "xrandr"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " no está";
        x_.emplace(std::nullopt, "1600x600x24");
        ASSERT_FALSE(x_->nombre().empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", x_->nombre().c_str(), 1);
        plataforma::fijar_monitores(plataforma::monitores_x11());
        // Connected first: the server forgets the monitors when its last client goes.
        mirar_.emplace(x_->nombre());
        const std::string pantalla = " -d " + x_->nombre();
        ASSERT_EQ(std::system(("xrandr" + pantalla + " --setmonitor IZQ 800/200x600/150+0+0 screen >/dev/null 2>&1").c_str()), 0);
        ASSERT_EQ(std::system(("xrandr" + pantalla + " --setmonitor DER 800/200x600/150+800+0 none >/dev/null 2>&1").c_str()), 0);
        wm_.emplace(x_->nombre());
        lista_ = plataforma::lista_ventanas_x11(x_->nombre());
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return lista_->ventanas().has_value(); }, 30s)) << "openbox did not start";
        plataforma::fijar_ventanas_capa(plataforma::ventanas_capa_x11(x_->nombre()));
        plataforma::fijar_lista_ventanas(lista_);
        xev_.emplace(x_->nombre(), "800x600+800+0", (tmp_.ruta() / "xev.txt").string());
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            auto d = lista_->delante();
            return d && d->pid == static_cast<std::uint32_t>(xev_->pid());
        }, 30s)) << "the game's window did not come in front";
        const auto juego = lista_->delante()->id;
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            if (mirilla::monitor_del_juego().pantalla_completa) return true;
            mirar_->pantalla_completa(juego);
            return false;
        }, 30s)) << "the game did not go full screen";
    }
    void TearDown() override {
        plataforma::fijar_monitores(nullptr);
        if (display_antes_) ::setenv("DISPLAY", display_antes_->c_str(), 1);
        else ::unsetenv("DISPLAY");
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
    }
    mirilla::VecinosHilo vecinos() {
        mirilla::VecinosHilo v;
        v.estado = estado_;
        v.capas = std::make_shared<mirilla::Capas>();
        v.entorno = std::make_shared<XevEsElJuego>();
        v.uso_cambiado = [] {};
        v.leer = [this] { return ajustes_; };
        return v;
    }

    apoyo::CarpetaTemporal tmp_;
    std::optional<apoyo_x11::Xvfb> x_;
    std::optional<std::string> display_antes_;
    std::optional<apoyo_x11::Openbox> wm_;
    std::shared_ptr<plataforma::ListaVentanas> lista_;
    std::optional<apoyo_x11::Mirar> mirar_;
    std::optional<apoyo_x11::Xev> xev_;
    std::shared_ptr<mirilla::Estado> estado_ = std::make_shared<mirilla::Estado>();
    mirilla::Ajustes ajustes_ = [] {
        mirilla::Ajustes a;
        a.activa = true;
        a.mirilla.forma = "circulo";
        a.mirilla.punto = true;
        return a;
    }();
};

TEST_F(MirillaX11, centrada_en_el_monitor_del_juego_con_los_pixeles_del_dibujo) {
    mirilla::HiloMirilla h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    ASSERT_TRUE(h.mostrada());
    const auto id = h.ventana()->id();
    const plataforma::Rectangulo der{800, 0, 800, 600};
    const auto img = mirilla::renderizar(ajustes_.mirilla, der, 1.0);
    std::optional<apoyo_x11::Mirar::Estado> e;
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        e = mirar_->estado(id);
        return e && e->visible && e->ancho == static_cast<std::int32_t>(img.lado);
    }, 10s));
    EXPECT_TRUE(e->redirigida);
    EXPECT_EQ(e->profundidad, 32);
    // The centre pixel on the middle of the second monitor.
    EXPECT_EQ(e->x, 800 + 400 - static_cast<std::int32_t>(img.mascara.h));
    EXPECT_EQ(e->y, 300 - static_cast<std::int32_t>(img.mascara.h));
    // Without a compositor the server shows the window's premultiplied colours as they are where
    // the picture has any alpha; where it has none, the game behind (xev's white).
    std::vector<std::uint32_t> esperado(img.pixeles.size());
    for (std::size_t i = 0; i < esperado.size(); ++i)
        esperado[i] = (img.pixeles[i] >> 24) == 0 ? 0xFFFFFF : img.pixeles[i] & 0xFFFFFF;
    const auto lado = static_cast<std::uint16_t>(img.lado);
    std::vector<std::uint32_t> visto;
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        visto = mirar_->colores(static_cast<std::int16_t>(e->x), static_cast<std::int16_t>(e->y), lado, lado);
        return visto == esperado;
    }, 10s)) << "the screen shows other pixels than the renderer's" << [&] {
        std::string t;
        for (std::size_t i = 0, n = 0; i < visto.size() && i < esperado.size() && n < 6; ++i)
            if (visto[i] != esperado[i]) {
                t += fmt::format(" ({},{}) {:06x} instead of {:06x}", i % lado, i / lado, visto[i], esperado[i]);
                ++n;
            }
        return t;
    }();

    // Passes with nothing new draw nothing; a change of the settings draws once.
    for (int i = 0; i < 25; ++i) h.pasada();
    EXPECT_EQ(h.dibujos(), 1u);
    ajustes_.mirilla.color = "#ff0000";
    estado_->cambiada = true;
    h.pasada();
    h.pasada();
    EXPECT_EQ(h.dibujos(), 2u);
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        return mirar_->muestra(static_cast<std::int16_t>(e->x), static_cast<std::int16_t>(e->y), lado, lado, 0xFF0000);
    }, 10s));

    // Hidden with the shortcut's flag: the window is unmapped.
    estado_->oculta = true;
    h.pasada();
    EXPECT_FALSE(h.mostrada());
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        const auto s = mirar_->estado(id);
        return s && !s->visible;
    }, 10s));
}

}  // namespace prueba_mirilla_x11
