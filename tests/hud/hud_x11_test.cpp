// The HUD overlay against a real X server with two RandR monitors and a window manager that sets
// the active window: a child program (xev) stands in for a running game, full screen on the
// second monitor. The overlay maps there, is override-redirect and 32-bit, shows its picture,
// lets a click through to the game, and is replaced when the capture choice changes.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "hud/superposicion.hpp"
#include "hw/gpu_extra.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "plataforma/x11_mirar.hpp"

namespace prueba_hud_x11 {

using namespace std::chrono_literals;

class JuegosFijos final : public hud::JuegosAbiertos {
public:
    std::vector<std::string> juegos_abiertos() override { return {"gog:1"}; }
};

class XevEsElJuego final : public hud::JuegoDelante {
public:
    std::optional<std::string> hud_del_perfil() override { return std::nullopt; }
    std::optional<bool> de_juego(const std::vector<std::string>&, const std::string& exe) override {
        return exe.ends_with("/xev");
    }
    bool alerta_conector() override { return false; }
    bool plus() override { return false; }
    bool extra_hud() override { return true; }
};

class SinPrincipal final : public hud::VentanaPrincipal {
public:
    hud::EstadoPrincipal principal() override { return {false, std::nullopt, std::nullopt}; }
};

class SinSensores final : public hud::Instantanea {
public:
    gpu_extra::LecturaHud instantanea() override {
        gpu_extra::LecturaHud h;
        h.fps = 144;
        return h;
    }
};

class SinGrabador final : public hud::Grabador {
public:
    std::atomic<bool> fuera{false};
    hud::EstadoReplay estado_replay(bool) override { return {}; }
    bool hud_fuera_de_captura() override { return fuera.load(); }
};

class HudX11 : public testing::Test {
protected:
    void SetUp() override {
        if (const char* d = std::getenv("DISPLAY")) display_antes_ = d;
        for (const char* p : {"Xvfb", "openbox", "xev", "xdotool", "xrandr"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " no está";
        x_.emplace(std::nullopt, "1600x600x24");
        ASSERT_FALSE(x_->nombre().empty()) << "Xvfb did not start";
        // The monitor list asks the display DISPLAY names.
        ::setenv("DISPLAY", x_->nombre().c_str(), 1);
        plataforma::fijar_monitores(plataforma::monitores_x11());
        // Connected first: the server forgets the monitors when its last client goes.
        mirar_.emplace(x_->nombre());
        // Two monitors side by side, 800 pixels wide each; the first takes the screen's output.
        const std::string pantalla = " -d " + x_->nombre();
        ASSERT_EQ(std::system(("xrandr" + pantalla + " --setmonitor IZQ 800/200x600/150+0+0 screen >/dev/null 2>&1").c_str()), 0);
        ASSERT_EQ(std::system(("xrandr" + pantalla + " --setmonitor DER 800/200x600/150+800+0 none >/dev/null 2>&1").c_str()), 0);
        wm_.emplace(x_->nombre());
        lista_ = plataforma::lista_ventanas_x11(x_->nombre());
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return lista_->ventanas().has_value(); }, 30s)) << "openbox did not start";
        plataforma::fijar_ventanas_capa(plataforma::ventanas_capa_x11(x_->nombre()));
        plataforma::fijar_lista_ventanas(lista_);
        eventos_ = (tmp_.ruta() / "xev.txt").string();
        // The "game", covering the second monitor.
        xev_.emplace(x_->nombre(), "800x600+800+0", eventos_);
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            auto d = lista_->delante();
            return d && d->pid == static_cast<std::uint32_t>(xev_->pid());
        }, 30s)) << "the game's window did not come in front";
        // The game goes full screen, as games do: the window manager's state. Asked again until it
        // holds: a request that comes while the manager is still taking the window is dropped.
        const auto juego = lista_->delante()->id;
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            if (mirilla::monitor_del_juego().pantalla_completa) return true;
            mirar_->pantalla_completa(juego);
            return false;
        }, 30s))
            << "the game did not go full screen";
    }
    void TearDown() override {
        plataforma::fijar_monitores(nullptr);
        if (display_antes_) ::setenv("DISPLAY", display_antes_->c_str(), 1);
        else ::unsetenv("DISPLAY");
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
    }
    hud::VecinosHilo vecinos() {
        hud::VecinosHilo v;
        v.estado = estado_;
        v.juegos = std::make_shared<JuegosFijos>();
        v.delante = std::make_shared<XevEsElJuego>();
        v.ventana = std::make_shared<SinPrincipal>();
        v.lecturas = std::make_shared<SinSensores>();
        v.grabador = grabador_;
        v.uso_cambiado = [] {};
        v.leer = [] {
            hud::Ajustes a;
            a.activo = true;
            a.hud.fondo = 100;  // an opaque box: its colour can be found on the screen
            a.hud.color_fondo = "#102030";
            return a;
        };
        return v;
    }

    apoyo::CarpetaTemporal tmp_;
    std::optional<apoyo_x11::Xvfb> x_;
    std::optional<std::string> display_antes_;
    std::optional<apoyo_x11::Openbox> wm_;
    std::shared_ptr<plataforma::ListaVentanas> lista_;
    std::optional<apoyo_x11::Mirar> mirar_;
    std::string eventos_;
    std::optional<apoyo_x11::Xev> xev_;
    std::shared_ptr<hud::Estado> estado_ = std::make_shared<hud::Estado>();
    std::shared_ptr<SinGrabador> grabador_ = std::make_shared<SinGrabador>();
};

TEST_F(HudX11, SobreElJuegoEnSuMonitorYSinTomarClics) {
    hud::HiloHud h(vecinos());
    ASSERT_TRUE(h.iniciar());
    h.pasada();
    ASSERT_TRUE(h.mostrada());
    const auto id = h.ventana()->id();
    std::optional<apoyo_x11::Mirar::Estado> e;
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        e = mirar_->estado(id);
        return e && e->visible;
    }, 10s));
    EXPECT_TRUE(e->redirigida);
    EXPECT_TRUE(e->visible);
    EXPECT_EQ(e->profundidad, 32);
    // Top left of the second monitor, 12 pixels in.
    EXPECT_EQ(e->x, 812);
    EXPECT_EQ(e->y, 12);
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return mirar_->muestra(static_cast<std::int16_t>(e->x), 12, 8, 8, 0x102030); }, 10s));

    // A click at its place reaches the game.
    const std::string pantalla = "DISPLAY=" + x_->nombre() + " ";
    ASSERT_EQ(std::system((pantalla + "xdotool mousemove " + std::to_string(e->x + 4) + " " +
                           std::to_string(e->y + 4) + " click 1").c_str()), 0);
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] { return apoyo::leer(eventos_).find("ButtonPress event") != std::string::npos; }, 10s));

    // The capture choice changes: a new window replaces it, shown at once.
    grabador_->fuera = true;
    h.pasada();
    EXPECT_NE(h.ventana()->id(), id);
    EXPECT_TRUE(h.mostrada());
    // Each window has its own connection: the server takes their requests in its own time.
    const auto nueva = h.ventana()->id();
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        const auto n = mirar_->estado(nueva);
        return n && n->visible;
    }, 10s));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !mirar_->estado(id).has_value(); }, 10s));  // the old one is gone
}

}  // namespace prueba_hud_x11
