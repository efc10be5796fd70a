/*
 * Socket steps in the order a connection meets them: escuchar_en opens the listener,
 * preparar_conexion sets up an accepted descriptor, leer_trozo gathers the request slice by slice
 * and enviar_todo writes the answer. A descriptor passed in stays the caller's to close;
 * escuchar_en closes just those it could not bind. PorDireccion takes no lock, so threads that
 * share one must take turns.
 */
#include "tvvyr/web/enchufe.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tvvyr::web {

std::optional<Oyente> escuchar_en(std::uint16_t primero, int puertos, int cola) {
    for (int i = 0; i < puertos; ++i) {
        const auto p = static_cast<std::uint16_t>(primero + i);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        // Linux still refuses a second listener on a port in use.
        int uno = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(p);
        // Both calls must succeed for the port to count: with primero 8000 and 8000 taken, this
        // descriptor is closed and the next turn tries 8001.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, cola) != 0) {
            ::close(fd);
            continue;
        }
        return Oyente{fd, p};
    }
    return std::nullopt;
}

std::string texto_direccion(const sockaddr_in& a) {
    char t[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

void preparar_conexion(int fd, bool plazo_lectura) {
    int banderas = ::fcntl(fd, F_GETFL);
    // The timeouts below act on calls that block, so O_NONBLOCK comes off while the other status
    // flags stay.
    if (banderas >= 0) ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK);
    timeval diez{10, 0};
    if (plazo_lectura) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &diez, sizeof diez);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &diez, sizeof diez);
    int uno = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
}

// `fallida` is sticky: once true, later calls write nothing, so a caller can chain writes and
// check it at the end.
void enviar_todo(int fd, std::string_view datos, bool& fallida) {
    while (!datos.empty() && !fallida) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed raises SIGPIPE, which ends the
        // process by default.
        ssize_t n = ::send(fd, datos.data(), datos.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fallida = true;
            return;
        }
        datos.remove_prefix(static_cast<std::size_t>(n));
    }
}

Leido leer_trozo(int fd, std::string& datos, std::chrono::steady_clock::time_point limite, std::size_t maximo) {
    using namespace std::chrono_literals;
    // Rounded up, so 0.4 ms left still counts as 1 ms instead of ending early as 0.
    auto queda = std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
    if (queda <= 0ms) return Leido::fin;
    pollfd pf{fd, POLLIN, 0};
    int r = ::poll(&pf, 1, static_cast<int>(std::min<std::int64_t>(queda.count(), 100)));
    if (r < 0 && errno == EINTR) return Leido::espera;
    if (r < 0) return Leido::fin;
    if (r == 0) return Leido::espera;
    char trozo[1024];
    ssize_t n = ::recv(fd, trozo, std::min(sizeof trozo, maximo), 0);
    if (n < 0 && errno == EINTR) return Leido::espera;
    if (n <= 0) return Leido::fin;
    datos.append(trozo, static_cast<std::size_t>(n));
    return Leido::datos;
}

std::size_t PorDireccion::de(const std::string& ip) const {
    const auto it = cuentas_.find(ip);
    return it == cuentas_.end() ? 0 : it->second;
}

void PorDireccion::sumar(const std::string& ip) {
    ++cuentas_[ip];
    ++total_;
}

void PorDireccion::restar(const std::string& ip) {
    const auto it = cuentas_.find(ip);
    // An unknown address must not touch total_, which stays the sum of the counts.
    if (it == cuentas_.end()) return;
    --total_;
    if (--it->second == 0) cuentas_.erase(it);
}

std::size_t PorDireccion::mayor() const {
    std::size_t r = 0;
    for (const auto& [_, n] : cuentas_) r = std::max(r, n);
    return r;
}

}  // namespace tvvyr::web
