#include "plataforma/teclado.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include <fmt/core.h>

#include "nucleo/reloj.hpp"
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

// The keysym of a character: Latin-1's own, else the Unicode form every client understands.
KeySym keysym_de_caracter(char32_t c) {
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return c;
    return 0x01000000 | c;
}

// A spare key this program gave a character: one Unicode keysym in every column the server keeps
// of it (the rest empty), a mapping no layout makes. It is taken again as if empty, so none is lost
// to an earlier run.
bool es_de_repuesto(const KeySym* columnas, int por) {
    if (columnas[0] < 0x01000000 || columnas[0] > 0x0110ffff) return false;
    if (por > 1 && columnas[1] != columnas[0]) return false;
    for (int i = 2; i < por; ++i)
        if (columnas[i] != columnas[0] && columnas[i] != NoSymbol) return false;
    return true;
}

// Every typed text goes through one mapping of the spare keys at a time.
std::mutex& cerrojo_escritura() {
    static std::mutex m;
    return m;
}

struct LiberarMapa {
    void operator()(KeySym* m) const { XFree(m); }
};

// A client reads the new mapping of a spare key when the server tells it that it changed, after
// the keys typed before: it is given that long before the keys are given other characters.
constexpr std::chrono::milliseconds kAntesDeCambiarRepuestos{50};

class TecladoX11 final : public Teclado {
public:
    explicit TecladoX11(std::string pantalla) : pantalla_(std::move(pantalla)) {}

    nucleo::Resultado<void> escribir(std::u32string_view texto) override {
        if (texto.empty()) return nucleo::hecho();
        auto d = abrir();
        if (!d) return d.error();
        Display* x = d->get();
        std::lock_guard cerrojo(cerrojo_escritura());
        int min = 0, max = 0, por = 0;
        XDisplayKeycodes(x, &min, &max);
        std::unique_ptr<KeySym, LiberarMapa> mapa(XGetKeyboardMapping(x, static_cast<KeyCode>(min), max - min + 1, &por));
        if (!mapa || por < 1) return nucleo::fallo("la pantalla X no da el mapa del teclado");
        const KeySym* m = mapa.get();
        const KeyCode mayus = XKeysymToKeycode(x, XK_Shift_L);
        std::vector<KeyCode> repuestos;
        for (int k = min; k <= max; ++k) {
            const KeySym* columnas = m + static_cast<std::ptrdiff_t>(k - min) * por;
            const bool vacia = std::all_of(columnas, columnas + por, [](KeySym s) { return s == NoSymbol; });
            if (vacia || es_de_repuesto(columnas, por)) repuestos.push_back(static_cast<KeyCode>(k));
        }
        // Where the layout gives the character on a key, alone or with Shift.
        auto en_el_teclado = [&](KeySym sym) -> std::optional<std::pair<KeyCode, bool>> {
            for (int columna = 0; columna < std::min(por, 2); ++columna)
                for (int k = min; k <= max; ++k)
                    if (m[static_cast<std::ptrdiff_t>(k - min) * por + columna] == sym) {
                        if (columna == 1 && mayus == 0) continue;
                        if (es_de_repuesto(m + static_cast<std::ptrdiff_t>(k - min) * por, por)) continue;
                        return std::pair{static_cast<KeyCode>(k), columna == 1};
                    }
            return std::nullopt;
        };

        struct Tanda {
            std::vector<std::pair<KeyCode, KeySym>> repuestos;  // spare key, its character
            std::vector<std::pair<KeyCode, bool>> teclas;       // key, with Shift
        };
        std::vector<Tanda> tandas(1);
        for (char32_t c : texto) {
            const KeySym sym = keysym_de_caracter(c);
            if (auto t = en_el_teclado(sym)) {
                tandas.back().teclas.push_back(*t);
                continue;
            }
            auto& actual = tandas.back().repuestos;
            const auto usado = std::find_if(actual.begin(), actual.end(), [&](const auto& r) { return r.second == (0x01000000 | c); });
            if (usado != actual.end()) {
                tandas.back().teclas.emplace_back(usado->first, false);
                continue;
            }
            if (repuestos.empty()) return nucleo::fallo("la pantalla X no tiene teclas libres para escribir");
            if (actual.size() == repuestos.size()) tandas.emplace_back();
            auto& libres = tandas.back().repuestos;
            libres.emplace_back(repuestos[libres.size()], 0x01000000 | c);
            tandas.back().teclas.emplace_back(libres.back().first, false);
        }

        std::vector<KeySym> columnas(static_cast<std::size_t>(por));
        for (std::size_t i = 0; i < tandas.size(); ++i) {
            if (i > 0) nucleo::reloj::dormir(kAntesDeCambiarRepuestos);
            for (const auto& [k, sym] : tandas[i].repuestos) {
                std::fill(columnas.begin(), columnas.end(), sym);
                XChangeKeyboardMapping(x, k, por, columnas.data(), 1);
            }
            for (const auto& [k, con_mayus] : tandas[i].teclas) {
                if (con_mayus) XTestFakeKeyEvent(x, mayus, True, CurrentTime);
                XTestFakeKeyEvent(x, k, True, CurrentTime);
                XTestFakeKeyEvent(x, k, False, CurrentTime);
                if (con_mayus) XTestFakeKeyEvent(x, mayus, False, CurrentTime);
            }
            XSync(x, False);
        }
        return nucleo::hecho();
    }

    nucleo::Resultado<void> enviar(const std::vector<Pulsacion>& pulsaciones) override {
        auto d = abrir();
        if (!d) return d.error();
        std::vector<std::pair<KeyCode, bool>> codigos;
        for (const auto& p : pulsaciones) {
            const auto sym = keysym(p.codigo);
            const KeyCode k = sym ? XKeysymToKeycode(d->get(), *sym) : 0;
            if (k == 0) return nucleo::fallo(fmt::format("la tecla {} no se puede pulsar aquí", p.codigo));
            codigos.emplace_back(k, p.abajo);
        }
        for (const auto& [k, abajo] : codigos) XTestFakeKeyEvent(d->get(), k, abajo ? True : False, CurrentTime);
        XSync(d->get(), False);
        return nucleo::hecho();
    }

private:
    std::string pantalla_;

    // A connection per batch: presses are rare, and an Xlib connection is not shared between
    // threads here.
    nucleo::Resultado<xlib::Pantalla> abrir() const { return xlib::abrir_con_xtest(pantalla_); }
};

constinit Instancia<Teclado> instancia_teclado([] { return teclado_x11(); });

}  // namespace

std::shared_ptr<Teclado> teclado_x11(std::string pantalla) { return std::make_shared<TecladoX11>(std::move(pantalla)); }

std::shared_ptr<Teclado> teclado() { return instancia_teclado.obtener(); }

void fijar_teclado(std::shared_ptr<Teclado> t) { instancia_teclado.fijar(std::move(t)); }

}  // namespace plataforma
