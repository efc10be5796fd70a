// The X11 full-screen check against a real X server. Xvfb has no window manager, so the test
// plays its part: it creates the windows and sets _NET_ACTIVE_WINDOW, _NET_WM_STATE and
// _NET_WM_PID itself, as a manager and a game would.
#include "plataforma/ventana_activa.hpp"

#include <xcb/xcb.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <algorithm>
#include <chrono>

#include "apoyo/esperar.hpp"
#include "plataforma/procesos.hpp"

#include "plataforma/x11_apoyo.hpp"

namespace {

// Another client: the game and the window manager in one.
class Escritorio {
public:
    // xcb_connect returns an object even when it fails, so the error check decides: after a
    // failure raiz_ keeps XCB_NONE and listo() answers false. The iterator is not advanced, so the
    // first screen of the display is the one used.
    explicit Escritorio(const std::string& pantalla) {
        c_ = xcb_connect(pantalla.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        auto* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        raiz_ = s->root;
        visual_ = s->root_visual;
        ancho_ = s->width_in_pixels;
        alto_ = s->height_in_pixels;
    }
    // Disconnecting also removes the windows made here, since the server destroys a client's
    // windows when its connection closes. An Escritorio must therefore outlive the checks made on
    // its windows.
    ~Escritorio() { xcb_disconnect(c_); }
    bool listo() const { return raiz_ != XCB_NONE; }
    std::uint16_t ancho() const { return ancho_; }
    std::uint16_t alto() const { return alto_; }

    // With no border and no manager to move or frame it, the window keeps the exact position and
    // size asked for, which the screen-covering cases and the area checks rely on. With mapear
    // false it exists but is not shown. The flush sends the requests without waiting; the property
    // setters called later do the waiting.
    xcb_window_t ventana(std::int16_t x, std::int16_t y, std::uint16_t ancho, std::uint16_t alto, bool mapear = true) {
        xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, raiz_, x, y, ancho, alto, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          visual_, 0, nullptr);
        if (mapear) xcb_map_window(c_, w);
        xcb_flush(c_);
        return w;
    }
    // Replaces the whole list of atoms, so several states must be passed in one call; a second
    // call would drop the first ones.
    void atomos(xcb_window_t w, const char* propiedad, std::vector<const char*> valores) {
        std::vector<std::uint32_t> v;
        for (auto* n : valores) v.push_back(atomo(n));
        poner(w, atomo(propiedad), XCB_ATOM_ATOM, v);
    }
    // The property goes on the owned window w, and its value names the owner.
    void dueno(xcb_window_t w, xcb_window_t de) { poner(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, {de}); }
    void pid(xcb_window_t w, std::uint32_t pid) { poner(w, atomo("_NET_WM_PID"), XCB_ATOM_CARDINAL, {pid}); }
    // Format 8 makes the length a count of bytes, and they are sent as they are. Nothing checks
    // the UTF-8 here, so a test can store a broken title on purpose.
    void titulo(xcb_window_t w, std::string_view utf8) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atomo("_NET_WM_NAME"), atomo("UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(utf8.size()), utf8.data());
        sincronizar();
    }
    // Keeps the order given, which the tests use to index the answer. The server does not check
    // the ids inside a property, so the list can name a window that does not exist.
    void clientes(const std::vector<xcb_window_t>& ws) {
        std::vector<std::uint32_t> v(ws.begin(), ws.end());
        poner(raiz_, atomo("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, v);
    }
    void activa(xcb_window_t w) { poner(raiz_, atomo("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {w}); }
    // The top-level windows other clients made, with whether each names its process.
    std::vector<std::pair<xcb_window_t, bool>> ajenas() {
        std::vector<std::pair<xcb_window_t, bool>> r;
        auto* arbol = xcb_query_tree_reply(c_, xcb_query_tree(c_, raiz_), nullptr);
        if (!arbol) return r;
        const xcb_window_t* hijas = xcb_query_tree_children(arbol);
        for (int i = 0; i < xcb_query_tree_children_length(arbol); ++i) {
            // A missing property still gives a reply, with a type other than CARDINAL, so the type
            // is what tells whether the window names its process. There is no reply at all if the
            // window vanished after the tree was read; it is then listed with false.
            auto* p = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, hijas[i], atomo("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
            r.emplace_back(hijas[i], p && p->type == XCB_ATOM_CARDINAL);
            std::free(p);
        }
        std::free(arbol);
        return r;
    }
    // Deletes the property rather than setting it to no window, which leaves the root as it was
    // before the first activa().
    void sin_activa() {
        xcb_delete_property(c_, raiz_, atomo("_NET_ACTIVE_WINDOW"));
        sincronizar();
    }

private:
    // The 0 asks the server to create the atom if nobody has used the name yet, as on a freshly
    // started server. A failed request gives XCB_NONE.
    xcb_atom_t atomo(const char* n) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(n)), n), nullptr);
        xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }
    // Format 32 means the length counts 32-bit values, not bytes. XCB takes them packed as
    // uint32_t, so the vector can be passed directly.
    void poner(xcb_window_t w, xcb_atom_t p, xcb_atom_t tipo, const std::vector<std::uint32_t>& v) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, p, tipo, 32, static_cast<std::uint32_t>(v.size()), v.data());
        sincronizar();
    }
    // A round trip, so the checker (another client) sees every change already made.
    void sincronizar() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t raiz_ = XCB_NONE;
    xcb_visualid_t visual_ = 0;
    std::uint16_t ancho_ = 0, alto_ = 0;
};

TEST(VentanaActivaX11, sin_pantalla_nada_es_pantalla_completa) {
    // A display nobody serves, asked twice: the second ask tries again without failing.
    auto v = plataforma::ventana_activa_x11(":65431");
    EXPECT_FALSE(v->pantalla_completa());
    EXPECT_FALSE(v->pantalla_completa());

    // No DISPLAY at all (Wayland alone, a service): the same quiet answer.
    std::optional<std::string> antes;
    // Copied into a string because the pointer getenv gives may not survive the unsetenv below.
    if (const char* d = std::getenv("DISPLAY")) antes = d;
    unsetenv("DISPLAY");
    EXPECT_FALSE(plataforma::ventana_activa_x11()->pantalla_completa());
    // Restored only if it was set, so that later tests in this process find the environment
    // unchanged. The EXPECT above does not leave the test on failure, so this line is still
    // reached.
    if (antes) setenv("DISPLAY", antes->c_str(), 1);
}

TEST(VentanaActivaX11, responde_el_pid_solo_de_una_ventana_activa_a_pantalla_completa) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    Escritorio e(x.nombre());
    ASSERT_TRUE(e.listo());
    // One checker serves all the cases below, so each answer must come from the server's present
    // state and not from an earlier question.
    auto v = plataforma::ventana_activa_x11(x.nombre());
    EXPECT_FALSE(v->pantalla_completa()) << "no active window yet";

