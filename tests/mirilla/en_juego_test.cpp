// Which of the two places an overlay goes to, the game's frames or a window over it, and that
// an overlay is never in both: over fake windows, games and pictures.
#include <gtest/gtest.h>

#include <deque>

#include "mirilla/capas.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/capas_juego.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/ventana_activa.hpp"

namespace {

using plataforma::Rectangulo;
using plataforma::VentanaDelante;

// Both fakes write here, the window its flag and the picture the rest, so a test can check in one
// place that an overlay is in one of them and not in both.
struct Vista {
    bool ventana = false;  // the X window is shown
    bool imagen = false;   // the picture is shown inside a game
    std::uint32_t pid = 0;
    Rectangulo superficie;
    int pintadas = 0;
};

// Keeps a reference to the record, which must therefore outlive the window. Drawing is ignored, as
// these tests look at where an overlay is shown and not at its pixels.
class VentanaFalsa final : public plataforma::VentanaCapa {
public:
    explicit VentanaFalsa(Vista& v) : v_(v) {}
    std::uint32_t id() const override { return 9; }
    void atender_mensajes() override {}
    void pintar(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint32_t>) override {}
    void mostrar() override { v_.ventana = true; }
    void ocultar() override { v_.ventana = false; }
    void encima() override {}

private:
    Vista& v_;
};

// Owns the record that the windows it makes write to, and that the pictures share once the fixture
// has joined them.
class VentanasFalsas final : public plataforma::VentanasCapa {
public:
    Vista vista;
    // Has three answers: there is a compositor, there is none, or it cannot be told. Tests change
    // it between passes.
    std::optional<bool> hay_compositor = true;
    std::unique_ptr<plataforma::VentanaCapa> crear(const std::string&) override {
        return std::make_unique<VentanaFalsa>(vista);
    }
    std::optional<bool> compositor() override { return hay_compositor; }
};

class ImagenFalsa final : public plataforma::ImagenJuego {
public:
    explicit ImagenFalsa(Vista& v) : v_(v) {}
    // Counted even while nothing is shown, since a picture is drawn before the choice of place may
    // need it.
    void pintar(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint32_t>) override {
        ++v_.pintadas;
    }
    void mostrar(std::uint32_t pid, const Rectangulo& s) override {
        v_.imagen = true;
        v_.pid = pid;
        v_.superficie = s;
    }
    // Lowers the flag alone: pid and surface keep their last values, so they mean something only
    // while the picture is shown.
    void ocultar() override { v_.imagen = false; }

private:
    Vista& v_;
};

class JuegosFalsos final : public plataforma::CapasJuego {
public:
    // Has to be set before crear is called, which dereferences it; the fixture does so first
    // thing.
    Vista* vista = nullptr;
    std::vector<std::uint32_t> conectados;
    int atendido = 0;
    std::unique_ptr<plataforma::ImagenJuego> crear() override { return std::make_unique<ImagenFalsa>(*vista); }
    void atender() override { ++atendido; }
    // A game counts as connected while its pid is in the list, so emptying the list stands for the
    // game ending or having no layer.
    bool conectado(std::uint32_t pid) override {
        return std::find(conectados.begin(), conectados.end(), pid) != conectados.end();
    }
    // The last pid in the list plays the game that connected most recently; with an empty list
    // there is none.
    std::optional<std::uint32_t> reciente() override {
        if (conectados.empty()) return std::nullopt;
        return conectados.back();
    }
};

// Answers with whatever window the test last placed in front, so moving, shrinking or replacing
// the game's window is one assignment.
class DelanteFijo final : public plataforma::ListaVentanas {
public:
    std::optional<VentanaDelante> d;
    bool sin_composicion = false;
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<VentanaDelante> delante() override { return d; }
    bool evita_compositor(std::uint32_t) override { return sin_composicion; }
};

class MonitoresFijos final : public plataforma::Monitores {
public:
    std::vector<plataforma::Monitor> lista() override {
        plataforma::Monitor m;
        // The monitor starts at x 1920 and not at 0, so code that mixed positions within a monitor
        // with positions on the desktop would give a different surface.
        m.area = {1920, 0, 1920, 1080};
        m.primario = true;
        return {m};
    }
    std::optional<plataforma::Punto> puntero() override { return std::nullopt; }
};

// Replaces what the overlay asks the platform, then lets a test change those answers, or the
// user's request in capas, and run a pass to see where the overlay ends up.
class EnJuego : public ::testing::Test {
protected:
    void SetUp() override {
        // Joins window and picture to the same record before anything can create a picture.
        juegos->vista = &ventanas->vista;
        plataforma::fijar_ventanas_capa(ventanas);
        plataforma::fijar_capas_juego(juegos);
        plataforma::fijar_lista_ventanas(lista);
        plataforma::fijar_monitores(monitores);
        plataforma::fijar_entorno(entorno);
        // The window in front belongs to pid 4242 and covers exactly the monitor, so tests start
        // with a full-screen game that is not yet connected.
        lista->d = VentanaDelante{5, 4242, Rectangulo{1920, 0, 1920, 1080}};
    }
    // These replacements are held outside the fixture, so they are taken away again; otherwise the
    // next test would meet this one's fakes.
    void TearDown() override {
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_capas_juego(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
        plataforma::fijar_monitores(nullptr);
        plataforma::fijar_entorno(nullptr);
    }
    // The next pass, a second later: the choice is made again.
    void pasada(plataforma::VentanaCapa& v) {
        // The choice is kept for a second, so without moving the clock this far the pass would
        // repeat the old answer.
        reloj->avanzar(std::chrono::milliseconds(1000));
        v.atender_mensajes();
    }
    const Vista& vista() const { return ventanas->vista; }

    nucleo::reloj::RelojFalso reloj;
    std::shared_ptr<VentanasFalsas> ventanas = std::make_shared<VentanasFalsas>();
    std::shared_ptr<JuegosFalsos> juegos = std::make_shared<JuegosFalsos>();
    std::shared_ptr<DelanteFijo> lista = std::make_shared<DelanteFijo>();
    std::shared_ptr<MonitoresFijos> monitores = std::make_shared<MonitoresFijos>();
    // Built with no variables, which makes the session an ordinary one, not Wayland.
    std::shared_ptr<plataforma::Entorno> entorno = std::make_shared<plataforma::prueba::EntornoDeVariables>();
    mirilla::Capas capas;
};

}  // namespace

TEST(DentroDelJuego, DondeSeVeCadaCapa) {
    struct Caso {
        const char* nombre;
        mirilla::Condiciones c;
        bool dentro;
    };
    // Starts each case from a connected game and a working compositor, then lets the case change
    // what it is about, so the row shows just what differs.
    auto con = [](auto f) {
        mirilla::Condiciones c;
        c.conectado = true;
        c.compositor = true;
        f(c);
        return c;
    };
    // Together the rows give the rule: a connected game is needed first, and then a request,
    // Wayland, or a full screen whose window is not being composed. Any one of these three is
    // enough.
    const Caso casos[] = {
        {"X11 with a compositor, windowed: the window", con([](auto&) {}), false},
        {"X11 with a compositor, full screen: the window", con([](auto& c) { c.pantalla_completa = true; }), false},
        {"full screen without a compositor", con([](auto& c) {
             c.pantalla_completa = true;
             c.compositor = false;
         }),
         true},
        {"full screen left unredirected", con([](auto& c) {
             c.pantalla_completa = true;
             c.evita_compositor = true;
         }),
         true},
        {"windowed without a compositor: the window still shows", con([](auto& c) { c.compositor = false; }), false},
        {"compositor cannot be told: the window", con([](auto& c) {
             // Not knowing is treated like having a compositor, so the full-screen rule needs a
             // definite no.
             c.pantalla_completa = true;
             c.compositor = std::nullopt;
         }),
         false},
        {"Wayland session", con([](auto& c) { c.wayland = true; }), true},
        {"the user asks for it", con([](auto& c) { c.pedido = true; }), true},
        {"asked, but the game has no layer: the window", con([](auto& c) {
             // Two reasons in favor are set here on purpose, to show that neither counts when the
             // game has no layer to draw the picture.
             c.pedido = true;
             c.wayland = true;
             c.conectado = false;
         }),
         false},
    };
    for (const auto& k : casos) EXPECT_EQ(mirilla::dentro_del_juego(k.c), k.dentro) << k.nombre;
}

TEST_F(EnJuego, PedidoYConectadoVaDentroDelJuegoYNuncaEnLosDosSitios) {
    auto v = mirilla::crear_ventana_capa(capas, mirilla::kClaseHud);
    ASSERT_TRUE(v);
    juegos->conectados = {4242};
    capas.en_juego_pedido = true;
    // A single opaque white pixel is enough, as the fakes count drawings and ignore the pixels.
    const std::uint32_t px[1] = {0xffffffffu};
    // Drawn before being shown: if the picture waited until it was chosen, it would appear in the
    // game empty or out of date.
    mirilla::pintar_capa(*v, 1930, 10, 1, 1, px);
    EXPECT_EQ(vista().pintadas, 1) << "the picture is kept up for the game too";
    v->mostrar();
    EXPECT_TRUE(vista().imagen);
    EXPECT_FALSE(vista().ventana);
    EXPECT_EQ(vista().pid, 4242u);
    EXPECT_EQ(vista().superficie, (Rectangulo{1920, 0, 1920, 1080}));
    EXPECT_GT(juegos->atendido, 0) << "games that connected are handed the pictures";

    // The user turns it off: the window takes over at the next pass, the picture leaves the game.
    capas.en_juego_pedido = false;
    // The pass has to switch one off and the other on; checking both flags catches an overlay left
    // in two places and one that vanished.
    pasada(*v);
    EXPECT_FALSE(vista().imagen);
    EXPECT_TRUE(vista().ventana);

    // The game ends (or never had the layer): the window.
    capas.en_juego_pedido = true;
    // Asking again brings the picture back into the game first, so that what follows is a real
    // move out of it when the game goes.
    pasada(*v);
    EXPECT_TRUE(vista().imagen);
    EXPECT_FALSE(vista().ventana);
    juegos->conectados.clear();
    pasada(*v);
    EXPECT_FALSE(vista().imagen);
    EXPECT_TRUE(vista().ventana);

    // Hiding must clear both places, whichever one the overlay is in at that moment.
    v->ocultar();
    EXPECT_FALSE(vista().imagen);
    EXPECT_FALSE(vista().ventana);
}

TEST_F(EnJuego, SinCompositorOSinRedireccionVaDentroSoloEnPantallaCompleta) {
    auto v = mirilla::crear_ventana_capa(capas, mirilla::kClaseMirilla);
    ASSERT_TRUE(v);
    juegos->conectados = {4242};
    ventanas->hay_compositor = true;
    // Nobody asked for the game here, so with a compositor at work the overlay starts in the
    // window even though the game is connected and full screen.
    v->mostrar();
    EXPECT_TRUE(vista().ventana);
    EXPECT_FALSE(vista().imagen);

    // The compositor still exists but this window bypasses it, so a window laid over the game
    // might not be seen.
    lista->sin_composicion = true;
    pasada(*v);
    EXPECT_TRUE(vista().imagen);
    EXPECT_FALSE(vista().ventana);

    // Not full screen any more: the compositor draws the window again.
    lista->d->area = Rectangulo{1920, 0, 800, 600};
    // The window still says it avoids the compositor; its smaller area alone is what sends the
    // overlay back outside.
    pasada(*v);
    EXPECT_FALSE(vista().imagen);
    EXPECT_TRUE(vista().ventana);

    lista->d->area = Rectangulo{1920, 0, 1920, 1080};
    lista->sin_composicion = false;
    // The other way in: full screen again and no longer avoiding the compositor, but now there is
    // none running.
    ventanas->hay_compositor = false;
    pasada(*v);
    EXPECT_TRUE(vista().imagen);
    EXPECT_FALSE(vista().ventana);
}

TEST_F(EnJuego, LaEleccionSeGuardaUnSegundo) {
    auto v = mirilla::crear_ventana_capa(capas, mirilla::kClaseHud);
    ASSERT_TRUE(v);
    juegos->conectados = {4242};
    capas.en_juego_pedido = true;
    v->mostrar();
    EXPECT_TRUE(vista().imagen);
    // Changed just after the choice was made, so the next passes should still act on the old
    // answer.
    capas.en_juego_pedido = false;
    reloj->avanzar(std::chrono::milliseconds(400));
    v->atender_mensajes();
    EXPECT_TRUE(vista().imagen) << "asked again within the second";
    // 400 and 600 add up to exactly 1000 milliseconds since the overlay was shown, so the choice
    // is made again once the second is complete, not after it.
    reloj->avanzar(std::chrono::milliseconds(600));
    v->atender_mensajes();
    EXPECT_FALSE(vista().imagen);
}

TEST_F(EnJuego, EnWaylandUnJuegoQueNoEsVentanaXRecibeLaImagenSobreSuMonitor) {
    entorno = std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"XDG_SESSION_TYPE", "wayland"}});
    // SetUp installed the earlier object, and giving the member another one does not change that,
    // so the new one is installed as well before any window is made.
    plataforma::fijar_entorno(entorno);
    // The X window in front (the launcher, say) is no game of ours; the native game took the
    // pictures.
    lista->d = VentanaDelante{3, 100, Rectangulo{0, 0, 400, 300}};
    // Differs from pid 100 of the window in front, so the game can be found only by asking which
    // one connected.
    juegos->conectados = {777};
    auto v = mirilla::crear_ventana_capa(capas, mirilla::kClaseHud);
    ASSERT_TRUE(v);
    v->mostrar();
    EXPECT_TRUE(vista().imagen);
    EXPECT_FALSE(vista().ventana);
    EXPECT_EQ(vista().pid, 777u);
    // Such a game has no X window to measure, so the picture gets the whole monitor and not the
    // 400 by 300 of the launcher in front.
    EXPECT_EQ(vista().superficie, (Rectangulo{1920, 0, 1920, 1080}));
    // No game holds the pictures: the window, as ever.
    juegos->conectados.clear();
    pasada(*v);
    EXPECT_FALSE(vista().imagen);
    EXPECT_TRUE(vista().ventana);
}
