#include "plataforma/linux/xlib.hpp"

#include "plataforma/conexiones_x.hpp"

namespace plataforma {

void soltar_apertura_x() {
    if (!xlib::con_apertura) return;
    xlib::con_apertura = false;
    // The holder's guard never runs its end: the handler ends the process instead of returning.
    xcb::apertura().unlock();
}

}  // namespace plataforma
