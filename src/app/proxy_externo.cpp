#include "app/proxy_externo.hpp"

#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <future>
#include <list>
#include <mutex>
#include <stop_token>

#include <fmt/format.h>

#include "app/esquemas.hpp"
#include "replay/clips_local.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/direcciones.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/red.hpp"

namespace app::proxy_externo {

using asio::ip::tcp;

namespace {

constexpr auto kBarrido = std::chrono::milliseconds(250);
constexpr auto kPausaMinima = std::chrono::milliseconds(10);
constexpr auto kPausaMaxima = std::chrono::milliseconds(1000);
constexpr auto kEsperaCierre = std::chrono::seconds(5);
constexpr std::size_t kTrozo = 16 * 1024;
constexpr std::size_t kMaxHost = 253;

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

bool visible(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

// "host:port" or "[v6]:port"; the port is required for CONNECT, 80 otherwise.
bool leer_autoridad(std::string_view a, bool puerto_obligado, Peticion& p) {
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
    if (!puerto.empty() || a.ends_with(':')) {
        if (puerto.empty() || puerto.size() > 5) return false;
        numero = 0;
        for (unsigned char c : puerto) {
            if (!std::isdigit(c)) return false;
            numero = numero * 10 + (c - '0');
        }
        if (numero == 0 || numero > 65535) return false;
    }
    p.host.resize(host.size());
    std::transform(host.begin(), host.end(), p.host.begin(), [](unsigned char c) { return std::tolower(c); });
    p.puerto = static_cast<std::uint16_t>(numero);
    return true;
}

// Headers about the connection to the proxy, or about a connection the proxy replaces: they
// stop here.
bool propia_del_salto(std::string_view nombre) {
    for (const char* n : {"host", "connection", "proxy-connection", "keep-alive", "proxy-authorization", "te", "trailer"})
        if (igual_sin_caso(nombre, n)) return true;
    return false;
}

std::string respuesta(int estado) {
    esquemas::RespuestaEsquema r;
    r.estado = estado;
    return replay::clips_local::escribir_respuesta(r, false);
}

}  // namespace

Lectura leer_peticion(std::string_view texto) {
    Lectura fallida{std::nullopt, 400};
    auto c = replay::clips_local::leer_cabecera(texto);
    if (!c || !es_token(c->metodo) || !visible(c->objetivo)) return fallida;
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

namespace detalle {

class Conexion;

// The way back into the proxy's loop for name lookups done on the blocking pool. Closed (null)
// before the proxy goes away: a lookup that ends later finds no one to tell.
struct Puerta {
    std::mutex m;
    asio::io_context* io = nullptr;
};

}  // namespace detalle

struct Proxy::Estado {
    asio::io_context io;
    tcp::acceptor aceptor{io};
    asio::steady_timer pausa{io};
    asio::steady_timer barrido{io};
    std::uint16_t puerto = 0;
    std::vector<tcp::endpoint> permitidos;
    std::shared_ptr<detalle::Puerta> puerta = std::make_shared<detalle::Puerta>();
    std::list<std::shared_ptr<detalle::Conexion>> conexiones;  // oldest first
    bool aceptando = false;
    bool en_pausa = false;
    bool barriendo = false;
    bool parado = false;
    std::chrono::milliseconds pausa_actual{0};
    std::promise<void> fin;
    nucleo::Hilo hilo;
};

namespace detalle {

using Estado = Proxy::Estado;

void seguir_aceptando(Estado& e);
void barrer(Estado& e);

// Looks a name up with the system's resolver: every address it has, with the port set.
std::vector<tcp::endpoint> resolver(const std::string& host, std::uint16_t puerto) {
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    std::vector<tcp::endpoint> r;
    if (getaddrinfo(host.c_str(), nullptr, &pista, &lista) != 0 || !lista) return r;
    for (auto* a = lista; a; a = a->ai_next) {
        tcp::endpoint punto;
        if (a->ai_family == AF_INET) {
            const auto* s = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            punto = tcp::endpoint(asio::ip::address_v4(ntohl(s->sin_addr.s_addr)), puerto);
        } else if (a->ai_family == AF_INET6) {
            const auto* s = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            asio::ip::address_v6::bytes_type b;
            std::copy(std::begin(s->sin6_addr.s6_addr), std::end(s->sin6_addr.s6_addr), b.begin());
            punto = tcp::endpoint(asio::ip::address_v6(b, s->sin6_scope_id), puerto);
        } else {
            continue;
        }
        if (std::find(r.begin(), r.end(), punto) == r.end()) r.push_back(punto);
    }
    freeaddrinfo(lista);
    return r;
}

bool interna(const asio::ip::address& a) {
    if (a.is_v4()) {
        auto b = a.to_v4().to_bytes();
        return nucleo::direcciones::interna(std::span<const unsigned char>(b.data(), b.size()));
    }
    auto b = a.to_v6().to_bytes();
    return nucleo::direcciones::interna(std::span<const unsigned char>(b.data(), b.size()));
}

class Conexion : public std::enable_shared_from_this<Conexion> {
public:
    enum class Fase { cabecera, resolviendo, conectando, abierta, respuesta };

    Conexion(tcp::socket s, Estado& e) : cliente_(std::move(s)), servidor_(e.io), e_(e), entrada_(kMaxCabecera) {}

    void empezar() {
        ultima_ = nucleo::reloj::monotono();
        e_.conexiones.push_back(shared_from_this());
        lugar_ = std::prev(e_.conexiones.end());
        viva_ = true;
        if (!e_.barriendo) {
            e_.barriendo = true;
            barrer(e_);
        }
        auto yo = shared_from_this();
        asio::async_read_until(cliente_, entrada_, "\r\n\r\n",
                               [yo](const std::error_code& ec, std::size_t n) { yo->al_leer(ec, n); });
    }

    // Closes both sides and leaves the proxy's list; idempotent. Cut off (idle, pushed out, a
    // side failed, the proxy going away), the page's side is reset so it never takes a cut
    // answer for a whole one.
    void cerrar(bool cortar = false) {
        if (!viva_) return;
        viva_ = false;
        std::error_code ec;
        if (cortar) cliente_.set_option(asio::socket_base::linger(true, 0), ec);
        else cliente_.shutdown(tcp::socket::shutdown_both, ec);
        cliente_.close(ec);
        servidor_.close(ec);
        auto yo = shared_from_this();
        e_.conexiones.erase(lugar_);
        seguir_aceptando(e_);
    }

    Fase fase() const { return fase_; }
    bool inactiva(nucleo::reloj::Mono::time_point ahora) const {
        return ahora - ultima_ >= (fase_ == Fase::abierta ? kInactividad : kInactividadInicio);
    }

    void al_resolver(std::vector<tcp::endpoint> puntos) {
        if (!viva_ || fase_ != Fase::resolviendo) return;
        ultima_ = nucleo::reloj::monotono();
        if (puntos.empty()) return contestar(502);
        // Any address of the name refused refuses the name: a name that also answers with a
        // public address would otherwise reach the internal one on a later lookup.
        for (const auto& p : puntos) {
            if (!interna(p.address())) continue;
            // A test's fake is reached only by its own address as written, never through a name.
            if (std::find(e_.permitidos.begin(), e_.permitidos.end(), p) != e_.permitidos.end() &&
                peticion_.host == p.address().to_string())
                continue;
            nucleo::diag("proxy_externo", "rechazada una petición hacia una dirección interna");
            return contestar(403);
        }
        puntos_ = std::move(puntos);
        fase_ = Fase::conectando;
        conectar(0);
    }

private:
    void al_leer(const std::error_code& ec, std::size_t n) {
        if (!viva_) return;
        ultima_ = nucleo::reloj::monotono();
        if (ec == asio::error::not_found) return contestar(431);
        if (ec) return cerrar();
        std::string texto(asio::buffers_begin(entrada_.data()), asio::buffers_begin(entrada_.data()) + n);
        entrada_.consume(n);
        auto lectura = leer_peticion(texto);
        if (!lectura.peticion) return contestar(lectura.estado);
        peticion_ = std::move(*lectura.peticion);
        fase_ = Fase::resolviendo;
        std::weak_ptr<Conexion> debil = shared_from_this();
        nucleo::lanzar_bloqueante("proxy_externo", [puerta = e_.puerta, debil, host = peticion_.host,
                                                    puerto = peticion_.puerto] {
            auto puntos = resolver(host, puerto);
            std::lock_guard g(puerta->m);
            if (!puerta->io) return;
            asio::post(*puerta->io, [debil, puntos = std::move(puntos)]() mutable {
                if (auto c = debil.lock()) c->al_resolver(std::move(puntos));
            });
        });
    }

    // Each address in turn, exactly as checked: no second lookup between the check and here.
    void conectar(std::size_t i) {
        if (i >= puntos_.size()) return contestar(502);
        std::error_code ec;
        servidor_.close(ec);
        if (ec = plataforma::red::abrir(servidor_, puntos_[i].protocol()); ec) return conectar(i + 1);
        auto yo = shared_from_this();
        servidor_.async_connect(puntos_[i], [yo, i](const std::error_code& ec) {
            if (!yo->viva_) return;
            if (ec) return yo->conectar(i + 1);
            yo->conectado();
        });
    }

    void conectado() {
        fase_ = Fase::abierta;
        ultima_ = nucleo::reloj::monotono();
        // What the page sent after its head (a body, or a tunnel's first bytes) goes first.
        std::string resto(asio::buffers_begin(entrada_.data()), asio::buffers_end(entrada_.data()));
        entrada_.consume(entrada_.size());
        subida_.pendiente = peticion_.tunel ? std::move(resto) : peticion_.cabeza + resto;
        if (peticion_.tunel) bajada_.pendiente = "HTTP/1.1 200 Connection established\r\n\r\n";
        bombear(subida_, cliente_, servidor_);
        bombear(bajada_, servidor_, cliente_);
    }

    struct Sentido {
        std::string pendiente;  // written before anything read
        std::array<char, kTrozo> trozo{};
    };

    void bombear(Sentido& s, tcp::socket& desde, tcp::socket& hacia) {
        if (!viva_) return;
        auto yo = shared_from_this();
        if (!s.pendiente.empty()) {
            asio::async_write(hacia, asio::buffer(s.pendiente), [yo, &s, &desde, &hacia](const std::error_code& ec, std::size_t) {
                if (!yo->viva_) return;
                if (ec) return yo->cerrar(true);
                yo->ultima_ = nucleo::reloj::monotono();
                s.pendiente.clear();
                yo->bombear(s, desde, hacia);
            });
            return;
        }
        desde.async_read_some(asio::buffer(s.trozo), [yo, &s, &desde, &hacia](const std::error_code& ec, std::size_t n) {
            if (!yo->viva_) return;
            if (ec == asio::error::eof) {
                // The server's end is the exchange's end, everything it sent already passed on.
                // The page's end may come before the answer: the server hears it and answers on.
                if (&s == &yo->bajada_) return yo->cerrar();
                std::error_code e2;
                hacia.shutdown(tcp::socket::shutdown_send, e2);
                return;
            }
            if (ec) return yo->cerrar(true);
            yo->ultima_ = nucleo::reloj::monotono();
            asio::async_write(hacia, asio::buffer(s.trozo.data(), n), [yo, &s, &desde, &hacia](const std::error_code& ec, std::size_t) {
                if (!yo->viva_) return;
                if (ec) return yo->cerrar(true);
                yo->ultima_ = nucleo::reloj::monotono();
                yo->bombear(s, desde, hacia);
            });
        });
    }

    // The proxy's own answer, without details, and the end of the connection.
    void contestar(int estado) {
        fase_ = Fase::respuesta;
        subida_.pendiente = respuesta(estado);
        auto yo = shared_from_this();
        asio::async_write(cliente_, asio::buffer(subida_.pendiente), [yo](const std::error_code&, std::size_t) {
            yo->cerrar();
        });
    }

    tcp::socket cliente_;
    tcp::socket servidor_;
    Estado& e_;
    asio::streambuf entrada_;
    std::list<std::shared_ptr<Conexion>>::iterator lugar_;
    bool viva_ = false;
    Fase fase_ = Fase::cabecera;
    nucleo::reloj::Mono::time_point ultima_{};
    Peticion peticion_;
    std::vector<tcp::endpoint> puntos_;
    Sentido subida_;  // page to server
    Sentido bajada_;  // server to page
};

// A pile of connections that never send a head cannot lock the pages out: the oldest of them
// makes room.
void hacer_sitio(Estado& e) {
    for (const auto& c : e.conexiones) {
        if (c->fase() != Conexion::Fase::cabecera) continue;
        std::shared_ptr<Conexion> vieja = c;
        vieja->cerrar(true);
        return;
    }
}

void seguir_aceptando(Estado& e) {
    if (e.parado || e.aceptando || e.en_pausa) return;
    if (e.conexiones.size() >= kMaxConexiones) {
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
        if (ec == asio::error::would_block) return seguir_aceptando(e);
        if (ec) {
            // Out of descriptors or memory: the connection stays queued; retrying at once would spin.
            e.pausa_actual = std::clamp(e.pausa_actual * 2, std::chrono::milliseconds(kPausaMinima),
                                        std::chrono::milliseconds(kPausaMaxima));
            if (e.pausa_actual == kPausaMinima) nucleo::diag("proxy_externo", "no se pudo aceptar: {}", ec.message());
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

void cerrar_todo(Estado& e) {
    e.parado = true;
    std::error_code ec;
    e.aceptor.close(ec);
    e.pausa.cancel();
    e.barrido.cancel();
    while (!e.conexiones.empty()) e.conexiones.front()->cerrar(true);
}

}  // namespace detalle

nucleo::Resultado<std::unique_ptr<Proxy>> Proxy::abrir(Opciones opciones) {
    auto e = std::make_unique<Estado>();
    for (const auto& [direccion, puerto] : opciones.permitidos_de_prueba) {
        std::error_code ec;
        auto a = asio::ip::make_address(direccion, ec);
        if (ec) return nucleo::fallo(fmt::format("dirección de prueba no válida: {}", direccion));
        e->permitidos.emplace_back(a, puerto);
    }
    if (auto ec = plataforma::red::escuchar_local(e->aceptor); ec)
        return nucleo::fallo(fmt::format("no se pudo abrir el proxy de las páginas externas: {}", ec.message()));
    std::error_code ec;
    e->puerto = e->aceptor.local_endpoint(ec).port();
    e->puerta->io = &e->io;
    detalle::seguir_aceptando(*e);
    Estado* crudo = e.get();
    e->hilo = nucleo::Hilo("proxy_externo", [crudo](std::stop_token parada) {
        std::stop_callback al_parar(parada, [crudo] { crudo->io.stop(); });
        crudo->io.run();
        crudo->fin.set_value();
    });
    std::unique_ptr<Proxy> p(new Proxy());
    p->e_ = std::move(e);
    return p;
}

Proxy::~Proxy() {
    if (!e_) return;
    {
        std::lock_guard g(e_->puerta->m);
        e_->puerta->io = nullptr;
    }
    Estado* e = e_.get();
    auto fin = e->fin.get_future();
    asio::post(e->io, [e] { detalle::cerrar_todo(*e); });
    if (e->hilo.en_marcha() && fin.wait_for(kEsperaCierre) != std::future_status::ready)
        nucleo::diag("proxy_externo", "el proxy de las páginas externas tardó en cerrar");
    e->hilo.parar();
}

std::uint16_t Proxy::puerto() const { return e_->puerto; }
std::string Proxy::direccion() const { return fmt::format("http://127.0.0.1:{}", e_->puerto); }

}  // namespace app::proxy_externo
