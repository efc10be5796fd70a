// The reading of the shared pictures and the game's side of their hand-over.
#define _GNU_SOURCE
#include "capas_imagen.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static uint32_t cargar(const uint32_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }

int capas_empezar(const void* mapa, size_t largo, uint32_t ultima, struct capas_vista* vista) {
    if (!mapa || largo < CAPAS_CABECERA) return CAPAS_INVALIDA;
    const struct capas_cabecera* c = (const struct capas_cabecera*)mapa;
    const uint32_t s = cargar(&c->secuencia);
    if (s & 1u) return CAPAS_OCUPADA;
    if (s == ultima) return CAPAS_IGUAL;
    if (__atomic_load_n(&c->marca, __ATOMIC_RELAXED) != CAPAS_MARCA) return CAPAS_INVALIDA;
    struct capas_vista v;
    v.secuencia = s;
    v.visible = __atomic_load_n(&c->visible, __ATOMIC_RELAXED);
    v.pid = __atomic_load_n(&c->pid, __ATOMIC_RELAXED);
    v.x = __atomic_load_n(&c->x, __ATOMIC_RELAXED);
    v.y = __atomic_load_n(&c->y, __ATOMIC_RELAXED);
    v.ancho = __atomic_load_n(&c->ancho, __ATOMIC_RELAXED);
    v.alto = __atomic_load_n(&c->alto, __ATOMIC_RELAXED);
    v.ancho_superficie = __atomic_load_n(&c->ancho_superficie, __ATOMIC_RELAXED);
    v.alto_superficie = __atomic_load_n(&c->alto_superficie, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    // The fields came from a write that may have started meanwhile: only a sequence still the same
    // vouches for them.
    if (cargar(&c->secuencia) != s) return CAPAS_OCUPADA;
    if (v.visible) {
        if (v.ancho == 0 || v.alto == 0 || v.ancho > CAPAS_LADO_MAXIMO || v.alto > CAPAS_LADO_MAXIMO ||
            v.ancho_superficie == 0 || v.alto_superficie == 0)
            return CAPAS_INVALIDA;
        // The sides are at most 4096, so this cannot overflow.
        const size_t bytes = (size_t)v.ancho * v.alto * 4u;
        if (bytes > largo - CAPAS_CABECERA) return CAPAS_INVALIDA;
    }
    *vista = v;
    return CAPAS_LEIDA;
}

const uint32_t* capas_pixeles(const void* mapa) {
    return (const uint32_t*)((const unsigned char*)mapa + CAPAS_CABECERA);
}

int capas_terminar(const void* mapa, const struct capas_vista* vista) {
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    return cargar(&((const struct capas_cabecera*)mapa)->secuencia) == vista->secuencia;
}

int capas_leer(const void* mapa, size_t largo, uint32_t ultima, struct capas_vista* vista, uint32_t* destino,
               size_t capacidad) {
    struct capas_vista v;
    const int r = capas_empezar(mapa, largo, ultima, &v);
    if (r != CAPAS_LEIDA) return r;
    if (v.visible) {
        const size_t n = (size_t)v.ancho * v.alto;
        if (n > capacidad) return CAPAS_INVALIDA;
        memcpy(destino, capas_pixeles(mapa), n * 4u);
    }
    if (!capas_terminar(mapa, &v)) return CAPAS_OCUPADA;
    *vista = v;
    return CAPAS_LEIDA;
}

void capas_decir(const char* texto) {
    const int antes = errno;
    fprintf(stderr, "[capas] %s\n", texto);
    errno = antes;
}

// --- the game's side of the hand-over -------------------------------------------------------

static int conexion = -1;
static uint64_t ultimo_intento;
static struct capas_mapa tomados[CAPAS_MAXIMO];
static unsigned cuantos;
static uint64_t ultima_escucha;
static pthread_mutex_t cerrojo = PTHREAD_MUTEX_INITIALIZER;

static void soltar_todo(void) {
    for (unsigned i = 0; i < cuantos; ++i) munmap((void*)tomados[i].mapa, tomados[i].largo);
    cuantos = 0;
    if (conexion >= 0) close(conexion);
    conexion = -1;
}

// Only a private runtime folder: elsewhere another user could hand us pictures.
static int conectar(void) {
    const char* carpeta = getenv("XDG_RUNTIME_DIR");
    if (!carpeta || carpeta[0] != '/') return -1;
    struct stat st;
    if (stat(carpeta, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) return -1;
    static const char nombre[] = "/vornelle-capas.sock";
    struct sockaddr_un d;
    memset(&d, 0, sizeof d);
    const size_t n = strlen(carpeta);
    if (n + sizeof nombre > sizeof d.sun_path) return -1;
    d.sun_family = AF_UNIX;
    memcpy(d.sun_path, carpeta, n);
    memcpy(d.sun_path + n, nombre, sizeof nombre);
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return -1;
    if (connect(s, (struct sockaddr*)&d, sizeof d) != 0) {
        close(s);
        return -1;
    }
    // The application is the socket's owner: a socket another user left there hands nothing over.
    struct ucred quien;
    socklen_t l = sizeof quien;
    if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &quien, &l) != 0 || quien.uid != getuid()) {
        close(s);
        return -1;
    }
    return s;
}

