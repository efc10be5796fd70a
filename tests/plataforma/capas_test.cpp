// Overlay windows against a real X server with a window manager, over the real window of a child
// process (xev, which writes down the clicks it is sent).
#include "plataforma/capas.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "plataforma/x11_mirar.hpp"

namespace prueba_capas {

using namespace std::chrono_literals;

constexpr const char* kClase = "VornelleHudEstres";

class CapasX11 : public testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "openbox", "xev", "xdotool"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " no está";
        x_.emplace(std::nullopt, "800x600x24");
        ASSERT_FALSE(x_->nombre().empty()) << "Xvfb did not start";
        wm_.emplace(x_->nombre());
        lista_ = plataforma::lista_ventanas_x11(x_->nombre());
        mirar_.emplace(x_->nombre());
        // A window mapped while the manager is still starting may stay unmanaged (and unlisted).
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return lista_->ventanas().has_value(); }, 30s))
            << "openbox did not start";
        eventos_ = (tmp_.ruta() / "xev.txt").string();
        xev_.emplace(x_->nombre(), "400x300+40+30", eventos_);
        if (!apoyo::esperar_hasta([&] { return (objetivo_ = buscar(xev_->pid())) != 0; }, 30s)) {
            // What the list held then, to tell a window manager that never took the window from a
            // child that never made it.
            std::string vistas;
            if (auto l = lista_->ventanas())
                for (const auto& v : *l)
                    vistas += " " + std::to_string(v.id) + "/" + std::to_string(v.pid) + (v.visible ? "" : "(oculta)");
            FAIL() << "the child's window was not listed (xev " << xev_->pid()
                   << (::kill(xev_->pid(), 0) == 0 ? " running" : " gone") << "; listed:" << vistas << ")";
        }
    }

    std::uint32_t buscar(pid_t pid) {
        if (auto l = lista_->ventanas())
            for (const auto& v : *l)
                if (v.pid == static_cast<std::uint32_t>(pid) && v.visible) return v.id;
        return 0;
    }
    plataforma::Rectangulo area(std::uint32_t id) {
        if (auto l = lista_->ventanas())
            for (const auto& v : *l)
                if (v.id == id && v.area) return *v.area;
        return {};
    }
    bool clics() { return apoyo::leer(eventos_).find("ButtonPress event") != std::string::npos; }

    std::unique_ptr<plataforma::VentanaCapa> capa() { return plataforma::ventanas_capa_x11(x_->nombre())->crear(kClase); }

    apoyo::CarpetaTemporal tmp_;
    std::optional<apoyo_x11::Xvfb> x_;
    std::optional<apoyo_x11::Openbox> wm_;
    std::shared_ptr<plataforma::ListaVentanas> lista_;
    std::optional<apoyo_x11::Mirar> mirar_;
    std::string eventos_;
    std::optional<apoyo_x11::Xev> xev_;
    std::uint32_t objetivo_ = 0;
};

TEST_F(CapasX11, nace_oculta_redirigida_de_32_bits_y_con_su_clase) {
    auto c = capa();
    ASSERT_TRUE(c);
    const auto e = mirar_->estado(c->id());
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->redirigida);
    EXPECT_FALSE(e->visible);
    EXPECT_EQ(e->profundidad, 32);
    EXPECT_EQ((std::vector<std::int32_t>{e->x, e->y, e->ancho, e->alto}), (std::vector<std::int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(mirar_->clase(c->id()), std::string(kClase) + '\0' + kClase + '\0');
    // The window manager does not list it among the windows a player switches between.
    for (const auto& v : lista_->ventanas().value_or(std::vector<plataforma::VentanaSuperior>{}))
        EXPECT_NE(v.id, c->id());
    const auto id = c->id();
    c.reset();
    EXPECT_FALSE(mirar_->estado(id)) << "destroyed with its owner";
}

TEST_F(CapasX11, sin_pantalla_no_hay_capa) {
    EXPECT_FALSE(plataforma::ventanas_capa_x11(":9999")->crear(kClase));
}

TEST_F(CapasX11, pinta_encima_deja_pasar_los_clics_y_se_oculta) {
    auto c = capa();
    ASSERT_TRUE(c);
    const auto a = area(objetivo_);
    // A picture of one colour, half of it transparent on the right.
    const std::int32_t ancho = 60, alto = 40;
    std::vector<std::uint32_t> p(static_cast<std::size_t>(ancho) * alto, 0);
    for (std::int32_t j = 0; j < alto; ++j)
        for (std::int32_t i = 0; i < ancho / 2; ++i) p[static_cast<std::size_t>(j) * ancho + i] = 0xFFFF8800;
    // Away from xev's inner box: below is its plain background.
    const std::int32_t x = a.x + 150, y = a.y + 150;
    const auto debajo = mirar_->pixel(x + 45, y + 5);
    ASSERT_TRUE(debajo);
    ASSERT_NE(*debajo, 0u);
    c->pintar(x, y, ancho, alto, p);
    c->mostrar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return mirar_->estado(c->id())->visible; }, 10s));
    const auto e = *mirar_->estado(c->id());
    EXPECT_EQ((std::vector<std::int32_t>{e.x, e.y, e.ancho, e.alto}), (std::vector<std::int32_t>{x, y, ancho, alto}));
    EXPECT_EQ(mirar_->encima(), c->id());
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return mirar_->pixel(x + 5, y + 5) == 0xFF8800u; }, 10s))
        << std::hex << mirar_->pixel(x + 5, y + 5).value_or(0);
    // Its transparent half shows the window below, with no compositor on this server.
    EXPECT_EQ(mirar_->pixel(x + 45, y + 5), debajo);

    // The overlay does not count as covering the window it is over.
    EXPECT_FALSE(lista_->tapada(objetivo_, {x, y, ancho, alto}));
    // A click on it reaches the window below.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "mousemove " + std::to_string(x + 10) + " " + std::to_string(y + 10) +
                                                     " click 1"));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return clics(); }, 10s)) << "the click stayed on the overlay";

    // Another window raised over it; back on top when asked.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowraise " + std::to_string(objetivo_)));
    c->encima();
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return mirar_->encima() == c->id(); }, 10s));

    // A new picture of another size moves and resizes it.
    c->pintar(x + 100, y + 50, 10, 10, std::vector<std::uint32_t>(100, 0xFF00FF00));
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            const auto n = mirar_->estado(c->id());
            return n && n->x == x + 100 && n->y == y + 50 && n->ancho == 10 && n->alto == 10;
        },
        10s));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return mirar_->pixel(x + 105, y + 55) == 0x00FF00u; }, 10s));

    c->ocultar();
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !mirar_->estado(c->id())->visible; }, 10s));
}

