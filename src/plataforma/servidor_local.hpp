#pragma once
// The program's loopback HTTP servers share this: the listener on 127.0.0.1 and a free port, its
// own thread, the request head read within a bound, and what keeps anything else on this machine
// from wearing it out (a bounded number of connections, where a new one pushes out the oldest
// still sending its head; a pause after a failed accept; idle connections closed). What a request
// means is the owner's: each connection is an object of the owner's class, made for it by the
// server.
//
//   auto s = servidor_local::Servidor::abrir("clips_local", limites, [](Servidor& s, tcp::socket c) {
//       return std::make_shared<MiConexion>(s, std::move(c));
//   });
//
// Everything on a connection runs on the server's thread. An answer made on another thread comes
// back through the door (`Servidor::puerta`), which drops it once the server is going away.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/streambuf.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"

namespace plataforma::servidor_local {

// A request head as read from the socket.
struct Cabecera {
    std::string metodo;
    std::string objetivo;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> cabeceras;
};
// Nothing when the text is not an HTTP/1.x request head.
std::optional<Cabecera> leer_cabecera(std::string_view texto);

// "Not Found" for 404, and so on for the statuses these servers answer.
const char* frase(int estado);
// An answer with no body and "Connection: close".
std::string respuesta_vacia(int estado);

// A fresh random token for one run of a server (32 hex digits), empty without a random source.
std::string token_nuevo();
// The rest of a path "/<token>/<rest>" ("/<rest>"), when it starts with exactly `token`; compared
// in constant time.
std::optional<std::string_view> tras_el_token(std::string_view ruta, std::string_view token);

struct Limites {
    std::size_t max_cabecera = 16 * 1024;  // a longer head is answered 431
    std::size_t max_conexiones = 64;
    // A connection that makes no progress for this long is closed, unless its class says
    // otherwise. Measured on nucleo::reloj's monotonic clock, so a test's fake clock decides.
    std::chrono::seconds inactividad{15};
};

// The way back onto the server's thread from any other. Closed before the server goes away.
class Puerta {
public:
    template <class F>
    void publicar(F&& f) {
        std::lock_guard g(m_);
        if (io_) asio::post(*io_, std::forward<F>(f));
    }

private:
    friend class Servidor;
    std::mutex m_;
    asio::io_context* io_ = nullptr;
};

class Servidor;
struct Estado;

class Conexion : public std::enable_shared_from_this<Conexion> {
public:
    Conexion(Servidor& servidor, asio::ip::tcp::socket socket);
    virtual ~Conexion() = default;
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    // Closes the socket and leaves the server's list; idempotent. A connection cut off (idle,
    // pushed out, the server going away, a failure half-way) is reset rather than closed: the
    // peer learns its answer is incomplete, and the system keeps no unsent data for a peer that
    // has stopped reading.
    void cerrar(bool cortar = false);

    bool leyendo_cabecera() const { return leyendo_cabecera_; }
    bool inactiva(nucleo::reloj::Mono::time_point ahora) const { return ahora - ultima_ >= inactividad(); }

protected:
    // The request head, up to and with its blank line; what came after it stays in entrada().
    virtual void al_recibir(std::string cabecera) = 0;
    // How long this connection may make no progress, as it stands.
    virtual std::chrono::seconds inactividad() const;
    // Closes whatever else the connection holds (a second socket, a file).
    virtual void al_cerrar() {}

    // Progress: the idle limit starts again.
    void actividad() { ultima_ = nucleo::reloj::monotono(); }
    // Sends `texto` and closes.
    void contestar_y_cerrar(std::string texto);

    bool abierta() const { return abierta_; }
    asio::ip::tcp::socket& socket() { return socket_; }
    asio::streambuf& entrada() { return entrada_; }
    Servidor& servidor() { return servidor_; }

private:
    friend struct Estado;
    void empezar();
    void al_leer(const std::error_code& ec, std::size_t n);

    Servidor& servidor_;
    asio::ip::tcp::socket socket_;
    asio::streambuf entrada_;
    std::list<std::shared_ptr<Conexion>>::iterator lugar_;
    bool abierta_ = false;
    bool leyendo_cabecera_ = true;
    nucleo::reloj::Mono::time_point ultima_{};
    std::string salida_;
};

class Servidor {
public:
    using Fabrica = std::function<std::shared_ptr<Conexion>(Servidor&, asio::ip::tcp::socket)>;

    // Listens on 127.0.0.1 and a free port. `nombre` names its thread and its diagnostics.
    static nucleo::Resultado<std::unique_ptr<Servidor>> abrir(std::string nombre, Limites limites, Fabrica fabrica);
    // Stops listening, closes every connection and joins its thread. What its connections held
    // is released on that thread.
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    std::uint16_t puerto() const;
    // "http://127.0.0.1:<port>"
    std::string origen() const;
    const Limites& limites() const;
    const std::string& nombre() const;
    asio::io_context& io();
    std::shared_ptr<Puerta> puerta() const;

private:
    friend class Conexion;
    Servidor() = default;
    std::unique_ptr<Estado> e_;
};

}  // namespace plataforma::servidor_local
