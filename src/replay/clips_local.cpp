#include "replay/clips_local.hpp"

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <sodium.h>

#include <algorithm>
#include <future>
#include <list>
#include <mutex>
#include <stop_token>

#include <fmt/format.h>

#include "nucleo/aleatorio.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/red.hpp"

namespace replay::clips_local {

using asio::ip::tcp;

namespace {

// How often idle connections are looked for while there are any. The limit itself is measured
// on nucleo::reloj, so a test's fake clock decides who is idle.
constexpr auto kBarrido = std::chrono::milliseconds(250);
// The pause after a failed accept (no descriptors left, no memory), doubled while it keeps
// failing: the pending connection stays queued, and retrying at once would spin.
constexpr auto kPausaMinima = std::chrono::milliseconds(10);
constexpr auto kPausaMaxima = std::chrono::milliseconds(1000);
// The most the destructor waits for the connections to wind down before it stops the loop.
constexpr auto kEsperaCierre = std::chrono::seconds(5);

const char* frase(int estado) {
    switch (estado) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 502: return "Bad Gateway";
        default: return "Status";
    }
}

bool mismo_token(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

puente::RespuestaEsquema solo_estado(int estado) {
    puente::RespuestaEsquema r;
    r.estado = estado;
    return r;
}

}  // namespace

// Named rather than anonymous: the server's state, declared in the header, holds these.
namespace detalle {

class Conexion;

// The way back into the server for answers made on other threads. Closed (null) before the
// server goes away: an answer that arrives later is dropped instead of reaching a dead loop.
struct Puerta {
    std::mutex m;
    asio::io_context* io = nullptr;
};

}  // namespace detalle

// Everything below runs on the server's thread, except the Puerta.
struct Servidor::Estado {
    asio::io_context io;
    tcp::acceptor aceptor{io};
    asio::steady_timer pausa{io};
    asio::steady_timer barrido{io};
    std::string token;
    std::uint16_t puerto = 0;
    Manejador manejador;
    std::shared_ptr<detalle::Puerta> puerta = std::make_shared<detalle::Puerta>();
    // Every open connection, oldest first; the only owner of a connection between its
    // operations, so closing one here ends it.
    std::list<std::shared_ptr<detalle::Conexion>> conexiones;
    bool aceptando = false;  // an accept is pending
    bool en_pausa = false;   // waiting after a failed accept
    bool barriendo = false;  // the idle sweep is scheduled
    bool parado = false;
    std::chrono::milliseconds pausa_actual{0};
    std::promise<void> fin;  // set when the loop has returned
    nucleo::Hilo hilo;
};

namespace detalle {

using Estado = Servidor::Estado;

void seguir_aceptando(Estado& e);
void barrer(Estado& e);

class Conexion : public std::enable_shared_from_this<Conexion> {
public:
    enum class Fase { cabecera, manejador, envio };

    Conexion(tcp::socket s, Estado& e) : socket_(std::move(s)), e_(e), entrada_(kMaxCabecera) {}

    // Takes its place among the server's connections and reads the request head, which has
    // kInactividad from now to arrive.
    void empezar() {
        ultima_ = nucleo::reloj::monotono();
        e_.conexiones.push_back(shared_from_this());
        lugar_ = std::prev(e_.conexiones.end());
        abierta_ = true;
        if (!e_.barriendo) {
            e_.barriendo = true;
            barrer(e_);
        }
        auto yo = shared_from_this();
        asio::async_read_until(socket_, entrada_, "\r\n\r\n", [yo](const std::error_code& ec, std::size_t n) {
            yo->al_leer(ec, n);
        });
    }

    // Closes the socket and leaves the server's list; idempotent. A connection cut off (idle,
    // pushed out, the server going away, its file gone) is reset rather than closed: the reader
    // learns its answer is incomplete, and the system keeps no unsent data for a peer that has
    // stopped reading.
    void cerrar(bool cortar = false) {
        if (!abierta_) return;
        abierta_ = false;
        std::error_code ec;
        if (cortar) socket_.set_option(asio::socket_base::linger(true, 0), ec);
        else socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        tramo_.reset();
        auto yo = shared_from_this();  // the list may hold the last reference
        e_.conexiones.erase(lugar_);
        // A place came free: accepting may have been held back by the cap.
        seguir_aceptando(e_);
    }

