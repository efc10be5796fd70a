#pragma once
// A program's window on a test's own X server, with the keyboard focus: what it reads as typed.
// Apart from x11_apoyo.hpp, which keeps Xlib's macros out of the tests that need none.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <string>

namespace apoyo_x11 {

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

}  // namespace apoyo_x11
