/*
 * Takes requests from local clients, finds out where each one leads, and passes bytes to and from
 * the outside server. leer_peticion turns a request head into a Peticion; Conexion then moves
 * through its Fase values: a lookup in a separate task, a check of the addresses found, connection
 * attempts in order, and two bombear loops that copy in opposite directions. A failure before the
 * connection opens ends in contestar with a bare status. Completion handlers hold the Conexion by
 * shared pointer and ask abierta() before going on, since a close can come between two steps.
 * Proxy owns the listening server that creates these connections.
 */
#include "app/proxy_externo.hpp"

#include <asio/buffer.hpp>
#include <asio/buffers_iterator.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "nucleo/diag.hpp"
#include "nucleo/direcciones.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/red.hpp"
#include "plataforma/servidor_local.hpp"

namespace app::proxy_externo {

namespace sl = plataforma::servidor_local;
using asio::ip::tcp;

namespace {

// Each Conexion holds two buffers of this size, one per direction, so at kMaxConexiones they add
// up to 128 x 2 x 16 KiB = 4 MiB.
constexpr std::size_t kTrozo = 16 * 1024;
constexpr std::size_t kMaxHost = 253;

// The sizes are compared first because std::equal with three iterators would read past the end of
// a shorter b. The characters pass as unsigned char since std::tolower is undefined for negative
// values.
bool igual_sin_caso(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool es_token(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// True for empty text as well; leer_peticion still refuses an empty target, which has neither a
// port for CONNECT nor the http prefix.
bool visible(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

// "host:port" or "[v6]:port"; the port is required for CONNECT, 80 otherwise.
bool leer_autoridad(std::string_view a, bool puerto_obligado, Peticion& p) {
    // Both are views into a, and p is written at the very end, so a refused authority leaves it
    // untouched.
    std::string_view host, puerto;
    if (a.starts_with('[')) {
        auto cierre = a.find(']');
        if (cierre == std::string_view::npos) return false;
        host = a.substr(1, cierre - 1);
        auto resto = a.substr(cierre + 1);
        if (!resto.empty() && !resto.starts_with(':')) return false;
        if (!resto.empty()) puerto = resto.substr(1);
        else if (puerto_obligado) return false;
        // Only an address in the standard notation, without a zone.
        if (host.find(':') == std::string_view::npos || !nucleo::direcciones::interna_texto(host)) return false;
    } else {
        // The last colon splits name and port. An IPv6 address without brackets fails here: "::1"
        // gives the host ":", and a colon is not among the characters allowed below.
        auto dos = a.rfind(':');
        if (dos == std::string_view::npos) {
            if (puerto_obligado) return false;
            host = a;
        } else {
            host = a.substr(0, dos);
            puerto = a.substr(dos + 1);
        }
        if (host.empty() || host.size() > kMaxHost) return false;
        for (unsigned char c : host)
            if (!std::isalnum(c) && c != '-' && c != '.' && c != '_') return false;
    }
    if (host.empty()) return false;
    unsigned numero = 80;
    // The second condition catches a colon with no digits after it, as in "host:", which is
    // refused instead of falling back to 80.
    if (!puerto.empty() || a.ends_with(':')) {
        // Five digits at most keep the sum below far from overflow: the largest, 99999, is then
        // refused by the range check. "8080" builds up as 8, 80, 808, 8080.
        if (puerto.empty() || puerto.size() > 5) return false;
        numero = 0;
        for (unsigned char c : puerto) {
            if (!std::isdigit(c)) return false;
            numero = numero * 10 + (c - '0');
        }
        if (numero == 0 || numero > 65535) return false;
    }
    // Lower case gives one spelling of the name to the lookup, the destination check and the Host
    // header.
    p.host.resize(host.size());
    std::transform(host.begin(), host.end(), p.host.begin(), [](unsigned char c) { return std::tolower(c); });
    p.puerto = static_cast<std::uint16_t>(numero);
    return true;
}

// Headers about the connection to the proxy, or about a connection the proxy replaces: they
// stop here.
bool propia_del_salto(std::string_view nombre) {
    // "upgrade" is not in the list: leer_peticion passes it on and pairs it with its own
    // Connection header. "host" is, because the head gets a Host built from the target, so the
    // server is told the same name that was checked.
    for (const char* n : {"host", "connection", "proxy-connection", "keep-alive", "proxy-authorization", "te", "trailer"})
        if (igual_sin_caso(nombre, n)) return true;
    return false;
}

}  // namespace

Lectura leer_peticion(std::string_view texto) {
    Lectura fallida{std::nullopt, 400};
    auto c = sl::leer_cabecera(texto);
    if (!c || !es_token(c->metodo) || !visible(c->objetivo)) return fallida;
    // Names and values are written again into the server's head, where a line break inside a value
    // would start another header. The explicit length 3 keeps the NUL in the searched set; a plain
    // literal would end before it.
    for (const auto& [nombre, valor] : c->cabeceras)
        if (!es_token(nombre) || valor.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return fallida;
    Peticion p;
    if (c->metodo == "CONNECT") {
        p.tunel = true;
        if (!leer_autoridad(c->objetivo, true, p)) return fallida;
        return {std::move(p), 0};
    }
    // Only plain http arrives in absolute form: the engine opens https and wss with CONNECT.
    std::string_view o = c->objetivo;
    if (o.size() < 7 || !igual_sin_caso(o.substr(0, 7), "http://")) return fallida;
    o.remove_prefix(7);
    const auto fin = o.find_first_of("/?#");
    const std::string_view autoridad = o.substr(0, fin);
    std::string_view ruta = fin == std::string_view::npos ? std::string_view() : o.substr(fin);
    // A fragment is not sent to servers, so it is cut off here.
    ruta = ruta.substr(0, ruta.find('#'));
    if (autoridad.find('@') != std::string_view::npos || !leer_autoridad(autoridad, false, p)) return fallida;

    bool mejora = false;
    std::string cabeceras;
    for (const auto& [nombre, valor] : c->cabeceras) {
        if (propia_del_salto(nombre)) continue;
        if (igual_sin_caso(nombre, "upgrade")) mejora = true;
        cabeceras += fmt::format("{}: {}\r\n", nombre, valor);
    }
    const std::string host = p.host.find(':') != std::string::npos ? "[" + p.host + "]" : p.host;
    p.cabeza = fmt::format("{} {}{} HTTP/1.1\r\nHost: {}{}\r\n{}Connection: {}\r\n\r\n", c->metodo,
                           ruta.starts_with('/') ? "" : "/", ruta, host,
                           p.puerto == 80 ? std::string() : fmt::format(":{}", p.puerto), cabeceras,
                           mejora ? "Upgrade" : "close");
    return {std::move(p), 0};
}

namespace {

// Every address a name has, once each, with the port set. The names are the program's own, so a
// test's names for its fakes stand for outside places here too.
std::vector<tcp::endpoint> resolver(const std::string& host, std::uint16_t puerto) {
    std::vector<tcp::endpoint> r;
    for (auto& p : plataforma::red::nombres()->buscar(host, puerto).direcciones)
        if (std::find(r.begin(), r.end(), p) == r.end()) r.push_back(std::move(p));
    return r;
}

class Conexion final : public sl::Conexion {
public:
    // The phases run in this order, except that respuesta can follow any of the first three.
    // al_resolver acts only in resolviendo, and inactividad gives abierta its longer limit.
    enum class Fase { cabecera, resolviendo, conectando, abierta, respuesta };

    Conexion(sl::Servidor& s, tcp::socket socket) : sl::Conexion(s, std::move(socket)), destino_(s.io()) {}

    void al_resolver(std::vector<tcp::endpoint> puntos) {
        // The connection may have closed while the lookup ran; its result is then dropped.
        if (!abierta() || fase_ != Fase::resolviendo) return;
        actividad();
        if (puntos.empty()) return contestar(502);
        // Any address of the name refused refuses the name: a name that also answers with a
        // public address would otherwise reach the internal one on a later lookup.
        const auto destinos = plataforma::red::destinos();
        for (const auto& p : puntos) {
            if (destinos->permitido(peticion_.host, p)) continue;
            nucleo::diag("proxy_externo", "rechazada una petición hacia una dirección interna");
            return contestar(403);
        }
        // Stored only after the whole list has passed the check, so conectar never sees an address
        // that was not checked.
        puntos_ = std::move(puntos);
        fase_ = Fase::conectando;
        conectar(0);
    }

protected:
    // A connection still sending its head, being resolved or connecting waits less than an open
    // one between a chat service's heartbeats.
    std::chrono::seconds inactividad() const override {
        return fase_ == Fase::abierta ? kInactividad : kInactividadInicio;
    }

    void al_cerrar() override {
        // Closing the socket ends the operations pending on it; their handlers then find abierta()
        // false and return. The error is ignored, as the socket may never have been opened.
        std::error_code ec;
        destino_.close(ec);
    }

    void al_recibir(std::string texto) override {
        auto lectura = leer_peticion(texto);
        if (!lectura.peticion) return contestar(lectura.estado);
        peticion_ = std::move(*lectura.peticion);
        fase_ = Fase::resolviendo;
        std::weak_ptr<Conexion> debil = yo();
        // The lookup runs in its own task with copies of the host and port. It holds a weak
        // pointer, so a slow lookup does not keep a closed connection alive, and the result
        // returns through puerta instead of touching the Conexion from the task.
        nucleo::lanzar_bloqueante("proxy_externo", [puerta = servidor().puerta(), debil, host = peticion_.host,
                                                    puerto = peticion_.puerto] {
            auto puntos = resolver(host, puerto);
            puerta->publicar([debil, puntos = std::move(puntos)]() mutable {
                if (auto c = debil.lock()) c->al_resolver(std::move(puntos));
            });
        });
    }

private:
    std::shared_ptr<Conexion> yo() { return std::static_pointer_cast<Conexion>(shared_from_this()); }

    // Each address in turn, exactly as checked: no second lookup between the check and here.
    void conectar(std::size_t i) {
        // Past the last address, or after each one failed, the answer is 502.
        if (i >= puntos_.size()) return contestar(502);
        std::error_code ec;
        // A failed attempt leaves the socket open, and the next address may be of the other
        // family, so it is closed and opened again for each one.
        destino_.close(ec);
        if (ec = plataforma::red::abrir(destino_, puntos_[i].protocol()); ec) return conectar(i + 1);
        auto y = yo();
        destino_.async_connect(puntos_[i], [y, i](const std::error_code& ec) {
            // This comes before the error test: a close makes the pending attempt fail, and
            // conectar(i + 1) would then reopen destino_ on a closed connection.
            if (!y->abierta()) return;
            if (ec) return y->conectar(i + 1);
            y->conectado();
        });
    }

    void conectado() {
        fase_ = Fase::abierta;
        actividad();
        // What the page sent after its head (a body, or a tunnel's first bytes) goes first.
        auto& entrada = this->entrada();
        std::string resto(asio::buffers_begin(entrada.data()), asio::buffers_end(entrada.data()));
        entrada.consume(entrada.size());
        // The rewritten head and the bytes already received travel in one buffer, so nothing can
        // get between them. A tunnel has no head to send: the server gets just the page's bytes.
        subida_.pendiente = peticion_.tunel ? std::move(resto) : peticion_.cabeza + resto;
        // Queued only now, with the server connected, because the page takes the 200 as leave to
        // start its own protocol.
        if (peticion_.tunel) bajada_.pendiente = "HTTP/1.1 200 Connection established\r\n\r\n";
        // The two loops are independent. Each has its own Sentido, and each socket has one reader
        // and one writer, so no two writes overlap on a socket.
        bombear(subida_, socket(), destino_);
        bombear(bajada_, destino_, socket());
    }

    // Both buffers are used by operations in flight, so they must not change until the handler
    // runs. They live inside the Conexion, which the handlers keep alive.
    struct Sentido {
        std::string pendiente;  // written before anything read
        std::array<char, kTrozo> trozo{};
    };

    // One direction's loop: write what is pending, then read up to kTrozo bytes, write them all,
    // and start over. The next read waits for the write, so a slow receiver holds the sender back
    // and memory stays at one chunk.
    void bombear(Sentido& s, tcp::socket& desde, tcp::socket& hacia) {
        if (!abierta()) return;
        auto y = yo();
        if (!s.pendiente.empty()) {
            asio::async_write(hacia, asio::buffer(s.pendiente), [y, &s, &desde, &hacia](const std::error_code& ec, std::size_t) {
                if (!y->abierta()) return;
                if (ec) return y->cerrar(true);
                y->actividad();
                s.pendiente.clear();
                y->bombear(s, desde, hacia);
            });
            return;
        }
        desde.async_read_some(asio::buffer(s.trozo), [y, &s, &desde, &hacia](const std::error_code& ec, std::size_t n) {
            if (!y->abierta()) return;
            if (ec == asio::error::eof) {
                // The server's end is the exchange's end, everything it sent already passed on.
                // The page's end may come before the answer: the server hears it and answers on.
                if (&s == &y->bajada_) return y->cerrar();
                std::error_code e2;
                // Closes just the sending half towards the server and lets this loop end, while
                // the other one goes on carrying the answer.
                hacia.shutdown(tcp::socket::shutdown_send, e2);
                return;
            }
            if (ec) return y->cerrar(true);
            y->actividad();
            asio::async_write(hacia, asio::buffer(s.trozo.data(), n), [y, &s, &desde, &hacia](const std::error_code& ec, std::size_t) {
                if (!y->abierta()) return;
                if (ec) return y->cerrar(true);
                y->actividad();
                y->bombear(s, desde, hacia);
            });
        });
    }

    // The proxy's own answer, without details, and the end of the connection.
    void contestar(int estado) {
        fase_ = Fase::respuesta;
        contestar_y_cerrar(sl::respuesta_vacia(estado));
    }

    tcp::socket destino_;
    Fase fase_ = Fase::cabecera;
    Peticion peticion_;
    std::vector<tcp::endpoint> puntos_;
    Sentido subida_;  // page to server
    Sentido bajada_;  // server to page
};

}  // namespace

struct Proxy::Estado {
    std::unique_ptr<sl::Servidor> base;
};

// Opens the server and gives it the factory that wraps each accepted socket in a Conexion. A Proxy
// exists only if that worked, so puerto() and direccion() can use e_ and base without a test.
nucleo::Resultado<std::unique_ptr<Proxy>> Proxy::abrir() {
    auto base = sl::Servidor::abrir("proxy_externo", {kMaxCabecera, kMaxConexiones, kInactividadInicio},
                                    [](sl::Servidor& s, tcp::socket c) -> std::shared_ptr<sl::Conexion> {
                                        return std::make_shared<Conexion>(s, std::move(c));
                                    });
    if (!base) return nucleo::fallo(fmt::format("no se pudo abrir el proxy de las páginas externas: {}", base.mensaje()));
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<Proxy> p(new Proxy());
    p->e_ = std::make_unique<Estado>();
    p->e_->base = std::move(*base);
    return p;
}

// Defined here, where Estado is complete; the header only declares it, and unique_ptr needs the
// full type to destroy it.
Proxy::~Proxy() = default;

std::uint16_t Proxy::puerto() const { return e_->base->puerto(); }
std::string Proxy::direccion() const { return e_->base->origen(); }

}  // namespace app::proxy_externo
