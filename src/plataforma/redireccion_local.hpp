#pragma once
// The loopback listener a sign-in's browser comes back to ("http://localhost:<port>/..."): both
// loopbacks bound on one port, and the browser's visits read side by side, each within its own
// deadline, so a visitor that sends its request a byte at a time, or nothing, holds neither the
// real redirect nor the wait's end. What a visit means is the owner's.
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "nucleo/reloj.hpp"

namespace plataforma::redireccion_local {

// Listens on 127.0.0.1 and [::1] on `puerto` (0: a free port of the IPv4 loopback, then the
// same one on IPv6), since "localhost" may reach either: a port whose other loopback another
// program holds would hand it the browser's visit. Both are closed first. A machine without IPv6
// leaves the IPv6 listener closed. A port that cannot be had whole leaves both closed and answers
// the error (address_in_use when another socket holds either).
std::error_code escuchar(asio::ip::tcp::acceptor& v4, asio::ip::tcp::acceptor& v6, std::uint16_t puerto);

struct Limites {
    std::size_t cabecera = 8192;                // bytes read of a visit's head, at most
    std::size_t visitas = 16;                   // visits read at once; past it the oldest is dropped
    std::chrono::milliseconds plazo{5000};      // to send the request line, on nucleo::reloj's clock
};

// The visits of both listeners. Everything runs on the caller's thread, without blocking.
class Visitas {
public:
    // Called with a visit whose request line is complete (or that will send no more): its
    // connection, to be answered, and what it sent. True ends the turn; the visit is then closed.
    using Atender = std::function<bool(asio::ip::tcp::socket&, std::string_view)>;

    Visitas(asio::ip::tcp::acceptor& v4, asio::ip::tcp::acceptor& v6, Limites limites = {});
    ~Visitas();
    Visitas(const Visitas&) = delete;
    Visitas& operator=(const Visitas&) = delete;

    // Takes the waiting connections (while the listeners are open), reads what every visit has
    // sent and hands each one that is ready to `atender`, in the order they came; a visit past
    // its deadline is closed unanswered. An error only when the IPv4 listener fails.
    std::error_code turno(const Atender& atender);
    // Waits at most `limite` for a connection or bytes of a visit.
    void esperar(std::chrono::milliseconds limite) const;
    // Visits being read.
    std::size_t pendientes() const;
    // Closes the visits being read.
    void cerrar();

private:
    struct Visita;
    asio::ip::tcp::acceptor& v4_;
    asio::ip::tcp::acceptor& v6_;
    Limites limites_;
    std::vector<std::unique_ptr<Visita>> visitas_;
};

}  // namespace plataforma::redireccion_local