    Fase fase() const { return fase_; }
    bool inactiva(nucleo::reloj::Mono::time_point ahora) const { return ahora - ultima_ >= kInactividad; }

    // An answer made by the handler.
    void contestar(puente::RespuestaEsquema r, bool cabeza) {
        if (!abierta_ || fase_ != Fase::manejador) return;
        fase_ = Fase::envio;
        ultima_ = nucleo::reloj::monotono();
        salida_ = escribir_respuesta(r, cabeza);
        if (!cabeza) tramo_ = std::move(r.tramo);
        enviar();
    }

private:
    void al_leer(const std::error_code& ec, std::size_t n) {
        if (!abierta_) return;
        fase_ = Fase::manejador;
        ultima_ = nucleo::reloj::monotono();
        if (ec == asio::error::not_found) return contestar(solo_estado(431), false);  // the head is too long
        if (ec) return cerrar();
        std::string texto(asio::buffers_begin(entrada_.data()), asio::buffers_begin(entrada_.data()) + n);
        auto cabecera = leer_cabecera(texto);
        if (!cabecera) return contestar(solo_estado(400), false);
        const bool cabeza = cabecera->metodo == "HEAD";
        auto decision = decidir(*cabecera, e_.token);
        if (!decision.peticion) return contestar(solo_estado(decision.estado), cabeza);
        // The handler answers from any thread; the answer comes back through the door, to this
        // connection if it is still there.
        std::weak_ptr<Conexion> debil = shared_from_this();
        e_.manejador(std::move(*decision.peticion),
                     puente::una_vez([puerta = e_.puerta, debil, cabeza](puente::RespuestaEsquema r) {
                         std::lock_guard g(puerta->m);
                         if (!puerta->io) return;
                         asio::post(*puerta->io, [debil, cabeza, r = std::move(r)]() mutable {
                             if (auto c = debil.lock()) c->contestar(std::move(r), cabeza);
                         });
                     }));
    }

    // Writes the head, then the file part piece by piece; each piece the reader takes counts as
    // progress, so a slow reader that keeps reading is never cut.
    void enviar() {
        if (!abierta_) return;
        asio::const_buffer b;
        if (enviado_ < salida_.size()) {
            b = asio::buffer(salida_.data() + enviado_, salida_.size() - enviado_);
        } else if (tramo_) {
            if (pendiente_ == lleno_) {
                if (trozo_.empty()) trozo_.resize(std::min<std::uint64_t>(kTrozo, std::max<std::uint64_t>(tramo_->largo(), 1)));
                auto n = tramo_->leer(trozo_.data(), trozo_.size());
                if (!n) {
                    // The file went away or shrank after the head promised its length: the
                    // reader sees a short body, never bytes that are not the file's.
                    nucleo::diag("clips_local", "el archivo de un clip dejó de leerse a mitad de respuesta");
                    return cerrar(true);
                }
                if (*n == 0) return cerrar();
                lleno_ = *n;
                pendiente_ = 0;
            }
            b = asio::buffer(trozo_.data() + pendiente_, lleno_ - pendiente_);
        } else {
            return cerrar();
        }
        auto yo = shared_from_this();
        socket_.async_write_some(b, [yo](const std::error_code& ec, std::size_t n) { yo->al_escribir(ec, n); });
    }

    void al_escribir(const std::error_code& ec, std::size_t n) {
        if (!abierta_) return;
        if (ec) return cerrar();
        if (n > 0) ultima_ = nucleo::reloj::monotono();
        if (enviado_ < salida_.size()) enviado_ += n;
        else pendiente_ += n;
        enviar();
    }

