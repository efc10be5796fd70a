#pragma once
// The program's own TCP sockets. Every one is close-on-exec from the moment it exists: the web
// engine starts its processes while the program runs, and a socket they inherited (a local
// server's, a connection it accepted) would be theirs to use, outside pages' renderers included.
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/ip/v6_only.hpp>

namespace plataforma::red {

// Opens `aceptor` listening on 127.0.0.1 and a free port, non-blocking.
std::error_code escuchar_local(asio::ip::tcp::acceptor& aceptor);

// Opens `aceptor` listening on `punto`, non-blocking. An IPv6 address listens on IPv6 alone, so
// the same port of the IPv4 loopback stays another listener's. A port another socket listens on
// is refused (address_in_use); one left only by closed connections is taken.
std::error_code escuchar_en(asio::ip::tcp::acceptor& aceptor, const asio::ip::tcp::endpoint& punto);

// Takes one waiting connection from a listening socket into `destino` (closed before). A peer
// that gave up before it was taken, or no connection waiting, answers would_block: wait again.
std::error_code aceptar(asio::ip::tcp::acceptor& aceptor, asio::ip::tcp::socket& destino);

// Opens `socket`, not yet connected, for the family of `protocolo`.
std::error_code abrir(asio::ip::tcp::socket& socket, const asio::ip::tcp& protocolo);

// The TCP addresses of a name (or, `solo_numerica`, of an address written out) and a port, in the
// resolver's order; none when it has none.
std::vector<asio::ip::tcp::endpoint> resolver(const std::string& host, std::uint16_t puerto, bool solo_numerica);

// Whether a TCP connection to `punto` is made within `limite`; it is closed at once.
bool probar_conexion(const asio::ip::tcp::endpoint& punto, std::chrono::milliseconds limite);

}  // namespace plataforma::red
