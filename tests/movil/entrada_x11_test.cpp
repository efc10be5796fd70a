// The phone's pointer and keys on a real X server of the test's own (never the user's display),
// read back with xdotool as any program on that desktop would see them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <string>

#include "apoyo/pulse_privado.hpp"
#include "apoyo/salida_orden.hpp"
#include "plataforma/raton.hpp"
#include "plataforma/teclado.hpp"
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

// What a program on that desktop reads as typed: the characters of the key presses its window
// gets, through the server's keyboard mapping once the text was sent (how soon a program of its
// own takes a changed mapping in is that program's toolkit's business).
class VentanaQueLee {
public:
    explicit VentanaQueLee(const std::string& pantalla) : d_(XOpenDisplay(pantalla.c_str())) {
        if (!d_) return;
        v_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(d_, v_, KeyPressMask | ExposureMask);
        XMapWindow(d_, v_);
        XEvent e;
        XWindowEvent(d_, v_, ExposureMask, &e);
        XSetInputFocus(d_, v_, RevertToParent, CurrentTime);
        XSync(d_, False);
    }
    ~VentanaQueLee() {
        if (d_) XCloseDisplay(d_);
    }
    bool lista() const { return d_ != nullptr; }

    // The next `n` characters typed (Shift alone is no character), or those that came before the
    // server fell silent for 10 s.
    std::u32string leer(std::size_t n) {
        std::u32string r;
        while (r.size() < n) {
            if (XPending(d_) == 0) {
                pollfd p{ConnectionNumber(d_), POLLIN, 0};
                if (::poll(&p, 1, 10'000) <= 0) break;
                continue;
            }
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type != KeyPress) continue;
            int por = 0;
            KeySym* m = XGetKeyboardMapping(d_, static_cast<KeyCode>(e.xkey.keycode), 1, &por);
            const KeySym s = m && por > 1 ? m[(e.xkey.state & ShiftMask) ? 1 : 0] : NoSymbol;
            if (m) XFree(m);
            if (s == XK_Shift_L || s == XK_Shift_R || s == NoSymbol) continue;
            r += static_cast<char32_t>(s >= 0x01000000 ? s - 0x01000000 : s);
        }
        return r;
    }

    // Keys with no character at all, or a spare one typing had given a character.
    int libres() const {
        int min = 0, max = 0, por = 0;
        XDisplayKeycodes(d_, &min, &max);
        KeySym* m = XGetKeyboardMapping(d_, static_cast<KeyCode>(min), max - min + 1, &por);
        int n = 0;
        for (int k = 0; k <= max - min; ++k) {
            const KeySym* c = m + k * por;
            bool vacia = true, igual = c[0] >= 0x01000000 && (por < 2 || c[1] == c[0]);
            for (int i = 0; i < por; ++i) {
                vacia = vacia && c[i] == NoSymbol;
                igual = igual && (c[i] == c[0] || (i > 1 && c[i] == NoSymbol));
            }
            n += vacia || igual;
        }
        XFree(m);
        return n;
    }

private:
    Display* d_;
    Window v_ = 0;
};

TEST(EntradaX11, un_texto_se_escribe_entero_con_los_caracteres_que_el_teclado_no_tiene) {
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    VentanaQueLee ventana(x.nombre());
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
