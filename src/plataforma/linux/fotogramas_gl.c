// Loaded into OpenGL games the application starts: each buffer swap sends one datagram to the
// capture program, and draws the overlays' pictures into the frame first when the application
// shows them inside this game (capas_gl.c).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

#include "capas_gl.h"
#include "fotogramas_envio.h"

#define VISIBLE __attribute__((visibility("default")))

typedef void (*intercambio_glx)(void*, unsigned long);
typedef unsigned (*intercambio_egl)(void*, void*);
typedef void* (*buscar_funcion)(const unsigned char*);
typedef void* (*buscar_funcion_egl)(const char*);

VISIBLE void glXSwapBuffers(void* pantalla, unsigned long dibujable) {
    static intercambio_glx real;
    if (!real) real = (intercambio_glx)dlsym(RTLD_NEXT, "glXSwapBuffers");
    fotogramas_avisar_presente();
    if (real) capas_gl_antes_de_intercambiar(pantalla, dibujable);
    if (real) real(pantalla, dibujable);
}

VISIBLE unsigned eglSwapBuffers(void* pantalla, void* superficie) {
    static intercambio_egl real;
    if (!real) real = (intercambio_egl)dlsym(RTLD_NEXT, "eglSwapBuffers");
    fotogramas_avisar_presente();
    return real ? real(pantalla, superficie) : 0;
}

// Games that look the swap up by name get ours, or their presents would go unseen.
static void* propia(const char* nombre) {
    if (strcmp(nombre, "glXSwapBuffers") == 0) return (void*)glXSwapBuffers;
    if (strcmp(nombre, "eglSwapBuffers") == 0) return (void*)eglSwapBuffers;
    return NULL;
}

VISIBLE void* glXGetProcAddress(const unsigned char* nombre) {
    static buscar_funcion real;
    void* p = propia((const char*)nombre);
    if (p) return p;
    if (!real) real = (buscar_funcion)dlsym(RTLD_NEXT, "glXGetProcAddress");
    return real ? real(nombre) : NULL;
}

VISIBLE void* glXGetProcAddressARB(const unsigned char* nombre) {
    static buscar_funcion real;
    void* p = propia((const char*)nombre);
    if (p) return p;
    if (!real) real = (buscar_funcion)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
    return real ? real(nombre) : NULL;
}

VISIBLE void* eglGetProcAddress(const char* nombre) {
    static buscar_funcion_egl real;
    void* p = propia(nombre);
    if (p) return p;
    if (!real) real = (buscar_funcion_egl)dlsym(RTLD_NEXT, "eglGetProcAddress");
    return real ? real(nombre) : NULL;
}