TEST_F(CapasX11, pocos_pixeles_y_tamanos_nulos) {
    auto c = capa();
    ASSERT_TRUE(c);
    c->pintar(10, 10, 0, 0, {});
    c->mostrar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return mirar_->estado(c->id())->visible; }, 10s));
    const auto e = *mirar_->estado(c->id());
    EXPECT_EQ(e.ancho, 1);
    EXPECT_EQ(e.alto, 1);
    // Two rows given of four: the rest is transparent, not garbage nor a crash.
    c->pintar(10, 10, 8, 4, std::vector<std::uint32_t>(16, 0xFF0000FF));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return mirar_->pixel(12, 11) == 0x0000FFu; }, 10s));
}

TEST_F(CapasX11, tapada_minimizada_cubierta_o_delante) {
    const auto a = area(objetivo_);
    ASSERT_GT(a.ancho, 0);
    // Another child's window over the target's top-left corner: it is in front now.
    apoyo_x11::Xev otra(x_->nombre(), "100x100+0+0", (tmp_.ruta() / "otra.txt").string());
    std::uint32_t otra_id = 0;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return (otra_id = buscar(otra.pid())) != 0; }, 30s));
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowmove --sync " + std::to_string(otra_id) + " " +
                                                     std::to_string(a.x - 20) + " " + std::to_string(a.y - 20)));
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowactivate --sync " + std::to_string(otra_id)));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return lista_->tapada(objetivo_, a); }, 10s));
    // Only its bottom-left corner covered: still seen.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowmove --sync " + std::to_string(otra_id) + " " +
                                                     std::to_string(a.x - 20) + " " +
                                                     std::to_string(a.y + a.alto - 40)));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !lista_->tapada(objetivo_, a); }, 10s));

    // The window in front counts as seen even under another.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowmove --sync " + std::to_string(otra_id) + " " +
                                                     std::to_string(a.x - 20) + " " + std::to_string(a.y - 20)));
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowactivate --sync " + std::to_string(objetivo_)));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !lista_->tapada(objetivo_, a); }, 10s));

    // Minimised it is not seen, front or not.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowminimize --sync " + std::to_string(objetivo_)));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return lista_->tapada(objetivo_, a); }, 10s));
    // A window that is gone neither.
    EXPECT_TRUE(lista_->tapada(0x7FFFFFF0u, a));
}

// The crosshair's overlay asks whether a compositor runs on every pass while a game is in front:
// one connection serves every question, and a server that went away is connected to again.
TEST(CapasCompositor, una_conexion_para_todas_las_preguntas_y_otra_tras_un_servidor_nuevo) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "no Xvfb";
    auto x = apoyo_x11::xvfb_de_numero_alto();
    ASSERT_FALSE(x->nombre().empty()) << "Xvfb did not start";
    auto capas = plataforma::ventanas_capa_x11(x->nombre());
    const auto antes = apoyo_x11::sockets_abiertos();
    EXPECT_EQ(capas->compositor(), std::optional<bool>(false)) << "Xvfb runs no compositing manager";
    const auto tras_la_primera = apoyo_x11::sockets_abiertos();
    ASSERT_EQ(tras_la_primera.size(), antes.size() + 1) << "the connection stays open for the next question";
    for (int i = 0; i < 30; ++i) ASSERT_EQ(capas->compositor(), std::optional<bool>(false));
    EXPECT_EQ(apoyo_x11::sockets_abiertos(), tras_la_primera) << "no connection opened for a later question";

    const int numero = x->numero();
    x.reset();
    EXPECT_EQ(capas->compositor(), std::nullopt) << "no server: nothing known";
    x = std::make_unique<apoyo_x11::Xvfb>(numero);
    ASSERT_FALSE(x->nombre().empty()) << "no server came back on " << numero;
    EXPECT_EQ(capas->compositor(), std::optional<bool>(false)) << "connected again to the new server";
    capas.reset();
    EXPECT_EQ(apoyo_x11::sockets_abiertos(), antes) << "closed with its owner";
}

}  // namespace prueba_capas
