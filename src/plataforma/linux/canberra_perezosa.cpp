// libcanberra, loaded the first time the program plays the desktop's error sound (nucleo/perezosa.hpp).
// Linked in, it and the sound libraries it brings were loaded at every start.
#include <canberra.h>

#include "nucleo/perezosa.hpp"

namespace {

// The handle sits in a function static, so the open is tried once, even when two threads arrive
// together, and its result, failure included, is what later calls get.
void* canberra() {
    static void* h = nucleo::perezosa::abrir("libcanberra.so.0");
    return h;
}

}  // namespace

#define KESTRUN_REAL(nombre) KESTRUN_REAL_DE(canberra(), nombre)

// These wrappers bear the names and signatures of canberra.h, so callers need no change. Without
// the real function they answer CA_ERROR_NOTAVAILABLE, a negative code like libcanberra's other
// errors, and the out pointer is left unwritten.
KESTRUN_OCULTA int ca_context_create(ca_context** contexto) {
    KESTRUN_REAL(ca_context_create);
    return real ? real(contexto) : CA_ERROR_NOTAVAILABLE;
}
KESTRUN_OCULTA int ca_context_destroy(ca_context* contexto) {
    KESTRUN_REAL(ca_context_destroy);
    return real ? real(contexto) : CA_ERROR_NOTAVAILABLE;
}
// With no library the callback is not called from here: the returned code is the caller's sole
// notice.
KESTRUN_OCULTA int ca_context_play_full(ca_context* contexto, uint32_t id, ca_proplist* propiedades,
                                        ca_finish_callback_t fin, void* dato) {
    KESTRUN_REAL(ca_context_play_full);
    return real ? real(contexto, id, propiedades, fin, dato) : CA_ERROR_NOTAVAILABLE;
}
KESTRUN_OCULTA int ca_proplist_create(ca_proplist** propiedades) {
    KESTRUN_REAL(ca_proplist_create);
    return real ? real(propiedades) : CA_ERROR_NOTAVAILABLE;
}
KESTRUN_OCULTA int ca_proplist_destroy(ca_proplist* propiedades) {
    KESTRUN_REAL(ca_proplist_destroy);
    return real ? real(propiedades) : CA_ERROR_NOTAVAILABLE;
}
KESTRUN_OCULTA int ca_proplist_sets(ca_proplist* propiedades, const char* clave, const char* valor) {
    KESTRUN_REAL(ca_proplist_sets);
    return real ? real(propiedades, clave, valor) : CA_ERROR_NOTAVAILABLE;
}
