#include "plataforma/linux/xlib.hpp"

#include <X11/extensions/XTest.h>

#include "plataforma/conexiones_x.hpp"

namespace plataforma {

namespace xlib {

nucleo::Resultado<Pantalla> abrir_con_xtest(const std::string& nombre) {
    bool con_xtest = false;
    auto d = abrir(nombre.empty() ? nullptr : nombre.c_str(), [&](Display* x) {
        int evento = 0, error = 0, mayor = 0, menor = 0;
        con_xtest = XTestQueryExtension(x, &evento, &error, &mayor, &menor);
        return true;
    });
    if (!d) return nucleo::fallo("no puedo abrir la pantalla X");
    if (!con_xtest) return nucleo::fallo("la pantalla X no tiene XTest");
    return d;
}

}  // namespace xlib

void soltar_apertura_x() {
    if (!xlib::con_apertura) return;
    xlib::con_apertura = false;
    // The holder's guard never runs its end: the handler ends the process instead of returning.
    xcb::apertura().unlock();
}

}  // namespace plataforma
