#include "plataforma/teclas_globales.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/core.h>

#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/linux/xcb.hpp"
#include "plataforma/linux/teclas_vk.hpp"

namespace plataforma {

namespace {

// XCB rather than Xlib: a refused grab comes back as the error of that one request, without a
// process-wide Xlib error handler that would race with the toolkit's own on another thread.
constexpr std::uint8_t kBadAccess = 10;

// NumLock (Mod2) and CapsLock must not change whether a shortcut fires, so each grab is made
// under every combination of the two.
constexpr std::array<std::uint16_t, 4> kIgnorados = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr std::uint16_t kModsPropios = XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

std::uint16_t mods_x(std::uint32_t mods) {
    std::uint16_t m = 0;
    if (mods & 1) m |= XCB_MOD_MASK_1;
    if (mods & 2) m |= XCB_MOD_MASK_CONTROL;
    if (mods & 4) m |= XCB_MOD_MASK_SHIFT;
    if (mods & 8) m |= XCB_MOD_MASK_4;  // the Windows key, as X desktops map Super
    return m;
}

struct Agarre {
    std::uint32_t sym = 0;  // the key as the keyboard names it: a new server may map it elsewhere
    xcb_keycode_t codigo = 0;
    std::uint16_t mods = 0;
    bool abajo = false;  // pressed and not yet released: further presses are repeats
};

class TeclasX11 final : public TeclasGlobales {
public:
    explicit TeclasX11(std::string pantalla)
        : pantalla_(std::move(pantalla)), despertador_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~TeclasX11() override {
        if (c_) xcb_disconnect(c_);
        for (xcb_connection_t* c : retiradas_) xcb_disconnect(c);
        if (despertador_ >= 0) ::close(despertador_);
    }

    RespuestaToma registrar(int id, std::uint32_t mods, std::uint32_t tecla) override {
        std::lock_guard g(m_);
        // Its replies may have queued events behind the listener's back.
        auto r = registrar_sin_cerrojo(id, mods, tecla);
        despertar();
        return r;
    }

    RespuestaToma registrar_sin_cerrojo(int id, std::uint32_t mods, std::uint32_t tecla) {
        auto sym = linux_vk::keysym_de(tecla);
        const bool admitido = sym && mods < 16;
        // A connection is found broken only when it is used: the first request after a server
        // went away fails, and is made once more on a new connection.
        for (int intento = 0;; ++intento) {
            if (auto fallo = conectar()) return {Toma::sin_pantalla, *fallo};
            soltar_sin_cerrojo(id);
            if (!admitido) return {Toma::rechazado, fmt::format("atajo no admitido (mods {}, tecla {})", mods, tecla)};
            auto codigo = codigo_de(*sym);
            std::optional<std::string> fallo;
            if (!codigo) fallo = fmt::format("el teclado no tiene la tecla {}", tecla);
            else fallo = agarrar(*codigo, mods_x(mods));
            if (fallo && xcb_connection_has_error(c_) && intento == 0) continue;
            if (fallo) return {Toma::rechazado, *fallo};
            agarres_[id] = Agarre{*sym, *codigo, mods_x(mods), false};
            return {Toma::aceptado, {}};
        }
    }

    void soltar(int id) override {
        std::lock_guard g(m_);
        soltar_sin_cerrojo(id);
    }

