// The stress test's overlay as the HUD area provides it, driven by the overlay thread over the
// real window of a child process on a private X server with a window manager: the window made,
// placed, drawn, followed, hidden and shown again, and clicks passing through it.
#include "hud/superposicion_estres.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estres_hud.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "plataforma/x11_mirar.hpp"

namespace prueba_superposicion_estres {

using namespace std::chrono_literals;
namespace eh = bench::estres_hud;

// Sets up the scene as a real window of a child process and runs the overlay in a thread of its
// own, so checks poll with a time limit and do not expect a change at once. The helpers look the
// windows up again at each call, since the overlay's window can appear, move or go between two
// polls.
class SuperposicionEstresX11 : public testing::Test {
protected:
    void SetUp() override {
        // Without one of these programs the test is skipped, not failed. GTEST_SKIP leaves SetUp,
        // and the test body does not run.
        for (const char* p : {"Xvfb", "openbox", "xev", "xdotool"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " no está";
        nucleo::reloj::instalar(nullptr);
        // The server comes first: the window manager, the window lists, the observer and the child
        // all connect by its name.
        x_.emplace(std::nullopt, "1280x1024x24");
        ASSERT_FALSE(x_->nombre().empty()) << "Xvfb did not start";
        wm_.emplace(x_->nombre());
        // These two sources are shared by the process, so TearDown has to clear them for the tests
        // that follow.
        plataforma::fijar_lista_ventanas(plataforma::lista_ventanas_x11(x_->nombre()));
        plataforma::fijar_ventanas_capa(plataforma::ventanas_capa_x11(x_->nombre()));
        mirar_.emplace(x_->nombre());
        // A list with a value is the sign that the window manager is running; the child is started
        // only after that.
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return plataforma::lista_ventanas()->ventanas().has_value(); }, 30s))
            << "openbox did not start";
        eventos_ = (tmp_.ruta() / "xev.txt").string();
        xev_.emplace(x_->nombre(), "400x300+40+30", eventos_);
        // The window is listed some time after its process starts. Until then the search gives 0,
        // which means "not yet"; the condition also stores the id it finds in `objetivo_`.
        ASSERT_TRUE(apoyo::esperar_hasta(
            [&] { return (objetivo_ = eh::buscar_ventana(static_cast<std::uint32_t>(xev_->pid())).value_or(0)) != 0; },
            30s))
            << "the child's window was not listed";
    }
    // Runs after a failed or skipped SetUp too, when no thread was started, hence joinable(). The
    // flag goes up before the join, which would otherwise wait for ever, and the window lists are
    // removed only once the thread no longer uses them.
    void TearDown() override {
        parar_.store(true);
        if (hilo_.joinable()) hilo_.join();
        plataforma::fijar_lista_ventanas(nullptr);
        plataforma::fijar_ventanas_capa(nullptr);
    }

    // Needs the child running, as the thread finds the scene by its process id. Rows can be set
    // before this call or changed later through `filas_`.
    void empezar() {
        hilo_ = std::jthread([this] {
            eh::hilo_hud(filas_, parar_, static_cast<std::uint32_t>(xev_->pid()), *superposicion_);
        });
    }
    // The scene's area as the window list gives it now, or an empty rectangle if the window or its
    // area is not listed.
    plataforma::Rectangulo area() {
        for (const auto& v : plataforma::lista_ventanas()->ventanas().value_or(std::vector<plataforma::VentanaSuperior>{}))
            if (v.id == objetivo_ && v.area) return *v.area;
        return {};
    }
    // Empty while the overlay has no window, both before it is created and after it is destroyed.
    std::optional<apoyo_x11::Mirar::Estado> capa() {
        auto id = mirar_->buscar_clase(eh::kClase);
        if (!id) return std::nullopt;
        return mirar_->estado(*id);
    }
    // False for a hidden window and also for one that does not exist.
    bool visible() {
        auto c = capa();
        return c && c->visible;
    }
    std::string id_texto() const { return std::to_string(objetivo_); }

    apoyo::CarpetaTemporal tmp_;
    std::optional<apoyo_x11::Xvfb> x_;
    std::optional<apoyo_x11::Openbox> wm_;
    std::optional<apoyo_x11::Mirar> mirar_;
    std::string eventos_;
    std::optional<apoyo_x11::Xev> xev_;
    std::uint32_t objetivo_ = 0;
    std::shared_ptr<eh::Superposicion> superposicion_ = hud::superposicion_estres();
    std::shared_ptr<eh::FilasHud> filas_ = std::make_shared<eh::FilasHud>();
    std::atomic<bool> parar_{false};
    // Declared last so that it is destroyed first: the thread holds references to members above.
    // Its lambda takes no stop token, so only `parar_` can end it, not the stop request of the
    // jthread destructor.
    std::jthread hilo_;
};

