#pragma once
// What the platform's xcb users share: xcb hands every reply and error out of malloc and expects
// the caller to free it.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace plataforma::xcb {

// Every new X connection, xcb's and Xlib's alike, asks libXau for the display's cookie, and libXau
// keeps the authority file's name in one buffer for the whole process, freed and filled again on
// each call: two threads opening connections at once write into freed memory. The program's
// threads open theirs one at a time, under this lock.
inline std::mutex& apertura() {
    static std::mutex m;
    return m;
}

inline xcb_connection_t* conectar(const char* pantalla, int* numero) {
    std::lock_guard cerrojo(apertura());
    return xcb_connect(pantalla, numero);
}

struct Liberar {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Respuesta = std::unique_ptr<T, Liberar>;

// The reply, with its error (if any) dropped.
template <class T>
Respuesta<T> tomar(T* r, xcb_generic_error_t* e) {
    std::free(e);
    return Respuesta<T>(r);
}

// Whether a checked request went through.
inline bool hecho(xcb_connection_t* c, xcb_void_cookie_t galleta) {
    xcb_generic_error_t* e = xcb_request_check(c, galleta);
    const bool bien = e == nullptr;
    std::free(e);
    return bien;
}

// The display an owner asks: its own when it was given one, else the one DISPLAY names; "" when
// there is none (Wayland alone, or no desktop at all).
inline std::string nombre_pantalla(const std::string& propia) {
    if (!propia.empty()) return propia;
    const char* d = std::getenv("DISPLAY");
    return d ? d : "";
}

// One open connection and the screen it was opened for: what every owner of a connection starts
// from. Its users add what they learn once (atoms, extensions) on top.
class Conexion {
public:
    explicit Conexion(const std::string& pantalla) {
        int numero = 0;
        c_ = conectar(pantalla.c_str(), &numero);
        if (xcb_connection_has_error(c_)) return;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; it.rem > 0 && i < numero; ++i) xcb_screen_next(&it);
        if (it.rem <= 0) return;
        numero_ = numero;
        pantalla_ = it.data;
    }
    ~Conexion() { xcb_disconnect(c_); }
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    // The server went away or broke the connection: xcb keeps the error for good.
    bool rota() const { return xcb_connection_has_error(c_) != 0; }
    xcb_connection_t* c() const { return c_; }
    // Nothing when the connection failed or the display has no such screen.
    const xcb_screen_t* pantalla() const { return pantalla_; }
    int numero() const { return numero_; }

    // The atoms of `nombres` into `destinos`, asked all at once: one round trip for the lot.
    // `solo_si_existe` leaves an atom no client made yet as XCB_NONE instead of making it.
    // False when the connection broke before every answer came.
    bool atomos(std::span<const char* const> nombres, std::span<xcb_atom_t* const> destinos, bool solo_si_existe) {
        constexpr std::size_t kMax = 32;
        if (nombres.size() != destinos.size() || nombres.size() > kMax) return false;
        xcb_intern_atom_cookie_t galletas[kMax];
        for (std::size_t i = 0; i < nombres.size(); ++i)
            galletas[i] = xcb_intern_atom(c_, solo_si_existe ? 1 : 0, static_cast<std::uint16_t>(std::strlen(nombres[i])),
                                          nombres[i]);
        bool todos = true;
        for (std::size_t i = 0; i < nombres.size(); ++i) {
            xcb_generic_error_t* e = nullptr;
            auto r = tomar(xcb_intern_atom_reply(c_, galletas[i], &e), e);
            // Every cookie is answered even after a failure, so none is left behind in xcb.
            if (!r) {
                todos = false;
                continue;
            }
            *destinos[i] = r->atom;
        }
        return todos;
    }

private:
    xcb_connection_t* c_ = nullptr;
    int numero_ = 0;
    const xcb_screen_t* pantalla_ = nullptr;
};

// The one connection of an owner (a service object of the platform), opened on its first
// question and kept for the next ones: an owner asked several times a second (the overlays ask
// every pass) would otherwise pay a connection each time. It is opened again when the server
// went away or the display's name changed. xcb connections are thread-safe, but what an owner
// learns and keeps beside one is not: the lock lets one question at a time use it, so the
// threads that share the owner may call it freely.
//
// `C` is built from the display's name and has `bool lista() const` (opened and set up) and
// `bool rota() const`.
template <class C>
class Retenida {
public:
    explicit Retenida(std::string pantalla = {}) : pantalla_(std::move(pantalla)) {}

    // `f(C&)`'s answer, or `R{}` when there is no display or it cannot be reached.
    template <class R, class F>
    R preguntar(F&& f) {
        std::lock_guard g(m_);
        const std::string nombre = nombre_pantalla(pantalla_);
        if (nombre.empty()) return R{};
        if (nombre != conectada_) c_.reset();
        // A server that went away is only noticed when asked: one fresh connection, one more try.
        for (int intento = 0; intento < 2; ++intento) {
            if (c_ && c_->rota()) c_.reset();
            if (!c_) {
                c_ = std::make_unique<C>(nombre);
                conectada_ = nombre;
            }
            if (!c_->lista()) {
                c_.reset();
                return R{};
            }
            R r = f(*c_);
            if (!c_->rota()) return r;
        }
        c_.reset();
        return R{};
    }

private:
    std::mutex m_;
    const std::string pantalla_;
    std::string conectada_;
    std::unique_ptr<C> c_;
};

}  // namespace plataforma::xcb
