#pragma once
// What the platform's xcb users share: xcb hands every reply and error out of malloc and expects
// the caller to free it.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <mutex>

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

}  // namespace plataforma::xcb
