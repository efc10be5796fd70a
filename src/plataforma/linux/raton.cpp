#include "plataforma/raton.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <mutex>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/xlib.hpp"

namespace plataforma {

namespace {

class RatonX11 final : public Raton {
public:
    explicit RatonX11(std::string pantalla) : pantalla_(std::move(pantalla)) {}

    nucleo::Resultado<void> mover(std::int32_t dx, std::int32_t dy) override {
        return con_pantalla([&](Display* d) { XTestFakeRelativeMotionEvent(d, dx, dy, CurrentTime); });
    }

    nucleo::Resultado<void> clic(bool derecho) override {
        const unsigned boton = derecho ? 3 : 1;
        return con_pantalla([&](Display* d) {
            XTestFakeButtonEvent(d, boton, True, CurrentTime);
            XTestFakeButtonEvent(d, boton, False, CurrentTime);
        });
    }

    // The core protocol only knows whole notches: what is left of a turn waits for the next.
    nucleo::Resultado<void> rueda(std::int32_t unidades) override {
        int muescas = 0;
        {
            std::lock_guard l(m_);
            resto_ += unidades;
            muescas = resto_ / 120;
            resto_ -= muescas * 120;
        }
        if (muescas == 0) return nucleo::hecho();
        const unsigned boton = muescas > 0 ? 4 : 5;
        return con_pantalla([&](Display* d) {
            for (int k = 0; k < std::abs(muescas); ++k) {
                XTestFakeButtonEvent(d, boton, True, CurrentTime);
                XTestFakeButtonEvent(d, boton, False, CurrentTime);
            }
        });
    }

private:
    template <class F>
    nucleo::Resultado<void> con_pantalla(F&& f) {
        // A connection per order, as the keyboard does: an Xlib connection is not shared between
        // the phone's connection threads.
        auto d = xlib::abrir_con_xtest(pantalla_);
        if (!d) return d.error();
        f(d->get());
        XSync(d->get(), False);
        return nucleo::hecho();
    }

    std::string pantalla_;
    std::mutex m_;
    int resto_ = 0;
};

constinit Instancia<Raton> instancia_raton([] { return raton_x11(); });

}  // namespace

std::shared_ptr<Raton> raton_x11(std::string pantalla) { return std::make_shared<RatonX11>(std::move(pantalla)); }

std::shared_ptr<Raton> raton() { return instancia_raton.obtener(); }

void fijar_raton(std::shared_ptr<Raton> r) { instancia_raton.fijar(std::move(r)); }

}  // namespace plataforma