    tcp::socket socket_;
    Estado& e_;
    asio::streambuf entrada_;
    std::list<std::shared_ptr<Conexion>>::iterator lugar_;
    bool abierta_ = false;
    Fase fase_ = Fase::cabecera;
    nucleo::reloj::Mono::time_point ultima_{};
    std::string salida_;       // status line, headers and a body held in memory
    std::size_t enviado_ = 0;  // of salida_
    std::shared_ptr<puente::Tramo> tramo_;
    std::vector<char> trozo_;  // one piece of the file, reused
    std::size_t lleno_ = 0;    // bytes of trozo_ holding the current piece
    std::size_t pendiente_ = 0;  // of those, already written
};

// Makes room for one more connection by closing the oldest one still sending its head: a pile
// of connections that never ask for anything cannot lock out the page's own requests.
void hacer_sitio(Estado& e) {
    for (const auto& c : e.conexiones) {
        if (c->fase() != Conexion::Fase::cabecera) continue;
        std::shared_ptr<Conexion> vieja = c;  // closing takes it out of the list
        vieja->cerrar(true);
        return;
    }
}

void seguir_aceptando(Estado& e) {
    if (e.parado || e.aceptando || e.en_pausa) return;
    if (e.conexiones.size() >= kMaxConexiones) {
        // Closing a connection calls back here with a place free. With every place busy with a
        // real request, the next connection waits in the queue until one of them ends.
        hacer_sitio(e);
        return;
    }
    e.aceptando = true;
    e.aceptor.async_wait(tcp::acceptor::wait_read, [&e](const std::error_code& espera) {
        e.aceptando = false;
        if (e.parado || espera == asio::error::operation_aborted) return;
        std::error_code ec = espera;
        tcp::socket s(e.io);
        if (!ec) ec = plataforma::red::aceptar(e.aceptor, s);
        if (ec == asio::error::would_block) {
            seguir_aceptando(e);  // the caller gave up before we took the connection
            return;
        }
        if (ec) {
            e.pausa_actual = std::clamp(e.pausa_actual * 2, std::chrono::milliseconds(kPausaMinima),
                                        std::chrono::milliseconds(kPausaMaxima));
            if (e.pausa_actual == kPausaMinima) nucleo::diag("clips_local", "no se pudo aceptar: {}", ec.message());
            e.en_pausa = true;
            e.pausa.expires_after(e.pausa_actual);
            e.pausa.async_wait([&e](const std::error_code& ec) {
                e.en_pausa = false;
                if (!ec) seguir_aceptando(e);
            });
            return;
        }
        e.pausa_actual = std::chrono::milliseconds(0);
        std::make_shared<Conexion>(std::move(s), e)->empezar();
        seguir_aceptando(e);
    });
}

void barrer(Estado& e) {
    e.barrido.expires_after(kBarrido);
    e.barrido.async_wait([&e](const std::error_code& ec) {
        if (ec || e.parado) {
            e.barriendo = false;
            return;
        }
        const auto ahora = nucleo::reloj::monotono();
        std::vector<std::shared_ptr<Conexion>> inactivas;
        for (const auto& c : e.conexiones)
            if (c->inactiva(ahora)) inactivas.push_back(c);
        for (const auto& c : inactivas) c->cerrar(true);
        if (e.conexiones.empty()) {
            e.barriendo = false;
            return;
        }
        barrer(e);
    });
}

// Ends everything on the server's thread: no more accepts, every connection closed, the timers
// cancelled. The loop then runs out of work and returns.
void cerrar_todo(Estado& e) {
    e.parado = true;
    std::error_code ec;
    e.aceptor.close(ec);
    e.pausa.cancel();
    e.barrido.cancel();
    while (!e.conexiones.empty()) e.conexiones.front()->cerrar(true);
}

}  // namespace detalle

using detalle::Conexion;
using detalle::Estado;
using detalle::seguir_aceptando;
using detalle::cerrar_todo;

std::optional<Cabecera> leer_cabecera(std::string_view texto) {
    auto fin_linea = texto.find("\r\n");
    if (fin_linea == std::string_view::npos) return std::nullopt;
    std::string_view linea = texto.substr(0, fin_linea);
    auto a = linea.find(' ');
    auto b = a == std::string_view::npos ? a : linea.find(' ', a + 1);
    if (b == std::string_view::npos || linea.find(' ', b + 1) != std::string_view::npos) return std::nullopt;
    Cabecera c;
    c.metodo = std::string(linea.substr(0, a));
    c.objetivo = std::string(linea.substr(a + 1, b - a - 1));
    std::string_view version = linea.substr(b + 1);
    if (c.metodo.empty() || c.objetivo.empty() || version.substr(0, 7) != "HTTP/1.") return std::nullopt;
    std::string_view resto = texto.substr(fin_linea + 2);
    while (!resto.empty()) {
        auto n = resto.find("\r\n");
        std::string_view l = resto.substr(0, n);
        resto = n == std::string_view::npos ? std::string_view() : resto.substr(n + 2);
        if (l.empty()) break;
        auto dos = l.find(':');
        if (dos == std::string_view::npos || dos == 0) return std::nullopt;
        c.cabeceras.emplace_back(std::string(l.substr(0, dos)), std::string(nucleo::http::recortar(l.substr(dos + 1))));
    }
    return c;
}

Decision decidir(const Cabecera& c, std::string_view token) {
    Decision d;
    puente::Peticion p;
    p.cabeceras = c.cabeceras;
    // Requests carry no body here: one announced is refused rather than left unread.
    auto largo = p.cabecera("Content-Length");
    if (p.cabecera("Transfer-Encoding") || (largo && nucleo::http::recortar(*largo) != "0")) {
        d.estado = 400;
        return d;
    }
    std::string_view objetivo = c.objetivo;
    std::string_view consulta;
    if (auto q = objetivo.find('?'); q != std::string_view::npos) {
        consulta = objetivo.substr(q + 1);
        objetivo = objetivo.substr(0, q);
    }
    // "/<token>/<path>": anything else is answered as if nothing were there.
    std::string_view ruta;
    if (objetivo.size() > token.size() + 1 && objetivo[0] == '/' && objetivo[token.size() + 1] == '/' &&
        mismo_token(objetivo.substr(1, token.size()), token))
        ruta = objetivo.substr(token.size() + 1);
    if (ruta.empty()) {
        d.estado = 404;
        return d;
    }
    if (c.metodo != "GET" && c.metodo != "HEAD") {
        d.estado = 405;
        return d;
    }
    p.webview = "main";
    p.metodo = "GET";
    p.ruta = std::string(ruta);
    p.consulta = std::string(consulta);
    d.peticion = std::move(p);
    return d;
}

std::string escribir_respuesta(const puente::RespuestaEsquema& r, bool solo_cabeceras) {
    std::string s = fmt::format("HTTP/1.1 {} {}\r\n", r.estado, frase(r.estado));
    for (const auto& [k, v] : r.cabeceras) {
        // A value that could end the header block never reaches the socket.
        if (k.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) continue;
        if (k == "Connection" || k == "connection") continue;
        s += fmt::format("{}: {}\r\n", k, v);
    }
    if (!r.cabecera("Content-Length"))
        s += fmt::format("Content-Length: {}\r\n", r.tramo ? r.tramo->largo() : r.cuerpo.size());
    s += "Connection: close\r\n\r\n";
    if (!solo_cabeceras && !r.tramo) s += r.cuerpo;
    return s;
}

nucleo::Resultado<std::unique_ptr<Servidor>> Servidor::abrir(Manejador manejador) {
    if (!nucleo::iniciar_sodium()) return nucleo::fallo("no hay generador aleatorio para el servidor de clips");
    auto e = std::make_unique<Estado>();
    e->token = nucleo::hex_aleatorio(16);
    e->manejador = std::move(manejador);
    std::error_code ec = plataforma::red::escuchar_local(e->aceptor);
    if (ec) return nucleo::fallo(fmt::format("no se pudo abrir el servidor de clips: {}", ec.message()));
    e->puerto = e->aceptor.local_endpoint(ec).port();
    e->puerta->io = &e->io;
    seguir_aceptando(*e);
    Estado* crudo = e.get();
    e->hilo = nucleo::Hilo("clips_local", [crudo](std::stop_token parada) {
        // A stop request only comes when the orderly end took too long.
        std::stop_callback al_parar(parada, [crudo] { crudo->io.stop(); });
        crudo->io.run();
        crudo->fin.set_value();
    });
    std::unique_ptr<Servidor> s(new Servidor());
    s->e_ = std::move(e);
    return s;
}

Servidor::~Servidor() {
    if (!e_) return;
    {
        std::lock_guard g(e_->puerta->m);
        e_->puerta->io = nullptr;
    }
    Estado* e = e_.get();
    auto fin = e->fin.get_future();
    asio::post(e->io, [e] { cerrar_todo(*e); });
    // The loop has no work guard: once everything is closed it returns by itself, and what its
    // connections held is released on its own thread.
    if (e->hilo.en_marcha() && fin.wait_for(kEsperaCierre) != std::future_status::ready)
        nucleo::diag("clips_local", "el servidor de clips tardó en cerrar");
    e->hilo.parar();
}

std::uint16_t Servidor::puerto() const { return e_->puerto; }
std::string Servidor::origen() const { return fmt::format("http://127.0.0.1:{}", e_->puerto); }
std::string Servidor::base() const { return origen() + "/" + e_->token; }

}  // namespace replay::clips_local
