// Portable: built on the platform's own sockets (red.hpp) and the core's threads and clock.
#include "plataforma/servidor_local.hpp"

#include <asio/buffer.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <future>
#include <stop_token>

#include <fmt/format.h>

#include "nucleo/aleatorio.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/red.hpp"

namespace plataforma::servidor_local {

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

}  // namespace

// Everything here runs on the server's thread, except the door.
struct Estado {
    std::string nombre;
    Limites limites;
    Servidor::Fabrica fabrica;
    asio::io_context io;
    tcp::acceptor aceptor{io};
    asio::steady_timer pausa{io};
    asio::steady_timer barrido{io};
    std::uint16_t puerto = 0;
    std::shared_ptr<Puerta> puerta = std::make_shared<Puerta>();
    // Every open connection, oldest first; the only owner of a connection between its
    // operations, so closing one here ends it.
    std::list<std::shared_ptr<Conexion>> conexiones;
    bool aceptando = false;  // an accept is pending
    bool en_pausa = false;   // waiting after a failed accept
    bool barriendo = false;  // the idle sweep is scheduled
    bool parado = false;
    std::chrono::milliseconds pausa_actual{0};
    std::promise<void> fin;  // set when the loop has returned
    nucleo::Hilo hilo;

    // Makes room for one more connection by closing the oldest one still sending its head: a
    // pile of connections that never ask for anything cannot lock out real requests.
    void hacer_sitio() {
        for (const auto& c : conexiones) {
            if (!c->leyendo_cabecera()) continue;
            std::shared_ptr<Conexion> vieja = c;  // closing takes it out of the list
            vieja->cerrar(true);
            return;
        }
    }

    void seguir_aceptando() {
        if (parado || aceptando || en_pausa) return;
        if (conexiones.size() >= limites.max_conexiones) {
            // Closing a connection calls back here with a place free. With every place busy with
            // a real request, the next connection waits in the queue until one of them ends.
            hacer_sitio();
            return;
        }
        aceptando = true;
        aceptor.async_wait(tcp::acceptor::wait_read, [this](const std::error_code& espera) {
            aceptando = false;
            if (parado || espera == asio::error::operation_aborted) return;
            std::error_code ec = espera;
            tcp::socket s(io);
            if (!ec) ec = red::aceptar(aceptor, s);
            if (ec == asio::error::would_block) return seguir_aceptando();  // the peer gave up first
            if (ec) {
                pausa_actual = std::clamp(pausa_actual * 2, std::chrono::milliseconds(kPausaMinima),
                                          std::chrono::milliseconds(kPausaMaxima));
                if (pausa_actual == kPausaMinima) nucleo::diag(nombre, "no se pudo aceptar: {}", ec.message());
                en_pausa = true;
                pausa.expires_after(pausa_actual);
                pausa.async_wait([this](const std::error_code& ec) {
                    en_pausa = false;
                    if (!ec) seguir_aceptando();
                });
                return;
            }
            pausa_actual = std::chrono::milliseconds(0);
            if (auto c = fabrica(*servidor, std::move(s))) c->empezar();
            seguir_aceptando();
        });
    }

    void barrer() {
        barrido.expires_after(kBarrido);
        barrido.async_wait([this](const std::error_code& ec) {
            if (ec || parado) {
                barriendo = false;
                return;
            }
            const auto ahora = nucleo::reloj::monotono();
            std::vector<std::shared_ptr<Conexion>> inactivas;
            for (const auto& c : conexiones)
                if (c->inactiva(ahora)) inactivas.push_back(c);
            for (const auto& c : inactivas) c->cerrar(true);
            if (conexiones.empty()) {
                barriendo = false;
                return;
            }
            barrer();
        });
    }

    // Ends everything on the server's thread: no more accepts, every connection closed, the
    // timers cancelled. The loop then runs out of work and returns.
    void cerrar_todo() {
        parado = true;
        std::error_code ec;
        aceptor.close(ec);
        pausa.cancel();
        barrido.cancel();
        while (!conexiones.empty()) conexiones.front()->cerrar(true);
    }

    Servidor* servidor = nullptr;
};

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

std::string respuesta_vacia(int estado) {
    return fmt::format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", estado, frase(estado));
}

std::string token_nuevo() {
    if (!nucleo::iniciar_sodium()) return {};
    return nucleo::hex_aleatorio(16);
}

std::optional<std::string_view> tras_el_token(std::string_view ruta, std::string_view token) {
    if (token.empty() || ruta.size() <= token.size() + 1 || ruta[0] != '/' || ruta[token.size() + 1] != '/')
        return std::nullopt;
    if (!nucleo::iguales_en_tiempo_constante(ruta.substr(1, token.size()), token)) return std::nullopt;
    return ruta.substr(token.size() + 1);
}

