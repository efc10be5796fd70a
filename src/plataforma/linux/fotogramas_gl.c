// Loaded into OpenGL games the application starts: each buffer swap sends one datagram to the
// capture program. A game must never wait on the capture, so the socket is non-blocking and a
// present that finds the queue full, or no capture running, is simply not counted.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#define VISIBLE __attribute__((visibility("default")))

static int descriptor = -1;
static struct sockaddr_un destino;
static socklen_t largo_destino;
static pthread_once_t una_vez = PTHREAD_ONCE_INIT;

static void preparar(void) {
    const char* carpeta = getenv("XDG_RUNTIME_DIR");
    if (!carpeta || carpeta[0] != '/') return;
    // Only a private runtime folder: elsewhere another user could stand in for the capture.
    struct stat st;
    if (stat(carpeta, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) return;
    static const char nombre[] = "/vornelle-fotogramas.sock";
    size_t n = strlen(carpeta);
    if (n + sizeof nombre > sizeof destino.sun_path) return;
    memset(&destino, 0, sizeof destino);
    destino.sun_family = AF_UNIX;
    memcpy(destino.sun_path, carpeta, n);
    memcpy(destino.sun_path + n, nombre, sizeof nombre);
    largo_destino = (socklen_t)(offsetof(struct sockaddr_un, sun_path) + n + sizeof nombre);
    descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

static void avisar(void) {
    pthread_once(&una_vez, preparar);
    if (descriptor < 0) return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    unsigned char d[16] = {'V', 'K', 'F', '1'};
    uint32_t pid = (uint32_t)getpid();
    uint64_t ns = (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
    memcpy(d + 4, &pid, 4);
    memcpy(d + 8, &ns, 8);
    sendto(descriptor, d, sizeof d, MSG_DONTWAIT | MSG_NOSIGNAL, (struct sockaddr*)&destino, largo_destino);
}

typedef void (*intercambio_glx)(void*, unsigned long);
typedef unsigned (*intercambio_egl)(void*, void*);
typedef void* (*buscar_funcion)(const unsigned char*);
typedef void* (*buscar_funcion_egl)(const char*);

VISIBLE void glXSwapBuffers(void* pantalla, unsigned long dibujable) {
    static intercambio_glx real;
    if (!real) real = (intercambio_glx)dlsym(RTLD_NEXT, "glXSwapBuffers");
    avisar();
    if (real) real(pantalla, dibujable);
}

VISIBLE unsigned eglSwapBuffers(void* pantalla, void* superficie) {
    static intercambio_egl real;
    if (!real) real = (intercambio_egl)dlsym(RTLD_NEXT, "eglSwapBuffers");
    avisar();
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
