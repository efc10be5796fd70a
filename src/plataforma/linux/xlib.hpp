#pragma once
// What the platform's Xlib users share.
#include <X11/Xlib.h>

#include <memory>
#include <mutex>
#include <string>

#include "nucleo/resultado.hpp"

#include "plataforma/linux/xcb.hpp"

namespace plataforma::xlib {

// Xlib's extension libraries (Xext, Xi, Xrandr, Xtst) keep, for each extension, one list of the
// connections that used it for the whole process, filled on a connection's first request of that
// extension and emptied when it closes. Each thread here keeps a connection of its own, and one
// thread setting up its extensions while another opened or closed one crashed inside those
// lists: connections are opened, set up and closed one at a time, under the opening lock.
// Whether this thread holds the opening lock through the helpers below: a lost server's handler,
// which never returns, lets it go (`soltar_apertura_x`).
inline thread_local bool con_apertura = false;

class EnApertura {
public:
    EnApertura() { con_apertura = true; }
    ~EnApertura() { con_apertura = false; }
    EnApertura(const EnApertura&) = delete;
    EnApertura& operator=(const EnApertura&) = delete;

private:
    std::lock_guard<std::mutex> cerrojo_{xcb::apertura()};
};

struct Cerrar {
    void operator()(Display* d) const {
        if (!d) return;
        EnApertura cerrojo;
        XCloseDisplay(d);
    }
};
using Pantalla = std::unique_ptr<Display, Cerrar>;

// The connection, and whatever `preparar` sets up on it, under the lock. `preparar` gets the open
// connection and says whether it is of use; when not, the connection is closed.
template <class F>
Pantalla abrir(const char* nombre, F&& preparar) {
    EnApertura cerrojo;
    Display* d = XOpenDisplay(nombre);
    if (d && !preparar(d)) {
        XCloseDisplay(d);
        d = nullptr;
    }
    return Pantalla(d);
}
inline Pantalla abrir(const char* nombre) {
    return abrir(nombre, [](Display*) { return true; });
}

// A connection for fake input (XTest) to `nombre` (empty: the one DISPLAY names), or why not.
nucleo::Resultado<Pantalla> abrir_con_xtest(const std::string& nombre);

}  // namespace plataforma::xlib