// ---- a connection ------------------------------------------------------------------------------

Conexion::Conexion(Servidor& servidor, tcp::socket socket)
    : servidor_(servidor), socket_(std::move(socket)), entrada_(servidor.limites().max_cabecera) {}

std::chrono::seconds Conexion::inactividad() const { return servidor_.limites().inactividad; }

// Takes its place among the server's connections and reads the request head, which has the idle
// limit from now to arrive.
void Conexion::empezar() {
    auto& e = *servidor_.e_;
    actividad();
    e.conexiones.push_back(shared_from_this());
    lugar_ = std::prev(e.conexiones.end());
    abierta_ = true;
    if (!e.barriendo) {
        e.barriendo = true;
        e.barrer();
    }
    auto yo = shared_from_this();
    asio::async_read_until(socket_, entrada_, "\r\n\r\n",
                           [yo](const std::error_code& ec, std::size_t n) { yo->al_leer(ec, n); });
}

void Conexion::al_leer(const std::error_code& ec, std::size_t n) {
    if (!abierta_) return;
    leyendo_cabecera_ = false;
    actividad();
    if (ec == asio::error::not_found) return contestar_y_cerrar(respuesta_vacia(431));  // the head is too long
    if (ec) return cerrar();
    std::string texto(asio::buffers_begin(entrada_.data()), asio::buffers_begin(entrada_.data()) + n);
    entrada_.consume(n);
    al_recibir(std::move(texto));
}

void Conexion::contestar_y_cerrar(std::string texto) {
    if (!abierta_) return;
    salida_ = std::move(texto);
    auto yo = shared_from_this();
    asio::async_write(socket_, asio::buffer(salida_), [yo](const std::error_code&, std::size_t) { yo->cerrar(); });
}

void Conexion::cerrar(bool cortar) {
    if (!abierta_) return;
    abierta_ = false;
    std::error_code ec;
    if (cortar) socket_.set_option(asio::socket_base::linger(true, 0), ec);
    else socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    al_cerrar();
    auto yo = shared_from_this();  // the list may hold the last reference
    auto& e = *servidor_.e_;
    e.conexiones.erase(lugar_);
    // A place came free: accepting may have been held back by the cap.
    e.seguir_aceptando();
}

// ---- the server ---------------------------------------------------------------------------------

nucleo::Resultado<std::unique_ptr<Servidor>> Servidor::abrir(std::string nombre, Limites limites, Fabrica fabrica) {
    auto e = std::make_unique<Estado>();
    e->nombre = std::move(nombre);
    e->limites = limites;
    e->fabrica = std::move(fabrica);
    if (auto ec = red::escuchar_local(e->aceptor); ec) return nucleo::fallo(ec.message());
    std::error_code ec;
    e->puerto = e->aceptor.local_endpoint(ec).port();
    e->puerta->io_ = &e->io;
    std::unique_ptr<Servidor> s(new Servidor());
    e->servidor = s.get();
    s->e_ = std::move(e);
    Estado* crudo = s->e_.get();
    crudo->seguir_aceptando();
    crudo->hilo = nucleo::Hilo(crudo->nombre, [crudo](std::stop_token parada) {
        // A stop request only comes when the orderly end took too long.
        std::stop_callback al_parar(parada, [crudo] { crudo->io.stop(); });
        crudo->io.run();
        crudo->fin.set_value();
    });
    return s;
}

Servidor::~Servidor() {
    if (!e_) return;
    {
        std::lock_guard g(e_->puerta->m_);
        e_->puerta->io_ = nullptr;
    }
    Estado* e = e_.get();
    auto fin = e->fin.get_future();
    asio::post(e->io, [e] { e->cerrar_todo(); });
    // The loop has no work guard: once everything is closed it returns by itself.
    if (e->hilo.en_marcha() && fin.wait_for(kEsperaCierre) != std::future_status::ready)
        nucleo::diag(e->nombre, "el servidor tardó en cerrar");
    e->hilo.parar();
}

std::uint16_t Servidor::puerto() const { return e_->puerto; }
std::string Servidor::origen() const { return fmt::format("http://127.0.0.1:{}", e_->puerto); }
const Limites& Servidor::limites() const { return e_->limites; }
const std::string& Servidor::nombre() const { return e_->nombre; }
asio::io_context& Servidor::io() { return e_->io; }
std::shared_ptr<Puerta> Servidor::puerta() const { return e_->puerta; }

}  // namespace plataforma::servidor_local
