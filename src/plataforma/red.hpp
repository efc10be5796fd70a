#pragma once
// The program's own TCP sockets. Every one is close-on-exec from the moment it exists: the web
// engine starts its processes while the program runs, and a socket they inherited (a local
// server's, a connection it accepted) would be theirs to use, outside pages' renderers included.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/ip/v6_only.hpp>

#include "nucleo/descriptor.hpp"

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

// The names of the program's own outgoing connections (chat, alerts, live publishing): the host's
// resolver, or a test's names for its fakes on loopback.
struct Resolucion {
    std::vector<asio::ip::tcp::endpoint> direcciones;  // in the resolver's order
    std::string error;                                 // the resolver's own text when it failed
};
class Nombres {
public:
    virtual ~Nombres() = default;
    virtual Resolucion buscar(const std::string& host, std::uint16_t puerto) = 0;
};
std::shared_ptr<Nombres> nombres();
void fijar_nombres(std::shared_ptr<Nombres> n);  // nullptr: back to the host's

// Where content from outside (an outside page, through its proxy) may connect. The host's answer
// refuses every address of this machine and of the local network (nucleo/direcciones.hpp). A
// facility of its own so a test can have a fake listening on loopback stand for an outside place.
class Destinos {
public:
    virtual ~Destinos() = default;
    // `host`: the name or address as the request wrote it; `punto`: one address it has.
    virtual bool permitido(std::string_view host, const asio::ip::tcp::endpoint& punto) = 0;
};
std::shared_ptr<Destinos> destinos();
void fijar_destinos(std::shared_ptr<Destinos> d);  // nullptr: back to the host's

// Sends all of `datos` on a connected socket, waiting at most `plazo` for the peer to take them
// (the socket is left blocking). A peer that went away answers an error; it never ends the process.
std::error_code enviar_con_plazo(asio::ip::tcp::socket& socket, std::string_view datos, std::chrono::milliseconds plazo);

// Waits until one of these listeners or sockets (native handles; -1 is skipped) has something to
// take (a connection, bytes, an end), or `limite` passes. A wait cut short by a signal just returns.
void esperar_lectura(const std::vector<int>& descriptores, std::chrono::milliseconds limite);

// Whether a TCP connection to `punto` is made within `limite`; it is closed at once.
bool probar_conexion(const asio::ip::tcp::endpoint& punto, std::chrono::milliseconds limite);

// A blocking connection of the program's own for code that moves its bytes itself (TLS through
// OpenSSL, which takes the descriptor): made within `conexion`, then a read waits at most
// `lectura` and a write `escritura`; `sin_retraso` sends small writes at once.
struct OpcionesTcp {
    std::chrono::milliseconds conexion{10'000};
    std::chrono::milliseconds lectura{10'000};
    std::chrono::milliseconds escritura{10'000};
    bool sin_retraso = false;
};
// `destino` holds the connection, or is left closed with the system's reason answered.
std::error_code conectar(nucleo::Descriptor& destino, const asio::ip::tcp::endpoint& punto, const OpcionesTcp& opciones);
// Bytes read from or written to such a connection, or -1 with errno set (EAGAIN once its wait is
// over). A write to a peer that went away never ends the process.
long recibir(int fd, void* destino, std::size_t n);
long enviar(int fd, const void* datos, std::size_t n);
// A new wait for the reads that follow.
std::error_code fijar_espera_lectura(int fd, std::chrono::milliseconds espera);
// Ends both ways at once, so a read waiting on another thread returns.
void apagar(int fd);

}  // namespace plataforma::red
