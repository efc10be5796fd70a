// The launcher's window brought back from minimised, on a real X server with a window manager.
#include "tiendas/epic_ventana.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "apoyo/esperar.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace {

using namespace std::chrono_literals;

using apoyo_x11::Openbox;

xcb_atom_t atomo(xcb_connection_t* c, const char* nombre) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(nombre)), nombre), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
}

// One top-level window of this process, as a launcher would show it.
struct Ventana {
    xcb_connection_t* c;
    xcb_window_t w = 0;
    xcb_window_t raiz = 0;
    // `pid` is the process the window says it belongs to: this one unless said otherwise.
    explicit Ventana(const std::string& pantalla, std::uint32_t pid = static_cast<std::uint32_t>(::getpid()))
        : c(xcb_connect(pantalla.c_str(), nullptr)) {
        if (xcb_connection_has_error(c)) return;
        auto* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        raiz = s->root;
        w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, raiz, 10, 10, 120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atomo(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 19, "Epic Games Launcher");
        xcb_map_window(c, w);
        xcb_flush(c);
    }
    ~Ventana() { xcb_disconnect(c); }
    // ICCCM's request to iconify, which the window manager turns into "hidden".
    void minimizar() {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atomo(c, "WM_CHANGE_STATE");
        m.data.data32[0] = 3;  // IconicState
        xcb_send_event(c, 0, raiz, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }
};

class EpicVentana : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    std::optional<apoyo_x11::Xvfb> x;
    std::optional<Openbox> wm;
    std::optional<Ventana> sonda;

    void SetUp() override {
        if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("openbox"))
            GTEST_SKIP() << "Xvfb u openbox no están instalados";
        x.emplace();
        ASSERT_FALSE(x->nombre().empty()) << "Xvfb did not start";
        wm.emplace(x->nombre());
        plataforma::fijar_lista_ventanas(plataforma::lista_ventanas_x11(x->nombre()));
        // Until the window manager manages windows, there is nothing to look at: a probe window
        // of ours must show up in its list first.
        // The probe stays open for the whole test: openbox can exit when a window it is still
        // taking in goes away, which left the rest of the test without a window manager. It
        // belongs to no process of the test's table, so it never stands for the launcher.
        sonda.emplace(x->nombre(), 1u);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return la_nuestra(sonda->w).has_value(); }, 60s));
    }
    void TearDown() override {
        plataforma::fijar_lista_ventanas(nullptr);
        sonda.reset();
    }

    // This process stands for the launcher, under the name the process list gives it.
    void somos(const char* ruta) {
        plataforma::Proceso p;
        p.pid = static_cast<plataforma::Pid>(::getpid());
        p.nombre = std::filesystem::path(ruta).filename().string();
        p.ruta = ruta;
        maquina.procesos().agregar(p);
    }
    std::optional<plataforma::VentanaSuperior> la_nuestra(xcb_window_t w) {
        if (auto v = plataforma::lista_ventanas()->ventanas())
            for (const auto& x : *v)
                if (x.id == w) return x;
        return std::nullopt;
    }
};

TEST_F(EpicVentana, sin_ventana_del_lanzador_responde_no_y_no_espera) {
    somos("C:\\Program Files (x86)\\Epic Games\\Launcher\\Portal\\Binaries\\Win64\\EpicGamesLauncher.exe");
    EXPECT_FALSE(tiendas::restaurar_epic());
    EXPECT_EQ(maquina.reloj().dormido(), 0ms);
}

TEST_F(EpicVentana, minimizada_vuelve_a_verse_y_espera_un_segundo) {
    somos("C:\\Program Files (x86)\\Epic Games\\Launcher\\Portal\\Binaries\\Win64\\EpicGamesLauncher.exe");
    Ventana v(x->nombre());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return la_nuestra(v.w).has_value(); }, 60s));
    // Open and in view: found, nothing to restore, no wait.
    EXPECT_TRUE(tiendas::restaurar_epic());
    EXPECT_EQ(maquina.reloj().dormido(), 0ms);

    v.minimizar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { auto w = la_nuestra(v.w); return w && w->minimizada; }, 60s));
    EXPECT_TRUE(tiendas::restaurar_epic());
    EXPECT_EQ(maquina.reloj().dormido(), 1000ms);
    EXPECT_TRUE(apoyo::esperar_hasta([&] { auto w = la_nuestra(v.w); return w && !w->minimizada && w->visible; }, 60s));
}

TEST_F(EpicVentana, solo_cuenta_el_propio_lanzador) {
    Ventana v(x->nombre());
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return la_nuestra(v.w).has_value(); }, 60s));
    for (const char* ruta : {"/home/jugador/EpicGamesLauncher.exe.bak", "C:\\Juegos\\NotEpicGamesLauncher.exe",
                             "EpicGamesLauncher.exe"}) {
        somos(ruta);
        EXPECT_FALSE(tiendas::restaurar_epic()) << ruta;
    }
    // The host's own form of a path counts as well as the Windows one.
    somos("/home/jugador/.wine/drive_c/Epic Games/Launcher/EPICGAMESLAUNCHER.EXE");
    EXPECT_TRUE(tiendas::restaurar_epic());
}

}  // namespace
