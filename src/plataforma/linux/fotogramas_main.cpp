// The capture program: receives the presents that the preload library and the Vulkan layer send
// and prints one CSV row per frame on standard output, with the command line of the Windows tool
// whose place it takes. It stops on SIGTERM/SIGINT or when its reader goes away.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "plataforma/fotogramas.hpp"

namespace {

volatile sig_atomic_t parar = 0;
void al_parar(int) { parar = 1; }

std::string nombre_proceso(std::uint32_t pid) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && !exe.empty()) return exe.filename().string();
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string n;
    std::getline(comm, n);
    return n;
}

// Process names compare without ASCII case, as Windows compares executable names.
std::string minusculas(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

std::optional<long> leer_entero(const char* ruta) {
    std::ifstream f(ruta);
    long v = 0;
    if (f >> v) return v;
    return std::nullopt;
}

int error(const char* texto) {
    std::fprintf(stderr, "vornelle-fotogramas: %s\n", texto);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::set<std::string> excluidos;
    bool salida = false, reemplazar = false, terminar = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--output_stdout") salida = true;
        else if (a == "--stop_existing_session") reemplazar = true;
        else if (a == "--terminate_existing_session") terminar = true;
        else if (a == "--exclude" || a == "--session_name") {
            if (++i >= argc) return error(("missing value after " + a).c_str());
            if (a == "--exclude") excluidos.insert(minusculas(argv[i]));
        } else if (a == "--no_console_stats" || a == "--no_track_input" || a == "--no_track_display" ||
                   a == "--track_frame_type") {
            // Windows-only switches: nothing to do here.
        } else {
            return error(("unknown argument " + a).c_str());
        }
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    auto ruta = plataforma::socket_fotogramas_en(runtime ? std::optional<std::string>(runtime) : std::nullopt);
    if (!ruta) return error("no private runtime folder (XDG_RUNTIME_DIR, mode 0700)");
    if (terminar) {
        std::error_code ec;
        std::filesystem::remove(*ruta, ec);
        return 0;
    }
    if (!salida) return error("only --output_stdout is supported");

    int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return error(std::strerror(errno));
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    if (ruta->native().size() >= sizeof dir.sun_path) return error("socket path too long");
    std::memcpy(dir.sun_path, ruta->c_str(), ruta->native().size());
    if (reemplazar) {
        std::error_code ec;
        std::filesystem::remove(*ruta, ec);
    }
    if (::bind(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0)
        return error(errno == EADDRINUSE ? "another capture is running" : std::strerror(errno));
    // A later capture started with --stop_existing_session takes the path over; leaving, this one
    // removes the path only while it is still its own.
    struct stat propio{};
    ::stat(ruta->c_str(), &propio);
    // Each datagram carries its sender's credentials, so another user's presents are refused.
    int si = 1;
    ::setsockopt(s, SOL_SOCKET, SO_PASSCRED, &si, sizeof si);

    struct sigaction sa{};
    sa.sa_handler = al_parar;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // The stop signals stay blocked except inside ppoll, which unblocks them atomically: a signal
    // that lands between the flag's check and the wait is then never lost to a wait without end.
    sigset_t paradas, abiertas;
    sigemptyset(&paradas);
    sigaddset(&paradas, SIGTERM);
    sigaddset(&paradas, SIGINT);
    ::sigprocmask(SIG_BLOCK, &paradas, &abiertas);
    sigdelset(&abiertas, SIGTERM);
    sigdelset(&abiertas, SIGINT);

    std::string cabecera(plataforma::kCabeceraFotogramas);
    cabecera += '\n';
    int codigo = std::fputs(cabecera.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;

    plataforma::Intervalos intervalos;
    std::map<std::uint32_t, std::string> nombres;
    const uid_t yo = ::getuid();
    // While presents come, the queue is drained on a short beat instead of waiting on the socket:
    // a reader asleep on it is woken by every present, and on another processor that wake-up is
    // paid inside the game's own swap. Timestamps travel in the datagrams, so the beat moves no
    // figure; a beat that finds nothing goes back to waiting on the socket, so a capture with no
    // game presenting does not wake.
    // The kernel holds only max_dgram_qlen datagrams for us (10 by default): the beat halves
    // while a drain finds the queue half full and doubles back while it finds little.
    const long cola = std::max(2L, leer_entero("/proc/sys/net/unix/max_dgram_qlen").value_or(10));
    constexpr long kCompasMinimoNs = 500'000, kCompasMaximoNs = 16'000'000;
    long compas_ns = 4'000'000;
    long leidos = 0;
    while (!parar && codigo == 0) {
        std::uint8_t datos[64];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec v{datos, sizeof datos};
        msghdr m{};
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        // Rows go out in one write per burst: a flush per frame would slow the reader enough for
        // the bounded queue to fill and presents to be lost.
        ssize_t n = ::recvmsg(s, &m, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (std::fflush(stdout) != 0) {
                codigo = 1;
                break;
            }
            pollfd pf{s, POLLIN, 0};
            if (leidos >= cola / 2) compas_ns = std::max(kCompasMinimoNs, compas_ns / 2);
            else if (leidos < cola / 4) compas_ns = std::min(kCompasMaximoNs, compas_ns * 2);
            const timespec compas{0, compas_ns};
            const int r = leidos > 0 ? ::ppoll(nullptr, 0, &compas, &abiertas) : ::ppoll(&pf, 1, nullptr, &abiertas);
            if (r < 0 && errno != EINTR) {
                codigo = 1;
                break;
            }
            leidos = 0;
            continue;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            codigo = 1;
            break;
        }
        ++leidos;
        const ucred* quien = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS)
                quien = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        if (!quien || quien->uid != yo || (m.msg_flags & MSG_TRUNC)) continue;
        auto p = plataforma::leer_datagrama_fotograma({datos, static_cast<std::size_t>(n)});
        // The kernel vouches for the sender's process id; a datagram naming another is forged.
        if (!p || static_cast<pid_t>(p->pid) != quien->pid) continue;
        auto [it, nuevo] = nombres.try_emplace(p->pid);
        if (nuevo) it->second = nombre_proceso(p->pid);
        if (excluidos.contains(minusculas(it->second))) continue;
        auto ms = intervalos.presente(*p);
        if (!ms) continue;
        std::string fila = plataforma::fila_fotogramas(it->second, p->pid, *ms);
        fila += '\n';
        if (std::fputs(fila.c_str(), stdout) < 0) codigo = 1;
    }
    ::close(s);
    struct stat ahora{};
    if (::stat(ruta->c_str(), &ahora) == 0 && ahora.st_ino == propio.st_ino && ahora.st_dev == propio.st_dev)
        ::unlink(ruta->c_str());
    return parar ? 0 : codigo;
}
