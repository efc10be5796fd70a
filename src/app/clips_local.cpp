#include "app/clips_local.hpp"

#include <asio/buffer.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <stop_token>

#include <fmt/format.h>

#include "nucleo/aleatorio.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/tareas.hpp"

namespace app::clips_local {

using asio::ip::tcp;

namespace {

// A connection that sends nothing for this long is closed.
constexpr auto kEspera = std::chrono::seconds(15);

std::string_view recortar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const char* frase(int estado) {
    switch (estado) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        default: return "Status";
    }
}

// The size test must come first, because sodium_memcmp reads the same number of bytes from both
// sides. It compares in constant time, so the delay does not tell how many leading characters were
// right.
bool mismo_token(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

esquemas::Respuesta solo_estado(int estado) {
    esquemas::Respuesta r;
    r.estado = estado;
    return r;
}

}  // namespace

// Member order matters: aceptor is built on io, so io is declared before it. hilo comes last and
// is therefore destroyed first, while the io context its body uses still exists.
struct Servidor::Estado {
    asio::io_context io;
    tcp::acceptor aceptor{io};
    std::string token;
    std::uint16_t puerto = 0;
    Manejador manejador;
    // Atomic because the destructor sets it while the io thread and the handler's answering
    // threads may be reading it.
    std::atomic<bool> parado{false};
    nucleo::Hilo hilo;
};

namespace {

// No list owns the connections: each one lives as long as a pending callback holds its `yo`, and
// goes when the last of them has run.
class Conexion : public std::enable_shared_from_this<Conexion> {
public:
    // The buffer's maximum size is what limits the head: once it is full without a blank line, the
    // read ends with not_found and al_leer answers 431.
    Conexion(tcp::socket s, Servidor::Estado* e) : socket_(std::move(s)), reloj_(e->io), e_(e), entrada_(kMaxCabecera) {}

    // Kept apart from the constructor because shared_from_this needs a shared_ptr that already
    // owns the object. The timer is armed once here and cancelled in cerrar, so its 15 seconds run
    // on through the handler and the write.
    void empezar(std::weak_ptr<Servidor::Estado> estado) {
        estado_ = std::move(estado);
        auto yo = shared_from_this();
        reloj_.expires_after(kEspera);
        reloj_.async_wait([yo](const std::error_code& ec) {
            // A cancelled wait also runs this callback, with an error; just a real expiry closes
            // the connection.
            if (!ec) yo->cerrar();
        });
        asio::async_read_until(socket_, entrada_, "\r\n\r\n", [yo](const std::error_code& ec, std::size_t n) {
            yo->al_leer(ec, n);
        });
    }

private:
    void al_leer(const std::error_code& ec, std::size_t n) {
        if (ec == asio::error::not_found) return contestar(solo_estado(431), false);  // the head is too long
        if (ec) return cerrar();
        // n counts up to and including the blank line. The buffer may hold bytes received after
        // it, and they are left out of the parsed text.
        std::string texto(asio::buffers_begin(entrada_.data()), asio::buffers_begin(entrada_.data()) + n);
        auto cabecera = leer_cabecera(texto);
        if (!cabecera) return contestar(solo_estado(400), false);
        const bool cabeza = cabecera->metodo == "HEAD";
        auto decision = decidir(*cabecera, e_->token);
        if (!decision.peticion) return contestar(solo_estado(decision.estado), cabeza);
        // The handler answers from any thread; the answer is written on the server's own.
        auto yo = shared_from_this();
        e_->manejador(std::move(*decision.peticion),
                      esquemas::una_vez([yo, cabeza, estado = estado_](esquemas::Respuesta r) {
                          auto e = estado.lock();
                          // The handler may answer after the server has gone. The answer is then
                          // dropped, since there is no io context left to post it to.
                          if (!e || e->parado.load()) return;
                          asio::post(e->io, [yo, cabeza, r = std::move(r)] { yo->contestar(r, cabeza); });
                      }));
    }

    void contestar(const esquemas::Respuesta& r, bool cabeza) {
        // asio::buffer does not copy, so the text sits in a member that outlives the asynchronous
        // write.
        salida_ = escribir_respuesta(r, cabeza);
        auto yo = shared_from_this();
        asio::async_write(socket_, asio::buffer(salida_), [yo](const std::error_code&, std::size_t) { yo->cerrar(); });
    }