TEST_F(SuperposicionEstresX11, sobre_la_escena_la_sigue_y_deja_pasar_los_clics) {
    *filas_->bloquear() = {{"Quedan", "#ff5fb8", "0:59"}, {"CPU", "#4fc3f7", "61 °C"}};
    empezar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return visible(); }, 30s)) << "the overlay was not shown";
    auto a = area();
    // 300 px high: text size 11, the overlay 11 px in from the client area's corner.
    auto c = *capa();
    EXPECT_TRUE(c.redirigida);
    EXPECT_EQ(c.profundidad, 32);
    // The margin equals the text size, so it also shows which size was chosen.
    EXPECT_EQ(c.x, a.x + 11);
    EXPECT_EQ(c.y, a.y + 11);
    EXPECT_GT(c.ancho, 40);
    // Two rows of 11 px text need more than 22 px.
    EXPECT_GT(c.alto, 2 * 11);
    EXPECT_EQ(mirar_->encima(), *mirar_->buscar_clase(eh::kClase));
    // The labels' colours are on the screen inside it.
    auto dentro = [&](std::uint32_t color) {
        // Read again on each poll, because the overlay may have changed place or size since `c`
        // was taken.
        const auto e = *capa();
        return mirar_->muestra(static_cast<std::int16_t>(e.x), static_cast<std::int16_t>(e.y),
                               static_cast<std::uint16_t>(e.ancho), static_cast<std::uint16_t>(e.alto), color);
    };
    // These are the two label colours from the rows. They are waited for, since the window can be
    // visible before its first drawing reaches the screen.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return dentro(0xFF5FB8) && dentro(0x4FC3F7); }, 10s));

    // A click on the overlay reaches the scene.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "mousemove " + std::to_string(c.x + 3) + " " +
                                                     std::to_string(c.y + 3) + " click 1"));
    // The pointer is 3 px inside the overlay's corner, and the child writes down only the events
    // its own window receives. Its record of the press therefore proves that the overlay did not
    // take the click.
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] { return apoyo::leer(eventos_).find("ButtonPress event") != std::string::npos; }, 10s));

    // The scene moved: the overlay follows.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowmove --sync " + id_texto() + " 500 400"));
    // Waits until the list reports the move and then takes the area from it. The window manager
    // may add a frame, so 500,400 need not be the corner of the client area.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return area().x != a.x; }, 10s));
    a = area();
    // The height has not changed, so the margin is still 11.
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            const auto n = capa();
            return n && n->visible && n->x == a.x + 11 && n->y == a.y + 11;
        },
        10s));
    // A taller scene: a larger text.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowsize --sync " + id_texto() + " 600 720"));
    // At 720 px the margin is 16. The size does not grow in proportion to the height: 2.4 times 11
    // would be about 26.
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            const auto n = capa();
            return n && n->visible && n->x == area().x + 16 && n->y == area().y + 16;
        },
        10s));

    // Minimised: hidden; back: shown.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowminimize --sync " + id_texto()));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !visible(); }, 10s)) << "still shown over a minimised scene";
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowactivate --sync " + id_texto()));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return visible(); }, 10s)) << "not shown again";

    // No rows: hidden.
    filas_->bloquear()->clear();
    // The scene is still visible and active here, so the empty rows alone hide the overlay.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !visible(); }, 10s));

    // Stopped: the window goes.
    parar_.store(true);
    // Joined before looking, so that the thread has finished its clean-up and the check needs no
    // polling. TearDown then finds nothing left to join.
    hilo_.join();
    EXPECT_FALSE(mirar_->buscar_clase(eh::kClase));
}

TEST_F(SuperposicionEstresX11, tapada_por_otra_ventana_se_oculta) {
    *filas_->bloquear() = {{"Quedan", "#ff5fb8", "0:59"}};
    empezar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return visible(); }, 30s));
    const auto a = area();
    // A second child with an event file of its own. It is local to the test, so it ends before
    // TearDown runs.
    apoyo_x11::Xev otra(x_->nombre(), "200x200+0+0", (tmp_.ruta() / "otra.txt").string());
    std::uint32_t otra_id = 0;
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] { return (otra_id = eh::buscar_ventana(static_cast<std::uint32_t>(otra.pid())).value_or(0)) != 0; }, 30s));
    // 200x200 at the scene's corner covers only part of the 400x300 scene, but it is the part
    // where the overlay sits, 11 px in.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowmove --sync " + std::to_string(otra_id) + " " +
                                                     std::to_string(a.x) + " " + std::to_string(a.y)));
    // Activating it brings it above the scene; the position alone does not decide which of the two
    // is on top.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowactivate --sync " + std::to_string(otra_id)));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !visible(); }, 10s)) << "shown over the window that covers the scene";
    // Far enough to leave the scene free and still within the 1280x1024 screen. The scene is not
    // activated again, so the overlay has to come back because nothing covers it, not because its
    // window has the focus.
    ASSERT_TRUE(apoyo_x11::xdotool(x_->nombre(), "windowmove --sync " + std::to_string(otra_id) + " 900 700"));
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return visible(); }, 10s));
}

}  // namespace prueba_superposicion_estres