static void tomar(int fd) {
    struct stat st;
    // The application seals the file against shrinking, so a mapping of its size stays readable.
    const int sellos = fcntl(fd, F_GET_SEALS);
    if (cuantos >= CAPAS_MAXIMO || fstat(fd, &st) != 0 || st.st_size < (off_t)CAPAS_CABECERA ||
        (size_t)st.st_size > CAPAS_LARGO || sellos < 0 || !(sellos & F_SEAL_SHRINK)) {
        close(fd);
        return;
    }
    void* m = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (m == MAP_FAILED) return;
    tomados[cuantos].mapa = m;
    tomados[cuantos].largo = (size_t)st.st_size;
    ++cuantos;
}

unsigned capas_atender(uint64_t ahora_ns, struct capas_mapa mapas[CAPAS_MAXIMO]) {
    // Two threads presenting at once: the second draws nothing this once rather than wait.
    if (pthread_mutex_trylock(&cerrojo) != 0) return 0;
    const int antes = errno;
    if (conexion < 0 && (ultimo_intento == 0 || ahora_ns - ultimo_intento >= 1000000000ull)) {
        ultimo_intento = ahora_ns ? ahora_ns : 1;
        conexion = conectar();
    }
    // The socket is asked ten times a second, not at every frame: a new picture is rare.
    const int escuchar = conexion >= 0 && ahora_ns - ultima_escucha >= 100000000ull;
    if (escuchar) ultima_escucha = ahora_ns;
    while (escuchar && conexion >= 0) {
        unsigned char dato[4];
        struct iovec v = {dato, sizeof dato};
        union {
            struct cmsghdr c;
            char espacio[CMSG_SPACE(sizeof(int) * CAPAS_MAXIMO)];
        } control;
        struct msghdr m;
        memset(&m, 0, sizeof m);
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        m.msg_control = control.espacio;
        m.msg_controllen = sizeof control.espacio;
        const ssize_t n = recvmsg(conexion, &m, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        if (n <= 0) {
            // The application went away: what it left in the pictures is no longer kept up.
            soltar_todo();
            ultimo_intento = ahora_ns ? ahora_ns : 1;
            break;
        }
        for (struct cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            const size_t k = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < k; ++i) {
                int fd;
                memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                tomar(fd);
            }
        }
    }
    for (unsigned i = 0; i < cuantos; ++i) mapas[i] = tomados[i];
    const unsigned r = cuantos;
    errno = antes;
    // The mappings stay while the caller reads them: they go only under this lock.
    if (r == 0) pthread_mutex_unlock(&cerrojo);
    return r;
}

void capas_fin(void) { pthread_mutex_unlock(&cerrojo); }
