#pragma once
// The outside pages' only way out. The web engine does not tell the program which address a
// page's request connects to, so the outside pages' web context sends every request through
// this proxy on 127.0.0.1: it resolves each name itself, refuses with a plain 403 when any
// address the name has is one outside content must never reach (plataforma::red::destinos), and
// connects to exactly an address it checked, so a name cannot answer one address for the check
// and another for the connection.
//
//   auto p = proxy_externo::Proxy::abrir();
//   (*p)->direccion();   // "http://127.0.0.1:41234": the context's proxy for every scheme
//
// CONNECT carries https and wss; a request in absolute form ("GET http://host/path") carries
// http and ws, passed on with "Connection: close" (or its Upgrade) so one connection to the
// proxy never reaches a second host. Anything on this machine can connect, as to the clip
// server, and gets no more than it has without the proxy; the proxy holds its own the same way:
// a bounded request head, a bounded number of connections, idle ones closed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"

namespace app::proxy_externo {

// The most a request head may take; a longer one is answered 431.
inline constexpr std::size_t kMaxCabecera = 32 * 1024;
// The most connections held at once (each holds two sockets); an outside page opens a few dozen.
inline constexpr std::size_t kMaxConexiones = 128;
// A connection still sending its head, being resolved or connecting, with no progress for this
// long, is closed. Measured on nucleo::reloj's monotonic clock, like the next one.
inline constexpr std::chrono::seconds kInactividadInicio{15};
// An open connection with no byte either way for this long is closed: long enough for a chat
// service's socket between its heartbeats.
inline constexpr std::chrono::seconds kInactividad{300};

// A request head read from a page's connection.
struct Peticion {
    std::string host;  // a name in lower case, or a numeric address (an IPv6 one without brackets)
    std::uint16_t puerto = 0;
    bool tunel = false;  // CONNECT: the bytes pass untouched once connected
    std::string cabeza;  // a request in absolute form: the head the server gets, in origin form
};
// The request a head stands for, or the status to answer (400).
struct Lectura {
    std::optional<Peticion> peticion;
    int estado = 0;
};
Lectura leer_peticion(std::string_view texto);

class Proxy {
public:
    static nucleo::Resultado<std::unique_ptr<Proxy>> abrir();
    // Stops listening, closes every connection and joins its thread.
    ~Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    std::uint16_t puerto() const;
    // "http://127.0.0.1:<port>"
    std::string direccion() const;

private:
    struct Estado;
    Proxy() = default;
    std::unique_ptr<Estado> e_;
};

}  // namespace app::proxy_externo