    nucleo::Resultado<void> escuchar(std::stop_token parada, const std::function<void(int)>& pulsado) override {
        xcb_connection_t* c = nullptr;
        std::uint64_t generacion = 0;
        {
            std::lock_guard g(m_);
            if (auto fallo = conectar()) return nucleo::fallo(*fallo);
            c = c_;
            generacion = generacion_;
            ++oyentes_;
        }
        struct Salida {
            TeclasX11& t;
            ~Salida() {
                std::lock_guard g(t.m_);
                --t.oyentes_;
                t.liberar_retiradas();
            }
        } salida{*this};
        // The stop has its own descriptor: a second listener on this object (two application
        // objects in one process) drains the shared one and would leave this one asleep.
        const nucleo::Descriptor aviso(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (despertador_ < 0 || !aviso.valido()) return nucleo::fallo("no puedo crear el aviso de parada");
        const int aviso_parada = aviso.get();
        std::stop_callback al_parar(parada, [aviso_parada] {
            const std::uint64_t uno = 1;
            [[maybe_unused]] auto escrito = ::write(aviso_parada, &uno, sizeof uno);
        });
        while (!parada.stop_requested()) {
            {
                // Another thread may have found the connection cut and opened a new one.
                std::lock_guard g(m_);
                if (generacion != generacion_ && c_) {
                    c = c_;
                    generacion = generacion_;
                    liberar_retiradas(1);
                }
            }
            const int fd = xcb_get_file_descriptor(c);
            // Another thread's reply wait may already have queued events: drain before waiting.
            xcb_generic_event_t* ev = xcb_poll_for_event(c);
            while (ev) {
                xcb_generic_event_t* siguiente = xcb_poll_for_event(c);
                if (es_repeticion(ev, siguiente)) {
                    std::free(ev);
                    std::free(siguiente);
                    ev = xcb_poll_for_event(c);
                    continue;
                }
                auto id = atender(ev);
                std::free(ev);
                if (id) pulsado(*id);
                ev = siguiente;
            }
            if (xcb_connection_has_error(c)) {
                // The server restarted, or the connection broke: the shortcuts are taken again on
                // a new one as soon as the display answers, rather than lost until the next start.
                if (!volver_a_conectar(c, generacion, parada, aviso_parada)) break;
                continue;
            }
            // Asleep until the display sends something, a stop is asked, or a request made on
            // another thread may have queued events that the socket will not announce again.
            std::array<pollfd, 3> p{pollfd{fd, POLLIN, 0}, pollfd{despertador_, POLLIN, 0}, pollfd{aviso_parada, POLLIN, 0}};
            if (::poll(p.data(), p.size(), -1) < 0 && errno != EINTR)
                return nucleo::fallo("no puedo esperar a la pantalla X");
            if (p[1].revents & POLLIN) {
                std::uint64_t n = 0;
                [[maybe_unused]] auto leido = ::read(despertador_, &n, sizeof n);
            }
        }
        return nucleo::hecho();
    }

private:
    // After the listener's connection broke: true once a new one is in `c`, false on a stop. The
    // display is asked again every second meanwhile, and at once when a registration wakes it.
    bool volver_a_conectar(xcb_connection_t*& c, std::uint64_t& generacion, std::stop_token& parada, int aviso_parada) {
        bool avisado = false;
        while (!parada.stop_requested()) {
            {
                std::lock_guard g(m_);
                if (generacion == generacion_) {
                    if (auto fallo = conectar(); fallo && !avisado) {
                        nucleo::diag("atajos", "la pantalla X no contesta, vuelvo a probar: {}", *fallo);
                        avisado = true;
                    }
                }
                if (generacion != generacion_ && c_) {
                    c = c_;
                    generacion = generacion_;
                    liberar_retiradas(1);
                    return true;
                }
            }
            std::array<pollfd, 2> p{pollfd{despertador_, POLLIN, 0}, pollfd{aviso_parada, POLLIN, 0}};
            if (::poll(p.data(), p.size(), 1000) < 0 && errno != EINTR) return false;
            if (p[0].revents & POLLIN) {
                std::uint64_t n = 0;
                [[maybe_unused]] auto leido = ::read(despertador_, &n, sizeof n);
            }
        }
        return false;
    }

    // Nothing when connected; otherwise why not. A connection that broke is put aside and a new
    // one opened, with every shortcut still kept taken again on it: X drops a client's grabs with
    // the client, and a user whose server restarted would otherwise be left without shortcuts.
    std::optional<std::string> conectar() {
        if (c_) {
            if (!xcb_connection_has_error(c_)) return std::nullopt;
            retirar(c_);
            c_ = nullptr;
        }
        const char* nombre = pantalla_.empty() ? nullptr : pantalla_.c_str();
        if (!nombre && !std::getenv("DISPLAY")) return "no hay pantalla X (DISPLAY vacío)";
        int n = 0;
        xcb_connection_t* c = xcb::conectar(nombre, &n);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return fmt::format("no puedo abrir la pantalla X {}", nombre ? nombre : std::getenv("DISPLAY"));
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < n && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(c);
            return "la pantalla X no tiene esa pantalla";
        }
        raiz_ = it.data->root;
        c_ = c;
        ++generacion_;
        for (auto a = agarres_.begin(); a != agarres_.end();) {
            auto codigo = codigo_de(a->second.sym);
            std::optional<std::string> fallo = codigo ? agarrar(*codigo, a->second.mods)
                                                      : std::optional<std::string>("el teclado no tiene esa tecla");
            if (fallo) {
                nucleo::diag("atajos", "el atajo {} no se pudo tomar de nuevo: {}", a->first, *fallo);
                a = agarres_.erase(a);
                continue;
            }
            a->second.codigo = *codigo;
            a->second.abajo = false;
            ++a;
        }
        despertar();
        return std::nullopt;
    }

