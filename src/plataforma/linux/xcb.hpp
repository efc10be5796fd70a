#pragma once
// What the platform's xcb users share: xcb hands every reply and error out of malloc and expects
// the caller to free it.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace plataforma::xcb {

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
