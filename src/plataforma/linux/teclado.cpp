#include "plataforma/teclado.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <fmt/core.h>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/xlib.hpp"
#include "plataforma/linux/teclas_vk.hpp"

namespace plataforma {

namespace {

// The shortcut table leaves the modifiers out (shortcuts carry them as bits); typed, they are keys.
std::optional<std::uint32_t> keysym(std::uint16_t vk) {
    switch (vk) {
    case 0x10: return XK_Shift_L;
    case 0x11: return XK_Control_L;
    case 0x12: return XK_Alt_L;
    case 0xB3: return XF86XK_AudioPlay;  // the media play/pause key
    default: return linux_vk::keysym_de(vk);
    }
}

class TecladoX11 final : public Teclado {
public:
    explicit TecladoX11(std::string pantalla) : pantalla_(std::move(pantalla)) {}

    nucleo::Resultado<void> enviar(const std::vector<Pulsacion>& pulsaciones) override {
        // A connection per batch: presses are rare, and an Xlib connection is not shared between
        // threads here.
        bool con_xtest = false;
        auto d = xlib::abrir(pantalla_.empty() ? nullptr : pantalla_.c_str(), [&](Display* x) {
            int evento = 0, error = 0, mayor = 0, menor = 0;
            con_xtest = XTestQueryExtension(x, &evento, &error, &mayor, &menor);
            return true;
        });
        if (!d) return nucleo::fallo("no puedo abrir la pantalla X");
        if (!con_xtest) return nucleo::fallo("la pantalla X no tiene XTest");
        std::vector<std::pair<KeyCode, bool>> codigos;
        for (const auto& p : pulsaciones) {
            const auto sym = keysym(p.codigo);
            const KeyCode k = sym ? XKeysymToKeycode(d.get(), *sym) : 0;
            if (k == 0) return nucleo::fallo(fmt::format("la tecla {} no se puede pulsar aquí", p.codigo));
            codigos.emplace_back(k, p.abajo);
        }
        for (const auto& [k, abajo] : codigos) XTestFakeKeyEvent(d.get(), k, abajo ? True : False, CurrentTime);
        XSync(d.get(), False);
        return nucleo::hecho();
    }

private:
    std::string pantalla_;
};

constinit Instancia<Teclado> instancia_teclado([] { return teclado_x11(); });

}  // namespace

std::shared_ptr<Teclado> teclado_x11(std::string pantalla) { return std::make_shared<TecladoX11>(std::move(pantalla)); }

std::shared_ptr<Teclado> teclado() { return instancia_teclado.obtener(); }

void fijar_teclado(std::shared_ptr<Teclado> t) { instancia_teclado.fijar(std::move(t)); }

}  // namespace plataforma