    // Grabs the key under every combination of the ignored modifiers, or none of them; why not.
    std::optional<std::string> agarrar(xcb_keycode_t codigo, std::uint16_t m) {
        std::vector<std::uint16_t> hechos;
        std::optional<std::string> fallo;
        for (std::uint16_t extra : kIgnorados) {
            auto cookie = xcb_grab_key_checked(c_, 1, raiz_, m | extra, codigo, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* e = xcb_request_check(c_, cookie)) {
                fallo = e->error_code == kBadAccess ? "otro programa tiene ese atajo"
                                                    : fmt::format("error X {}", e->error_code);
                std::free(e);
                break;
            }
            hechos.push_back(extra);
        }
        if (fallo || xcb_connection_has_error(c_)) {
            for (std::uint16_t extra : hechos) xcb_ungrab_key(c_, codigo, raiz_, m | extra);
            xcb_flush(c_);
            return fallo.value_or("la conexión con la pantalla se cortó");
        }
        return std::nullopt;
    }

    // A broken connection whose socket may still be open: the server keeps a client's grabs while
    // it is, so it is shut down at once. A listener may still hold it: freed once none does.
    void retirar(xcb_connection_t* c) {
        ::shutdown(xcb_get_file_descriptor(c), SHUT_RDWR);
        retiradas_.push_back(c);
        liberar_retiradas();
    }
    // `propios`: the listeners that are asking, and hold none of them any more.
    void liberar_retiradas(int propios = 0) {
        if (oyentes_ > propios) return;
        for (xcb_connection_t* c : retiradas_) xcb_disconnect(c);
        retiradas_.clear();
    }

    std::optional<xcb_keycode_t> codigo_de(std::uint32_t sym) {
        const xcb_setup_t* s = xcb_get_setup(c_);
        const int cuantos = s->max_keycode - s->min_keycode + 1;
        auto cookie = xcb_get_keyboard_mapping(c_, s->min_keycode, static_cast<std::uint8_t>(cuantos));
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(c_, cookie, nullptr);
        if (!r) return std::nullopt;
        std::optional<xcb_keycode_t> hallado;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        const int por_tecla = r->keysyms_per_keycode;
        const int total = xcb_get_keyboard_mapping_keysyms_length(r);
        // The first two columns: the key without and with Shift.
        for (int k = 0; k < cuantos && !hallado; ++k)
            for (int col = 0; col < std::min(por_tecla, 2) && k * por_tecla + col < total; ++col)
                if (syms[k * por_tecla + col] == sym) {
                    hallado = static_cast<xcb_keycode_t>(s->min_keycode + k);
                    break;
                }
        std::free(r);
        return hallado;
    }