    struct Caso {
        const char* que;
        std::int16_t x, y;
        std::uint16_t ancho, alto;
        std::vector<const char*> estado;
        const char* tipo;  // nullptr: none
        std::uint32_t pid;  // 0: no _NET_WM_PID, so the process of the client that made it (this one)
        bool completa;
    } casos[] = {
        {"full-screen state, small window", 10, 10, 100, 80, {"_NET_WM_STATE_FULLSCREEN"}, nullptr, 4242, true},
        {"full-screen among other states", 10, 10, 100, 80, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"}, nullptr, 77, true},
        {"no state, covers the screen", 0, 0, e.ancho(), e.alto(), {}, nullptr, 4243, true},
        {"no state, larger than the screen", -5, -5, static_cast<std::uint16_t>(e.ancho() + 10),
         static_cast<std::uint16_t>(e.alto() + 10), {}, nullptr, 9, true},
        {"maximised-looking but one pixel short", 0, 0, e.ancho(), static_cast<std::uint16_t>(e.alto() - 1),
         {"_NET_WM_STATE_MAXIMIZED_VERT"}, nullptr, 4244, false},
        {"windowed", 20, 20, 120, 90, {}, nullptr, 4245, false},
        {"full screen without _NET_WM_PID", 0, 0, e.ancho(), e.alto(), {"_NET_WM_STATE_FULLSCREEN"}, nullptr, 0, true},
        {"the desktop covers the screen", 0, 0, e.ancho(), e.alto(), {}, "_NET_WM_WINDOW_TYPE_DESKTOP", 1, false},
    };
    // Windows of earlier cases stay open, some of them covering the screen. The right answer thus
    // depends on following _NET_ACTIVE_WINDOW, not on finding any full-screen window.
    for (const auto& c : casos) {
        auto w = e.ventana(c.x, c.y, c.ancho, c.alto);
        // An empty state leaves the property absent, not present with no atoms.
        if (!c.estado.empty()) e.atomos(w, "_NET_WM_STATE", c.estado);
        if (c.tipo) e.atomos(w, "_NET_WM_WINDOW_TYPE", {c.tipo});
        if (c.pid) e.pid(w, c.pid);
        // Made active last, once its state, type and pid are in place.
        e.activa(w);
        auto r = v->pantalla_completa();
        if (c.completa) {
            ASSERT_TRUE(r) << c.que;
            // For pid 0 the expected process is this test, since its own connection created the
            // window.
            EXPECT_EQ(*r, c.pid ? c.pid : static_cast<std::uint32_t>(::getpid())) << c.que;
        } else {
            EXPECT_FALSE(r) << c.que << ": " << r.value_or(0);
        }
    }

    // The full-screen game loses the focus to nothing: no answer.
    auto juego = e.ventana(0, 0, e.ancho(), e.alto());
    e.pid(juego, 31337);
    e.activa(juego);
    // No state was set on this window, so its size alone makes it full screen.
    EXPECT_EQ(v->pantalla_completa(), std::optional<std::uint32_t>(31337));
    e.sin_activa();
    EXPECT_FALSE(v->pantalla_completa());
}

// The same checker object is kept while its server stops and another takes the same display
// number.
TEST(VentanaActivaX11, vuelve_a_conectar_cuando_el_servidor_se_reinicia) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    auto primero = apoyo_x11::xvfb_de_numero_alto();
    ASSERT_FALSE(primero->nombre().empty()) << "Xvfb did not start";
    // Number and name are copied now because primero is destroyed before they are used again.
    const int numero = primero->numero();
    const std::string nombre = primero->nombre();
    auto v = plataforma::ventana_activa_x11(nombre);
    {
        // The inner block closes this client before its server is stopped.
        Escritorio e(nombre);
        ASSERT_TRUE(e.listo());
        auto w = e.ventana(0, 0, 10, 10);
        e.atomos(w, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
        e.pid(w, 500);
        e.activa(w);
        EXPECT_EQ(v->pantalla_completa(), std::optional<std::uint32_t>(500));
    }
    primero.reset();
    EXPECT_FALSE(v->pantalla_completa()) << "the server is gone";

    // The same number gives the same display name, the one the checker was created with; the
    // assertion below confirms it.
    apoyo_x11::Xvfb segundo(numero);
    ASSERT_EQ(segundo.nombre(), nombre) << "the same display again";
    Escritorio e(nombre);
    ASSERT_TRUE(e.listo());
    auto w = e.ventana(0, 0, 10, 10);
    e.atomos(w, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
    // 501 and not 500, so an answer remembered from the first server would fail the check.
    e.pid(w, 501);
    e.activa(w);
    EXPECT_EQ(v->pantalla_completa(), std::optional<std::uint32_t>(501)) << "asked on a new connection";
}

TEST(ListaVentanasX11, lista_los_clientes_con_su_pid_visibilidad_y_titulo) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb no está instalado";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    Escritorio e(x.nombre());
    ASSERT_TRUE(e.listo());
    auto lista = plataforma::lista_ventanas_x11(x.nombre());
    // Without _NET_CLIENT_LIST there is no value at all, which differs from a list with no
    // windows.
    EXPECT_FALSE(lista->ventanas()) << "no window manager list yet";

    auto juego = e.ventana(0, 0, 50, 50);
    e.pid(juego, 4242);
    e.titulo(juego, "Kelvar - Warden - 3.1 \xF0\x9F\x98\x80");
    // Never mapped, so it must be listed with visible false and not left out.
    auto oculta = e.ventana(0, 0, 50, 50, false);
    e.pid(oculta, 4243);
    e.titulo(oculta, "Oculta");
    auto rota = e.ventana(0, 0, 50, 50);
    // The literal is split because b is a hexadecimal digit: written together, the escape would
    // take it in as \xFFb. The lone 0xFF byte is not valid UTF-8 and must come back as one U+FFFD
    // between a and b.
    e.titulo(rota, "a\xFF" "b");
    // A long title must come back whole: 600 units, not a shortened start.
    const std::string largo(600, 'x');
    auto larga = e.ventana(0, 0, 50, 50);
    e.titulo(larga, largo);
    e.clientes({juego, oculta, rota, larga});

    auto v = lista->ventanas();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 4u);
    EXPECT_EQ((*v)[0].pid, 4242u);
    EXPECT_TRUE((*v)[0].visible);
    EXPECT_EQ((*v)[0].titulo, u"Kelvar - Warden - 3.1 \U0001F600");
    EXPECT_EQ((*v)[1].pid, 4243u);
    EXPECT_FALSE((*v)[1].visible);
    EXPECT_EQ((*v)[2].pid, static_cast<std::uint32_t>(::getpid())) << "no _NET_WM_PID: the client that made it";
    EXPECT_EQ((*v)[2].titulo, u"a\uFFFDb");
    EXPECT_EQ((*v)[3].titulo, std::u16string(largo.begin(), largo.end()));
    EXPECT_EQ((*v)[0].area, (plataforma::Rectangulo{0, 0, 50, 50}));
    EXPECT_FALSE((*v)[0].con_dueno);