    // May run more than once, for instance on the timer's expiry and again when the write ends, so
    // socket errors go into ec and are ignored. Closing the socket also makes a pending read or
    // write finish with an error, which releases its `yo`.
    void cerrar() {
        std::error_code ec;
        reloj_.cancel();
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

    tcp::socket socket_;
    asio::steady_timer reloj_;
    Servidor::Estado* e_;
    std::weak_ptr<Servidor::Estado> estado_;
    asio::streambuf entrada_;
    std::string salida_;
};

// Accepts one connection and calls itself again from the callback. A failed accept skips that
// connection and the loop goes on; it ends when the server is stopping, gone or the operation was
// aborted. A strong pointer in the callback would form a cycle, as Estado owns the io context that
// stores the callback.
void aceptar(const std::shared_ptr<Servidor::Estado>& e) {
    std::weak_ptr<Servidor::Estado> debil = e;
    e->aceptor.async_accept([debil](const std::error_code& ec, tcp::socket s) {
        auto e = debil.lock();
        if (!e || e->parado.load() || ec == asio::error::operation_aborted) return;
        if (!ec) std::make_shared<Conexion>(std::move(s), e.get())->empezar(e);
        aceptar(e);
    });
}

}  // namespace

// Splits the request line at its two spaces and then reads one header per line. For "GET /a/b
// HTTP/1.1", a is 3 and b is 8, so the target is the 4 characters from position 4. A missing or
// third space, an empty part or a version outside HTTP/1.x gives nothing.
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
        // A line without a colon, or with nothing before it, spoils the whole head rather than
        // being skipped.
        if (dos == std::string_view::npos || dos == 0) return std::nullopt;
        c.cabeceras.emplace_back(std::string(l.substr(0, dos)), std::string(recortar(l.substr(dos + 1))));
    }
    return c;
}

// The order of the checks decides the status: an announced body gives 400, then a wrong token 404,
// then a wrong method 405. A POST without the right token thus gets 404, and the 405 is seen only
// by callers that know the token.
Decision decidir(const Cabecera& c, std::string_view token) {
    Decision d;
    esquemas::Peticion p;
    p.cabeceras = c.cabeceras;
    // Requests carry no body here: one announced is refused rather than left unread.
    auto largo = p.cabecera("Content-Length");
    if (p.cabecera("Transfer-Encoding") || (largo && recortar(*largo) != "0")) {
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
    // With the token "abc", "/abc/x.mp4" has 10 characters, more than 4, and a slash at position
    // 4, so ruta becomes "/x.mp4". "/abc" has just 4 and ends as 404. The length test comes first
    // because it keeps both index reads in range.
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
    // The handler sees HEAD as GET. al_leer remembers the real method and has escribir_respuesta
    // leave the body out.
    p.metodo = "GET";
    p.ruta = std::string(ruta);
    p.consulta = std::string(consulta);
    d.peticion = std::move(p);
    return d;
}

std::string escribir_respuesta(const esquemas::Respuesta& r, bool solo_cabeceras) {
    std::string s = fmt::format("HTTP/1.1 {} {}\r\n", r.estado, frase(r.estado));
    for (const auto& [k, v] : r.cabeceras) {
        // A value that could end the header block never reaches the socket.
        if (k.find_first_of("\r\n:") != std::string::npos || v.find_first_of("\r\n") != std::string::npos) continue;
        if (k == "Connection" || k == "connection") continue;
        s += fmt::format("{}: {}\r\n", k, v);
    }
    // Taken from the body even when the body is not sent, so a HEAD answer announces the length
    // that GET would deliver.
    if (!r.cabecera("Content-Length")) s += fmt::format("Content-Length: {}\r\n", r.cuerpo.size());
    s += "Connection: close\r\n\r\n";
    if (!solo_cabeceras) s += r.cuerpo;
    return s;
}

nucleo::Resultado<std::unique_ptr<Servidor>> Servidor::abrir(Manejador manejador) {
    if (!nucleo::iniciar_sodium()) return nucleo::fallo("no hay generador aleatorio para el servidor de clips");
    auto e = std::make_shared<Estado>();
    e->token = nucleo::hex_aleatorio(16);
    e->manejador = std::move(manejador);
    std::error_code ec;
    tcp::endpoint punto(asio::ip::make_address_v4("127.0.0.1"), 0);
    // Port 0 lets the system choose a free one. Each step runs only if the one before it
    // succeeded, so ec still holds the first error when it is reported.
    e->aceptor.open(punto.protocol(), ec);
    if (!ec) e->aceptor.bind(punto, ec);
    if (!ec) e->aceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return nucleo::fallo(fmt::format("no se pudo abrir el servidor de clips: {}", ec.message()));
    e->puerto = e->aceptor.local_endpoint(ec).port();
    aceptar(e);
    Estado* crudo = e.get();
    e->hilo = nucleo::Hilo("clips_local", [crudo](std::stop_token parada) {
        // A stop request ends run() through io.stop(). The work guard keeps run() from returning
        // while no operation is pending.
        std::stop_callback al_parar(parada, [crudo] { crudo->io.stop(); });
        auto trabajo = asio::make_work_guard(crudo->io);
        crudo->io.run();
    });
    std::unique_ptr<Servidor> s(new Servidor());
    s->e_ = std::move(e);
    return s;
}

Servidor::~Servidor() {
    if (!e_) return;
    // The flag goes up before the thread is told to stop, so an accept or a handler's answer that
    // lands in between does nothing.
    e_->parado.store(true);
    e_->hilo.parar();
    std::error_code ec;
    e_->aceptor.close(ec);
}

std::uint16_t Servidor::puerto() const { return e_->puerto; }
std::string Servidor::origen() const { return fmt::format("http://127.0.0.1:{}", e_->puerto); }
std::string Servidor::base() const { return origen() + "/" + e_->token; }

}  // namespace app::clips_local