    void despertar() {
        const std::uint64_t uno = 1;
        [[maybe_unused]] auto escrito = ::write(despertador_, &uno, sizeof uno);
    }

    void soltar_sin_cerrojo(int id) {
        auto it = agarres_.find(id);
        if (it == agarres_.end()) return;
        const Agarre a = it->second;
        agarres_.erase(it);
        if (!c_) return;
        if (xcb_connection_has_error(c_)) {
            // Ungrabbing on a broken connection does nothing: the server lets go of its grabs
            // when it is closed, and the others are taken again on a new one.
            conectar();
            return;
        }
        for (std::uint16_t extra : kIgnorados) xcb_ungrab_key(c_, a.codigo, raiz_, a.mods | extra);
        xcb_flush(c_);
    }

    // Without detectable auto-repeat, X sends every repeat as a release and a press with the same
    // time, written together; a real release is followed by nothing yet. Comparing times alone
    // would also swallow a new press that happens to land in the same millisecond as the release.
    static bool es_repeticion(const xcb_generic_event_t* ev, const xcb_generic_event_t* siguiente) {
        if (!ev || !siguiente) return false;
        if ((ev->response_type & 0x7f) != XCB_KEY_RELEASE || (siguiente->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto* suelta = reinterpret_cast<const xcb_key_release_event_t*>(ev);
        const auto* pulsa = reinterpret_cast<const xcb_key_press_event_t*>(siguiente);
        return suelta->detail == pulsa->detail && suelta->time == pulsa->time;
    }

    // The identifier a press belongs to; nothing for releases, repeats and other events.
    std::optional<int> atender(const xcb_generic_event_t* ev) {
        const std::uint8_t tipo = ev->response_type & 0x7f;
        if (tipo != XCB_KEY_PRESS && tipo != XCB_KEY_RELEASE) return std::nullopt;
        const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(ev);
        std::lock_guard g(m_);
        if (tipo == XCB_KEY_RELEASE) {
            // The key let go ends the hold whatever modifiers are still down: hands (and xdotool)
            // often release Ctrl or Alt first, and the next press must not count as a repeat.
            for (auto& [id, a] : agarres_)
                if (a.codigo == k->detail) a.abajo = false;
            return std::nullopt;
        }
        for (auto& [id, a] : agarres_) {
            if (a.codigo != k->detail || a.mods != (k->state & kModsPropios)) continue;
            // A press while held: a repeat from a server with detectable auto-repeat.
            const bool repeticion = a.abajo;
            a.abajo = true;
            if (repeticion) return std::nullopt;
            return id;
        }
        return std::nullopt;
    }

    std::mutex m_;
    std::string pantalla_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t raiz_ = 0;
    std::map<int, Agarre> agarres_;
    int despertador_ = -1;  // eventfd: wakes the listener
    std::uint64_t generacion_ = 0;  // counts the connections opened: a listener moves to a new one
    int oyentes_ = 0;
    std::vector<xcb_connection_t*> retiradas_;
};

constinit Instancia<TeclasGlobales> instancia_teclas([] { return teclas_x11(); });
std::mutex m_aparte;
std::shared_ptr<TeclasGlobales> instalada_aparte;

}  // namespace

std::shared_ptr<TeclasGlobales> teclas_x11(std::string pantalla) {
    return std::make_shared<TeclasX11>(std::move(pantalla));
}

std::shared_ptr<TeclasGlobales> teclas_globales() { return instancia_teclas.obtener(); }

void fijar_teclas_globales(std::shared_ptr<TeclasGlobales> t) { instancia_teclas.fijar(std::move(t)); }

std::shared_ptr<TeclasGlobales> teclas_globales_aparte() {
    {
        std::lock_guard g(m_aparte);
        if (instalada_aparte) return instalada_aparte;
    }
    return teclas_x11();
}

void fijar_teclas_globales_aparte(std::shared_ptr<TeclasGlobales> t) {
    std::lock_guard g(m_aparte);
    instalada_aparte = std::move(t);
}

}  // namespace plataforma
