#include "plataforma/fallo_fatal.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/prctl.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <ctime>

#include "nucleo/caja_negra.hpp"

namespace plataforma {

namespace {

constexpr std::array<int, 6> kSenalesFatales = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t kMaxModulosArmados = 512;
constexpr std::size_t kMaxMarcosFatales = 64;

struct ModuloArmado {
    std::uintptr_t desde = 0, hasta = 0, base = 0;
    char nombre[64] = {};
};

// Everything the handler reads, made when the report is armed: a signal handler has no other
// way to reach what it needs than a variable of the process.
struct Armado {
    char archivo[4096] = {};
    char version[64] = {};
    timespec inicio{};
    std::array<struct sigaction, kSenalesFatales.size()> anteriores{};
    std::array<ModuloArmado, kMaxModulosArmados> modulos{};
    std::size_t n_modulos = 0;
};
Armado armado;
std::atomic<bool> armado_listo{false};
std::atomic<bool> fatal_informado{false};
std::atomic<bool> fatal_escrito{false};
// The handler's own stack, so that a thread that ran out of stack can still be reported.
alignas(16) char pila_de_senales[64 * 1024];

void copiar_fijo(char* destino, std::size_t n, const char* origen) {
    std::size_t i = 0;
    for (; i + 1 < n && origen[i]; ++i) destino[i] = origen[i];
    destino[i] = '\0';
}

const char* nombre_senal(int senal) {
    switch (senal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return "?";
    }
}

// ---- writing, with write(2) alone ----

void poner_fd(int fd, const char* texto, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, texto, n);
        if (w <= 0) return;
        texto += w;
        n -= static_cast<std::size_t>(w);
    }
}
void poner_fd(int fd, const char* texto) { poner_fd(fd, texto, std::strlen(texto)); }

void poner_numero_fd(int fd, unsigned long long v, unsigned base) {
    char b[24];
    std::size_t i = sizeof b;
    do {
        const unsigned d = static_cast<unsigned>(v % base);
        b[--i] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= base;
    } while (v > 0 && i > 0);
    poner_fd(fd, b + i, sizeof b - i);
}

void poner_campo_fd(int fd, const char* clave, const char* valor, std::size_t n) {
    poner_fd(fd, clave);
    poner_fd(fd, ": ");
    if (n == 0) poner_fd(fd, "?");
    else poner_fd(fd, valor, n);
    poner_fd(fd, "\n");
}

void poner_marco_fd(int fd, std::uintptr_t direccion) {
    for (std::size_t i = 0; i < armado.n_modulos; ++i) {
        const ModuloArmado& m = armado.modulos[i];
        if (direccion < m.desde || direccion >= m.hasta) continue;
        poner_fd(fd, m.nombre);
        poner_fd(fd, "+0x");
        poner_numero_fd(fd, direccion - m.base, 16);
        poner_fd(fd, "\n");
        return;
    }
    poner_fd(fd, "0x");
    poner_numero_fd(fd, direccion, 16);
    poner_fd(fd, "\n");
}

std::uintptr_t donde_fallo_senal(void* contexto) {
#if defined(__x86_64__)
    if (contexto) return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(contexto)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (contexto) return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(contexto)->uc_mcontext.pc);
#endif
    return 0;
}

