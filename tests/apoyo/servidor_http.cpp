/*
 * Answers HTTP/1.1 requests from a table of routes, on asio sockets served by one or more threads
 * running the same io_context. Each accepted socket becomes a Conexion, which handles a single
 * request: it reads the headers, then keeps or counts the body, records the request, runs the
 * matching handler, writes the answer and drains the socket until the client hangs up. Routes,
 * recorded requests and size limits sit in Estado under one mutex, so a test may change or read
 * them while requests are being answered. On destruction the io_context is stopped before the
 * threads.
 */
#include "apoyo/servidor_http.hpp"

#include <asio/buffer.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <fmt/core.h>

#include "nucleo/tareas.hpp"

namespace apoyo {

namespace {

using asio::ip::tcp;

// Size limit of the input buffer. Headers that fill it without reaching their blank line end in a
// 431.
constexpr std::size_t kCabecerasMaximo = 64 * 1024;
// Ceiling for both `demora` and `retener`: a route asking for five minutes gets one.
constexpr std::chrono::milliseconds kDemoraMaxima{60'000};

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 127 are where char is signed.
std::string minusculas(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

// Returns a view into the caller's characters, so it must not outlive them. " 12\t\r" gives "12";
// a string of blanks gives an empty view.
std::string_view recortar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Codes outside the table, such as the 431 for oversized headers, go out with the word "Status";
// clients decide by the number.
const char* razon(int estado) {
    switch (estado) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// `camino` is the whole path, or only its beginning when `es_prefijo` is set. Method "*" matches
// any method.
struct Ruta {
    std::string metodo;
    std::string camino;
    bool es_prefijo = false;
    Manejador manejador;
};

}  // namespace

// State shared by the server object, its threads and the connections. `m` guards the routes, the
// recorded requests and both size limits; `direccion` and `puerto` are set before the threads
// start and only read afterwards, so they need no lock.
struct ServidorHttp::Estado {
    asio::io_context io;
    // Keeps run() from returning if nothing is pending, so the threads last until io.stop().
    asio::executor_work_guard<asio::io_context::executor_type> trabajo{asio::make_work_guard(io)};
    tcp::acceptor aceptor{io};
    std::string direccion;
    std::uint16_t puerto = 0;

    mutable std::mutex m;
    mutable std::condition_variable cv;
    std::vector<Ruta> rutas;
    std::vector<PeticionRecibida> recibidas;
    std::size_t maximo = 16u << 20;
    // Empty means that no body is merely counted.
    std::optional<std::size_t> contar_desde;

    std::optional<std::size_t> umbral_contar() const {
        std::lock_guard g(m);
        return contar_desde;
    }

    // Declared after `io`, so destroyed before it: the threads run on that io_context.
    std::vector<nucleo::Hilo> hilos;

    std::size_t tamano_maximo() const {
        std::lock_guard g(m);
        return maximo;
    }

    // Notifies after releasing the mutex, so that a woken waiter does not run straight into it.
    void anotar(const PeticionRecibida& p) {
        {
            std::lock_guard g(m);
            recibidas.push_back(p);
        }
        cv.notify_all();
    }

    // Returns a copy of the handler, so the caller runs it without holding `m` and the handler may
    // itself call server methods that lock it. The method takes no part in the ranking: a "*"
    // route added after a "GET" route for the same path wins.
    Manejador buscar(const PeticionRecibida& p) const {
        std::lock_guard g(m);
        const Ruta* mejor = nullptr;
        for (const auto& r : rutas) {
            if (r.metodo != "*" && r.metodo != p.metodo) continue;
            bool vale = r.es_prefijo ? p.camino.starts_with(r.camino) : p.camino == r.camino;
            if (!vale) continue;
            // For "/a/b/c", prefix "/a/b" (4 characters) beats "/a" (2). The >= lets a later route
            // replace an equal one, so a test can override an earlier answer by adding the route
            // again.
            if (!mejor || (!r.es_prefijo && mejor->es_prefijo) ||
                (r.es_prefijo == mejor->es_prefijo && r.camino.size() >= mejor->camino.size()))
                mejor = &r;
        }
        // An empty Manejador tests false, which atender() turns into a 404.
        return mejor ? mejor->manejador : Manejador{};
    }

    void aceptar();
};

namespace {

// Lives as long as some pending asio operation holds its shared_ptr; when a handler returns
// without starting another, the object and its socket go. Only one operation is pending at a time,
// so its members need no lock even with several threads. It must be created with make_shared,
// because empezar() calls shared_from_this().
class Conexion : public std::enable_shared_from_this<Conexion> {
public:
    Conexion(ServidorHttp::Estado& e, tcp::socket s)
        : e_(e), socket_(std::move(s)), entrada_(kCabecerasMaximo), temporizador_(e.io) {}

    void empezar() {
        auto yo = shared_from_this();
        // `n` counts the bytes up to and including the blank line; the buffer may already hold
        // part of the body after them.
        asio::async_read_until(socket_, entrada_, "\r\n\r\n", [yo](std::error_code ec, std::size_t n) {
            if (ec) {
                // Headers larger than the buffer are refused rather than read without end.
                if (ec == asio::error::not_found) yo->responder_simple(431, "cabeceras demasiado grandes");
                return;
            }
            yo->leer_cabeceras(n);
        });
    }

private:
    void leer_cabeceras(std::size_t n) {
        // Takes just the `n` header bytes and leaves the rest in `entrada_` as the start of the
        // body.
        std::string texto(asio::buffers_begin(entrada_.data()), asio::buffers_begin(entrada_.data()) + n);
        entrada_.consume(n);

        std::size_t fin_linea = texto.find("\r\n");
        std::string_view primera(texto.data(), fin_linea);
        auto e1 = primera.find(' ');
        // Without a first space the search starts at npos and finds nothing; npos + 1 would wrap
        // to 0 and search from the beginning.
        auto e2 = primera.find(' ', e1 == std::string_view::npos ? e1 : e1 + 1);
        if (e1 == std::string_view::npos || e2 == std::string_view::npos) return responder_simple(400, "petición mal formada");
        p_.metodo = std::string(primera.substr(0, e1));
        // In "GET /x?a=1 HTTP/1.1" the spaces are at 3 and 10, so this takes 6 characters from
        // position 4: "/x?a=1". The path is then "/x" and the query "a=1".
        p_.objetivo = std::string(primera.substr(e1 + 1, e2 - e1 - 1));
        auto q = p_.objetivo.find('?');
        p_.camino = p_.objetivo.substr(0, q);
        p_.consulta = q == std::string::npos ? "" : p_.objetivo.substr(q + 1);

        std::size_t pos = fin_linea + 2;
        while (pos < texto.size()) {
            auto fin = texto.find("\r\n", pos);
            // An empty line, found right at `pos`, ends the headers.
            if (fin == std::string::npos || fin == pos) break;
            std::string_view linea(texto.data() + pos, fin - pos);
            pos = fin + 2;
            auto dp = linea.find(':');
            if (dp == std::string_view::npos) return responder_simple(400, "cabecera mal formada");
            auto nombre = minusculas(recortar(linea.substr(0, dp)));
            auto valor = std::string(recortar(linea.substr(dp + 1)));
            // Repeated headers are joined with a comma. Two Content-Length lines of 5 become "5,
            // 5", which the full-length check below refuses with 400.
            auto [it, nuevo] = p_.cabeceras.try_emplace(nombre, valor);
            if (!nuevo) it->second += ", " + valor;
        }

        // Bodies are read by length only, so a chunked one is refused before anything tries to
        // read it.
        if (minusculas(p_.cabecera("transfer-encoding")).find("chunked") != std::string::npos)
            return responder_simple(411, "se necesita Content-Length");
        std::size_t largo = 0;
        if (auto cl = p_.cabecera("content-length"); !cl.empty()) {
            try {
                std::size_t usado = 0;
                auto v = std::stoull(cl, &usado);
                // stoull stops at the first character that is not a digit: "12x" uses 2 of 3
                // characters and is refused. A number too big for it throws as well and gets the
                // same 400.
                if (usado != cl.size()) throw std::invalid_argument(cl);
                largo = static_cast<std::size_t>(v);
            } catch (const std::exception&) {
                return responder_simple(400, "Content-Length no válido");
            }
        }
        p_.largo = largo;
        // Comes before the size limit, so a counted body may exceed `maximo`. With a threshold of
        // 1000, a body of 1000 bytes is kept and one of 1001 is counted.
        if (auto umbral = e_.umbral_contar(); umbral && largo > *umbral) {
            p_.contado = true;
            std::size_t ya = std::min(largo, entrada_.size());
            entrada_.consume(ya);
            return descartar(largo - ya);
        }
        if (largo > e_.tamano_maximo()) return responder_simple(413, "petición demasiado grande");

        // What already arrived with the headers belongs to the body.
        std::size_t ya = std::min(largo, entrada_.size());
        // With a body of 10 bytes of which 4 came with the headers, `ya` is 4 and the read below
        // fetches the other 6 at offset 4.
        p_.cuerpo.assign(asio::buffers_begin(entrada_.data()), asio::buffers_begin(entrada_.data()) + ya);
        entrada_.consume(ya);
        if (ya == largo) return atender();

        // Holding `yo` keeps the object alive while the lambda uses `this`, also across the write
        // of the 100 answer.
        auto seguir = [this, yo = shared_from_this(), largo, ya] {
            p_.cuerpo.resize(largo);
            asio::async_read(socket_, asio::buffer(p_.cuerpo.data() + ya, largo - ya),
                             [yo](std::error_code ec, std::size_t) {
                                 if (!ec) yo->atender();
                             });
        };
        // Such a client may hold its body back until it sees this interim answer, so the read
        // starts only once it is written. The shared string keeps the bytes valid during the
        // write.
        if (minusculas(p_.cabecera("expect")) == "100-continue") {
            auto continuar = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            asio::async_write(socket_, asio::buffer(*continuar), [continuar, seguir](std::error_code ec, std::size_t) {
                if (!ec) seguir();
            });
        } else {
            seguir();
        }
    }

    // Reads the rest of a counted body over and over into the same 1 MiB buffer, allocated on
    // first use, until nothing is left. If the client breaks off, the chain ends and the request
    // is never recorded.
    void descartar(std::size_t quedan) {
        if (quedan == 0) return atender();
        if (grande_.empty()) grande_.resize(1u << 20);
        socket_.async_read_some(asio::buffer(grande_.data(), std::min(quedan, grande_.size())),
                                [yo = shared_from_this(), quedan](std::error_code ec, std::size_t n) {
                                    if (!ec) yo->descartar(quedan - std::min(n, quedan));
                                });
    }

    void atender() {
        // Recorded before the handler runs: esperar_peticiones() can return while the answer is
        // still being made, and requests that end in 404 or a throwing handler count too. Those
        // refused while reading the headers do not.
        e_.anotar(p_);
        RespuestaFalsa r;
        if (auto m = e_.buscar(p_)) {
            try {
                // Runs on an io thread and holds it until the handler returns. An exception
                // becomes a 500 with its text as the body.
                r = m(p_);
            } catch (const std::exception& ex) {
                r = RespuestaFalsa{500, {{"Content-Type", "text/plain"}}, ex.what()};
            }
        } else {
            r = RespuestaFalsa{404, {{"Content-Type", "text/plain"}}, "no encontrado"};
        }
        if (r.demora.count() > 0) {
            // Waiting on the timer, unlike sleeping in a handler, leaves the thread free for other
            // connections.
            temporizador_.expires_after(std::min(r.demora, kDemoraMaxima));
            temporizador_.async_wait([yo = shared_from_this(), r = std::move(r)](std::error_code ec) mutable {
                if (!ec) yo->enviar(std::move(r));
            });
            return;
        }
        enviar(std::move(r));
    }

    void responder_simple(int estado, std::string texto) {
        enviar(RespuestaFalsa{estado, {{"Content-Type", "text/plain"}}, std::move(texto)});
    }

    void enviar(RespuestaFalsa r) {
        if (r.cortar) {
            std::error_code ec;
            socket_.shutdown(tcp::socket::shutdown_both, ec);
            socket_.close(ec);
            return;
        }
        // Kept in a member because async_write does not copy the bytes; they must stay put until
        // it completes.
        salida_ = fmt::format("HTTP/1.1 {} {}\r\n", r.estado, razon(r.estado));
        bool con_largo = false;
        for (const auto& [nombre, valor] : r.cabeceras) {
            auto n = minusculas(nombre);
            // A length given by the route is sent as it is, even when it differs from the body's
            // size.
            if (n == "content-length" || n == "transfer-encoding") con_largo = true;
            salida_ += fmt::format("{}: {}\r\n", nombre, valor);
        }
        if (!con_largo) salida_ += fmt::format("Content-Length: {}\r\n", r.cuerpo.size());
        salida_ += "Connection: close\r\n\r\n";
        // An answer to HEAD carries the headers, length included, without the body.
        if (p_.metodo != "HEAD") salida_ += r.cuerpo;
        auto retener = std::min(r.retener, kDemoraMaxima);
        asio::async_write(socket_, asio::buffer(salida_), [yo = shared_from_this(), retener](std::error_code ec,
                                                                                             std::size_t) {
            if (ec) return;
            if (retener.count() > 0) {
                yo->temporizador_.expires_after(retener);
                yo->temporizador_.async_wait([yo](std::error_code) { yo->terminar_envio(); });
                return;
            }
            yo->terminar_envio();
        });
    }

    // Closing with unread input would reset the connection and could lose the answer before
    // the client reads it: close our side, then let the client hang up.
    void terminar_envio() {
        std::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        drenar();
    }

    // Discards input until the client closes, which arrives as an error; the last reference then
    // goes and the socket closes.
    void drenar() {
        socket_.async_read_some(asio::buffer(descarte_), [yo = shared_from_this()](std::error_code ec, std::size_t) {
            if (!ec) yo->drenar();
        });
    }

    ServidorHttp::Estado& e_;
    tcp::socket socket_;
    asio::streambuf entrada_;
    asio::steady_timer temporizador_;
    PeticionRecibida p_;
    std::string salida_;
    std::array<char, 4096> descarte_;
    std::vector<char> grande_;
};

}  // namespace

// Queues itself again after each connection and after passing errors; it ends only when the accept
// is cancelled or the acceptor is closed. The new Conexion is kept alive by the read that
// empezar() starts.
void ServidorHttp::Estado::aceptar() {
    aceptor.async_accept([this](std::error_code ec, tcp::socket s) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !aceptor.is_open()) return;
        } else {
            std::make_shared<Conexion>(*this, std::move(s))->empezar();
        }
        aceptar();
    });
}

std::string PeticionRecibida::cabecera(std::string_view nombre) const {
    auto it = cabeceras.find(minusculas(nombre));
    return it == cabeceras.end() ? std::string{} : it->second;
}

ServidorHttp::ServidorHttp(int hilos, std::string direccion) : e_(std::make_shared<Estado>()) {
    // Port 0 lets the system choose a free one, read back after bind. The address must be numeric:
    // make_address throws on a host name.
    tcp::endpoint punto(asio::ip::make_address(direccion), 0);
    e_->direccion = std::move(direccion);
    e_->aceptor.open(punto.protocol());
    e_->aceptor.bind(punto);
    e_->aceptor.listen();
    e_->puerto = e_->aceptor.local_endpoint().port();
    e_->aceptar();
    // Zero or a negative count still gets one thread. The first accept is already queued by now.
    for (int i = 0; i < std::max(hilos, 1); ++i)
        e_->hilos.emplace_back("servidor-http", [e = e_.get()](std::stop_token) { e->io.run(); });
}

ServidorHttp::~ServidorHttp() {
    // The thread function ignores its stop token, so run() returns only because of this call. It
    // must come before waiting for the threads.
    e_->io.stop();
    for (auto& h : e_->hilos) h.parar();
}

void ServidorHttp::ruta(std::string metodo, std::string camino, Manejador m) {
    std::lock_guard g(e_->m);
    e_->rutas.push_back(Ruta{std::move(metodo), std::move(camino), false, std::move(m)});
}

void ServidorHttp::prefijo(std::string metodo, std::string prefijo, Manejador m) {
    std::lock_guard g(e_->m);
    e_->rutas.push_back(Ruta{std::move(metodo), std::move(prefijo), true, std::move(m)});
}

void ServidorHttp::responder(std::string metodo, std::string camino, int estado, std::string cuerpo,
                             std::string tipo) {
    // The handler owns its strings and builds a new answer for each request.
    ruta(std::move(metodo), std::move(camino),
         [estado, cuerpo = std::move(cuerpo), tipo = std::move(tipo)](const PeticionRecibida&) {
             return RespuestaFalsa{estado, {{"Content-Type", tipo}}, cuerpo};
         });
}

void ServidorHttp::redirigir(std::string metodo, std::string camino, std::string destino, int estado) {
    ruta(std::move(metodo), std::move(camino), [estado, destino = std::move(destino)](const PeticionRecibida&) {
        return RespuestaFalsa{estado, {{"Location", destino}}, ""};
    });
}

void ServidorHttp::estancar(std::string metodo, std::string camino, std::chrono::milliseconds demora) {
    ruta(std::move(metodo), std::move(camino), [demora](const PeticionRecibida&) {
        RespuestaFalsa r{200, {{"Content-Type", "text/plain"}}, "tarde"};
        r.demora = demora;
        return r;
    });
}

std::uint16_t ServidorHttp::puerto() const { return e_->puerto; }

std::string ServidorHttp::base() const { return fmt::format("http://{}:{}", e_->direccion, e_->puerto); }

std::string ServidorHttp::url(std::string_view objetivo) const { return base() + std::string(objetivo); }

// A copy, so the caller can walk it while more requests arrive.
std::vector<PeticionRecibida> ServidorHttp::peticiones() const {
    std::lock_guard g(e_->m);
    return e_->recibidas;
}

std::size_t ServidorHttp::cuantas() const {
    std::lock_guard g(e_->m);
    return e_->recibidas.size();
}

bool ServidorHttp::esperar_peticiones(std::size_t n, std::chrono::milliseconds limite) const {
    // wait_for releases the mutex while it sleeps, which lets anotar() add requests. It checks the
    // count first, so n = 0 returns true at once; false means the limit passed.
    std::unique_lock l(e_->m);
    return e_->cv.wait_for(l, limite, [&] { return e_->recibidas.size() >= n; });
}

// Clears only the record, and later counts start from zero; the routes stay.
void ServidorHttp::olvidar_peticiones() {
    std::lock_guard g(e_->m);
    e_->recibidas.clear();
}

// Read once per request, after its headers, so a change does not affect a body already on its way.
void ServidorHttp::contar_cuerpos_desde(std::size_t bytes) {
    std::lock_guard g(e_->m);
    e_->contar_desde = bytes;
}

void ServidorHttp::fijar_tamano_maximo(std::size_t bytes) {
    std::lock_guard g(e_->m);
    e_->maximo = bytes;
}

}  // namespace apoyo
