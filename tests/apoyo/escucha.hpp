#pragma once
// A listening TCP socket on 127.0.0.1 at a port the system picks, for the tests' fake servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace apoyo {

// The socket, its port in `puerto`; throws with `quien` when it cannot listen.
inline int escuchar_en_loopback(std::uint16_t& puerto, const std::string& quien) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0) {
        if (s >= 0) ::close(s);
        throw std::runtime_error("escucha de " + quien);
    }
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    puerto = ntohs(a.sin_port);
    return s;
}

}  // namespace apoyo