void escribir_informe_fatal(int senal, void* contexto) {
    const int fd = ::open(armado.archivo, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char b[64];
    poner_campo_fd(fd, "senal", nombre_senal(senal), std::strlen(nombre_senal(senal)));
    char hilo[17] = {};
    ::prctl(PR_GET_NAME, hilo, 0, 0, 0);
    poner_campo_fd(fd, "hilo", hilo, std::strlen(hilo));
    timespec ahora{}, mono{};
    ::clock_gettime(CLOCK_REALTIME, &ahora);
    ::clock_gettime(CLOCK_MONOTONIC, &mono);
    poner_fd(fd, "hora: ");
    poner_numero_fd(fd, static_cast<unsigned long long>(ahora.tv_sec), 10);
    poner_fd(fd, "\nabierto: ");
    poner_numero_fd(fd, static_cast<unsigned long long>(std::max<long>(0, mono.tv_sec - armado.inicio.tv_sec)), 10);
    poner_fd(fd, "\n");
    poner_campo_fd(fd, "comando", b, nucleo::caja_negra::leer_comando(b, sizeof b));
    poner_campo_fd(fd, "pantalla", b, nucleo::caja_negra::leer_pantalla(b, sizeof b));
    poner_campo_fd(fd, "version", armado.version, std::strlen(armado.version));
    // What is above is on disk before the stack is walked: a walk through a broken stack may
    // fault again, and the kernel then ends the process at once.
    poner_fd(fd, "traza:\n");
    const std::uintptr_t pc = donde_fallo_senal(contexto);
    void* marcos[kMaxMarcosFatales];
    const int n = ::backtrace(marcos, static_cast<int>(kMaxMarcosFatales));
    // The frames of this handler come first: the faulting one starts the report.
    int desde = -1;
    for (int i = 0; i < n && desde < 0; ++i)
        if (reinterpret_cast<std::uintptr_t>(marcos[i]) == pc) desde = i;
    if (desde < 0) {
        if (pc != 0) poner_marco_fd(fd, pc);
        desde = 0;
    }
    for (int i = desde; i < n; ++i) poner_marco_fd(fd, reinterpret_cast<std::uintptr_t>(marcos[i]));
    ::close(fd);
}

void al_fallar_senal(int senal, siginfo_t* info, void* contexto) {
    const int guardado = errno;
    if (armado_listo.load() && !fatal_informado.load() && !fatal_escrito.exchange(true)) escribir_informe_fatal(senal, contexto);
    std::size_t i = 0;
    while (i < kSenalesFatales.size() && kSenalesFatales[i] != senal) ++i;
    if (i < kSenalesFatales.size()) ::sigaction(senal, &armado.anteriores[i], nullptr);
    // A fault of the instruction itself happens again once this returns, now before the handler
    // that was there before; any other (sent by kill or raise, an abort, a trap that has already
    // stepped past its instruction) is raised again for it, and arrives as this returns.
    const bool de_instruccion = info && info->si_code > 0 &&
                                (senal == SIGSEGV || senal == SIGBUS || senal == SIGILL || senal == SIGFPE);
    if (!de_instruccion) ::raise(senal);
    errno = guardado;
}

int anotar_modulo_armado(dl_phdr_info* info, std::size_t, void* dato) {
    auto& a = *static_cast<Armado*>(dato);
    if (a.n_modulos >= kMaxModulosArmados) return 1;
    std::uintptr_t desde = UINTPTR_MAX, hasta = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD) continue;
        desde = std::min<std::uintptr_t>(desde, info->dlpi_addr + p.p_vaddr);
        hasta = std::max<std::uintptr_t>(hasta, info->dlpi_addr + p.p_vaddr + p.p_memsz);
    }
    if (hasta == 0) return 0;
    ModuloArmado& m = a.modulos[a.n_modulos++];
    m.desde = desde;
    m.hasta = hasta;
    m.base = info->dlpi_addr;
    const char* ruta = info->dlpi_name;
    char propio[4096];
    if (!ruta || !*ruta) {
        // The program itself.
        const ssize_t n = ::readlink("/proc/self/exe", propio, sizeof propio - 1);
        propio[n > 0 ? n : 0] = '\0';
        ruta = propio;
    }
    const char* barra = std::strrchr(ruta, '/');
    copiar_fijo(m.nombre, sizeof m.nombre, barra ? barra + 1 : ruta);
    if (!m.nombre[0]) copiar_fijo(m.nombre, sizeof m.nombre, "?");
    return 0;
}

}  // namespace

void armar_fallo_fatal(const std::filesystem::path& archivo, const std::string& version) {
    // Out of the handler's way while it is rebuilt.
    armado_listo.store(false);
    copiar_fijo(armado.archivo, sizeof armado.archivo, archivo.c_str());
    copiar_fijo(armado.version, sizeof armado.version, version.c_str());
    ::clock_gettime(CLOCK_MONOTONIC, &armado.inicio);
    // The handler can only open the file: its folder is made now.
    std::error_code ec;
    std::filesystem::create_directories(archivo.parent_path(), ec);
    armado.n_modulos = 0;
    ::dl_iterate_phdr(&anotar_modulo_armado, &armado);
    // The first walk of a stack loads the unwinder; in the handler that would allocate.
    void* marcos[4];
    (void)::backtrace(marcos, 4);
    stack_t pila{};
    // A stack of someone else's (the sanitizers keep one per thread) stays.
    if (::sigaltstack(nullptr, &pila) == 0 && (pila.ss_flags & SS_DISABLE)) {
        pila.ss_sp = pila_de_senales;
        pila.ss_size = sizeof pila_de_senales;
        pila.ss_flags = 0;
        ::sigaltstack(&pila, nullptr);
    }
    static std::atomic<bool> instalado{false};
    if (!instalado.exchange(true)) {
        for (std::size_t i = 0; i < kSenalesFatales.size(); ++i) {
            struct sigaction a{};
            a.sa_sigaction = &al_fallar_senal;
            a.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&a.sa_mask);
            ::sigaction(kSenalesFatales[i], &a, &armado.anteriores[i]);
        }
    }
    armado_listo.store(true);
}

void fallo_fatal_informado() { fatal_informado.store(true); }

}  // namespace plataforma
