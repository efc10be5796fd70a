// The presents' datagrams as the game's side sends them. A game must never wait on the capture, so
// the socket is non-blocking; a present that finds the queue full is kept for the next one, and
// with no capture running none is counted.
#define _GNU_SOURCE
#include <errno.h>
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

#include "fotogramas_envio.h"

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

// Presents that found the capture's queue full (it is short: a few frames' worth while the
// capture program waits for a processor on a loaded machine) wait here and go first with the next
// present, so a busy moment costs no frames; the game still never waits: a full ring drops the
// oldest, and a thread that finds the ring taken sends its present alone.
#define PENDIENTES 512
static unsigned char pendientes[PENDIENTES][16];
static unsigned primero, cuantos;
static pthread_mutex_t cerrojo = PTHREAD_MUTEX_INITIALIZER;

// 1: sent; 0: the queue is full for now; -1: no capture listens (what waits is stale then).
static int enviar(const unsigned char* d) {
    if (sendto(descriptor, d, 16, MSG_DONTWAIT | MSG_NOSIGNAL, (struct sockaddr*)&destino, largo_destino) == 16)
        return 1;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

static void avisar_sin_errno(void) {
    pthread_once(&una_vez, preparar);
    if (descriptor < 0) return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    unsigned char d[16] = {'V', 'K', 'F', '1'};
    uint32_t pid = (uint32_t)getpid();
    uint64_t ns = (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
    memcpy(d + 4, &pid, 4);
    memcpy(d + 8, &ns, 8);
    if (pthread_mutex_trylock(&cerrojo) != 0) {
        enviar(d);
        return;
    }
    int r = 1;
    while (cuantos > 0 && (r = enviar(pendientes[primero])) == 1) {
        primero = (primero + 1) % PENDIENTES;
        --cuantos;
    }
    if (r < 0) {
        cuantos = 0;
    } else if (cuantos > 0 || (r = enviar(d)) == 0) {
        if (cuantos == PENDIENTES) {
            primero = (primero + 1) % PENDIENTES;
            --cuantos;
        }
        memcpy(pendientes[(primero + cuantos) % PENDIENTES], d, 16);
        ++cuantos;
    }
    pthread_mutex_unlock(&cerrojo);
}

// The game's errno is left as it was: the present it called does not fail because of us.
void fotogramas_avisar_presente(void) {
    const int antes = errno;
    avisar_sin_errno();
    errno = antes;
}
