#pragma once
// Loopback TCP sockets for the tests' fake servers and clients.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "nucleo/descriptor.hpp"

namespace apoyo {

inline sockaddr_in direccion_loopback(std::uint16_t puerto = 0) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The socket, its port in `puerto`; throws with `quien` when it cannot listen.
inline int escuchar_en_loopback(std::uint16_t& puerto, const std::string& quien) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = direccion_loopback();
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0) {
        if (s >= 0) ::close(s);
        throw std::runtime_error("escucha de " + quien);
    }
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    puerto = ntohs(a.sin_port);
    return s;
}

// A blocking connection to 127.0.0.1:`puerto`; not valid when refused.
inline nucleo::Descriptor conectar_a_loopback(std::uint16_t puerto) {
    nucleo::Descriptor d(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = direccion_loopback(puerto);
    if (!d.valido() || ::connect(d.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return nucleo::Descriptor();
    return d;
}

}  // namespace apoyo
