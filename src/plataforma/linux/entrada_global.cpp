#include "plataforma/entrada_global.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fmt/core.h>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/teclas_vk.hpp"
#include "plataforma/linux/xlib.hpp"

namespace plataforma {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

class EntradaX11 final : public EntradaGlobal {
public:
    explicit EntradaX11(std::string pantalla) : pantalla_(std::move(pantalla)) {}

    nucleo::Resultado<void> escuchar(std::stop_token parada,
                                     const std::function<void(const EventoEntrada&)>& recibido) override {
        // Its own connection: Xlib connections are not shared between threads here.
        int opcode = 0;
        const char* falta = nullptr;
        auto d = abrir([&](Display* x) {
            int evento = 0, error = 0;
            if (!XQueryExtension(x, "XInputExtension", &opcode, &evento, &error)) {
                falta = "la pantalla X no tiene XInput";
                return false;
            }
            // From 2.1 on, raw events arrive even while another client grabs the keyboard, as a
            // game in front may.
            int mayor = 2, menor = 2;
            if (XIQueryVersion(x, &mayor, &menor) != Success || (mayor == 2 && menor < 1)) {
                falta = "la pantalla X no tiene XInput 2.1";
                return false;
            }
            std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
            XISetMask(bits.data(), XI_RawKeyPress);
            XISetMask(bits.data(), XI_RawKeyRelease);
            XISetMask(bits.data(), XI_RawButtonPress);
            XIEventMask mascara{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
            XISelectEvents(x, DefaultRootWindow(x), &mascara, 1);
            XFlush(x);
            return true;
        });
        if (falta) return nucleo::fallo(falta);
        if (!d) return nucleo::fallo(fmt::format("no puedo abrir la pantalla X {}", nombre()));

        Descriptor despertador(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (despertador.fd() < 0) return nucleo::fallo("no puedo crear el aviso de parada");
        std::stop_callback al_parar(parada, [&] {
            const std::uint64_t uno = 1;
            [[maybe_unused]] auto escrito = ::write(despertador.fd(), &uno, sizeof uno);
        });
        const int fd = ConnectionNumber(d.get());
        while (!parada.stop_requested()) {
            while (XPending(d.get()) > 0) {
                XEvent ev;
                XNextEvent(d.get(), &ev);
                XGenericEventCookie* galleta = &ev.xcookie;
                if (galleta->type != GenericEvent || galleta->extension != opcode || !XGetEventData(d.get(), galleta))
                    continue;
                auto traducido = traducir(d.get(), galleta->evtype, static_cast<const XIRawEvent*>(galleta->data));
                XFreeEventData(d.get(), galleta);
                if (traducido) recibido(*traducido);
            }
            std::array<pollfd, 2> p{pollfd{fd, POLLIN, 0}, pollfd{despertador.fd(), POLLIN, 0}};
            if (::poll(p.data(), p.size(), -1) < 0 && errno != EINTR)
                return nucleo::fallo("no puedo esperar a la pantalla X");
            if ((p[0].revents & (POLLERR | POLLHUP)) != 0) return nucleo::fallo("la conexión con la pantalla se cortó");
        }
        return nucleo::hecho();
    }

    std::uint32_t modificadores() override {
        std::lock_guard g(m_);
        if (!consulta_) consulta_ = abrir([](Display*) { return true; });
        if (!consulta_) return 0;
        std::array<char, 32> teclas{};
        XQueryKeymap(consulta_.get(), teclas.data());
        auto abajo = [&](KeySym s) {
            const KeyCode k = XKeysymToKeycode(consulta_.get(), s);
            return k != 0 && (teclas[k / 8] & (1 << (k % 8))) != 0;
        };
        std::uint32_t m = 0;
        if (abajo(XK_Alt_L) || abajo(XK_Alt_R)) m |= 1;
        if (abajo(XK_Control_L) || abajo(XK_Control_R)) m |= 2;
        if (abajo(XK_Shift_L) || abajo(XK_Shift_R)) m |= 4;
        if (abajo(XK_Super_L) || abajo(XK_Super_R)) m |= 8;
        return m;
    }

private:
    template <class F>
    xlib::Pantalla abrir(F&& preparar) const {
        if (pantalla_.empty() && !std::getenv("DISPLAY")) return nullptr;
        return xlib::abrir(pantalla_.empty() ? nullptr : pantalla_.c_str(), preparar);
    }
    std::string nombre() const {
        if (!pantalla_.empty()) return pantalla_;
        const char* e = std::getenv("DISPLAY");
        return e ? e : "(DISPLAY vacío)";
    }

    static std::optional<EventoEntrada> traducir(Display* d, int tipo, const XIRawEvent* r) {
        if (tipo == XI_RawButtonPress) {
            // X numbers the side buttons 8 (back) and 9 (forward).
            if (r->detail == 8) return EventoEntrada{TipoEntrada::boton, 1};
            if (r->detail == 9) return EventoEntrada{TipoEntrada::boton, 2};
            return std::nullopt;
        }
        if (tipo != XI_RawKeyPress && tipo != XI_RawKeyRelease) return std::nullopt;
        const KeySym s = XkbKeycodeToKeysym(d, static_cast<KeyCode>(r->detail), 0, 0);
        auto vk = linux_vk::vk_de(static_cast<std::uint32_t>(s));
        if (!vk) return std::nullopt;
        return EventoEntrada{tipo == XI_RawKeyPress ? TipoEntrada::tecla_abajo : TipoEntrada::tecla_arriba, *vk};
    }

    std::string pantalla_;
    std::mutex m_;
    xlib::Pantalla consulta_;
};

constinit Instancia<EntradaGlobal> instancia_entrada([] { return entrada_x11(); });

}  // namespace

std::shared_ptr<EntradaGlobal> entrada_x11(std::string pantalla) { return std::make_shared<EntradaX11>(std::move(pantalla)); }

std::shared_ptr<EntradaGlobal> entrada_global() { return instancia_entrada.obtener(); }

void fijar_entrada_global(std::shared_ptr<EntradaGlobal> e) { instancia_entrada.fijar(std::move(e)); }

}  // namespace plataforma