    // A dialog owned by the game's window, somewhere else on the screen.
    auto dialogo = e.ventana(200, 100, 120, 80);
    e.pid(dialogo, 4242);
    e.dueno(dialogo, juego);
    e.clientes({juego, dialogo});
    // Asked again on the same object, which must read the replaced list: two windows now, not
    // four.
    v = lista->ventanas();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 2u);
    EXPECT_EQ((*v)[1].area, (plataforma::Rectangulo{200, 100, 120, 80}));
    EXPECT_TRUE((*v)[1].con_dueno);

    // A window gone since the manager listed it is left out.
    e.clientes({juego, 0x7ffffff});
    v = lista->ventanas();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 1u);
}

// A window of another program that does not name its process (as glxgears, and many Wine
// windows): the list says the process of the client that made it.
TEST(ListaVentanasX11, sin_net_wm_pid_el_proceso_del_cliente_que_la_hizo) {
    if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("xev")) GTEST_SKIP() << "Xvfb o xev no están";
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    Escritorio e(x.nombre());
    ASSERT_TRUE(e.listo());
    // Taken before xev starts, so windows already on the server are not mistaken for its own.
    const auto antes = e.ajenas();

    auto procesos = plataforma::procesos_del_sistema();
    plataforma::Orden o;
    o.programa = "xev";
    o.argumentos = {"-display", x.nombre(), "-event", "randr"};  // its window only, no event printed
    auto pid = procesos->iniciar(o);
    ASSERT_TRUE(pid) << pid.mensaje();
    std::optional<std::pair<xcb_window_t, bool>> suya;
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        for (const auto& w : e.ajenas())
            if (std::find(antes.begin(), antes.end(), w) == antes.end()) suya = w;
        return suya.has_value();
    }, std::chrono::seconds(20))) << "xev made no window";
    // If the window carries _NET_WM_PID, the fallback under test would not be used, so the test is
    // skipped. The child is stopped first because GTEST_SKIP returns at once.
    if (suya->second) {
        (void)procesos->terminar(*pid, std::chrono::seconds(5));
        GTEST_SKIP() << "this xev names its process";
    }
    e.clientes({suya->first});
    // Asked while xev still runs, since its window goes with it. The result is checked after
    // stopping the child, so a failed assertion does not leave it running.
    auto v = plataforma::lista_ventanas_x11(x.nombre())->ventanas();
    (void)procesos->terminar(*pid, std::chrono::seconds(5));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), 1u);
    // The process that made the window, not this test, which only wrote the list.
    EXPECT_EQ((*v)[0].pid, *pid);
}

}  // namespace
