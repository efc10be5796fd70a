#include "movil/servidor.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "movil/mando.hpp"
#include "movil/sello.hpp"
#include "movil/telefono.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/programa_hijo.hpp"
#include "tvvyr/web/enchufe.hpp"
#include "tvvyr/web/red_local.hpp"

namespace movil {
namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

// Set on a connection's thread when an answer could not be written (the peer stopped reading for
// the whole send timeout): the connection then ends, so a peer that sends without reading cannot
// hold its thread past one timeout, nor the application's exit.
thread_local bool escritura_fallida = false;

void enviar_todo(int fd, std::string_view datos) { tvvyr::web::enviar_todo(fd, datos, escritura_fallida); }

void responder(int fd, std::string_view estado, std::string_view tipo, std::string_view extra, std::string_view cuerpo) {
    // One write for head and body: one packet for the phone's small answers, one wake-up for it.
    std::string todo = cabeza_respuesta(estado, tipo, cuerpo.size(), extra);
    todo.append(cuerpo);
    enviar_todo(fd, todo);
}

void responder_json(int fd, std::string_view estado, std::string_view json) {
    responder(fd, estado, "application/json", {}, json);
}

void responder_sellado(int fd, std::string_view estado, const Autorizado& a, std::string cuerpo) {
    flujo(a.llave, 'r', a.nonce, cuerpo);
    std::string extra = "X-Vornelle-R: " + marca_respuesta(a.llave, a.nonce, estado, cuerpo) + "\r\n";
    responder(fd, estado, "application/octet-stream", extra, cuerpo);
}

using Plaza = std::list<Estado::Conexion>::iterator;

// A connection's slot, given back when its thread ends; the socket is closed only once the slot
// is gone from the table, so the listener never shuts down a number the system gave to another.
struct Ocupada {
    Estado& e;
    Plaza plaza;
    ~Ocupada() {
        const int fd = plaza->fd;
        {
            // Told under the lock: the stop that waits for the last connection may end the state
            // as soon as it sees the count at zero.
            std::lock_guard g(e.cerrojo_conexiones);
            e.conexiones.erase(plaza);
            e.conexiones_total.fetch_sub(1);
            e.sin_conexiones.notify_all();
        }
        ::close(fd);
    }
};

// A slot for a new connection from `ip`, among those of connections not yet proven. When they are
// all taken, the address holding the most gives up its oldest, as long as it holds more than
// `ip`: many connections from a few neighbours cannot keep a phone from getting one in to prove
// itself.
std::optional<Plaza> admitir(Estado& e, const std::string& ip, int fd) {
    std::lock_guard g(e.cerrojo_conexiones);
    if (e.conexiones.size() >= kConexionesVivas) return std::nullopt;
    tvvyr::web::PorDireccion sin_probar;
    for (const auto& c : e.conexiones)
        if (!c.echada && !c.probada) sin_probar.sumar(c.ip);
    const std::size_t propias = sin_probar.de(ip);
    if (propias >= kConexionesPorDireccion) return std::nullopt;
    if (sin_probar.total() >= kConexionesEnTotal) {
        const std::size_t mayor = sin_probar.mayor();
        if (mayor <= propias) return std::nullopt;
        for (auto& c : e.conexiones) {
            if (c.echada || c.probada || sin_probar.de(c.ip) != mayor) continue;
            c.echada = true;
            // Wakes its thread from a read or a blocked write at once; the socket stays open until
            // that thread gives the slot back.
            ::shutdown(c.fd, SHUT_RDWR);
            break;
        }
    }
    e.conexiones.push_back(Estado::Conexion{ip, fd, nucleo::reloj::monotono(), false, false});
    e.conexiones_total.fetch_add(1);
    return std::prev(e.conexiones.end());
}

// A connection that carried a paired phone's credential moves to the proven slots, which only
// paired phones can take and which live as long as the phone keeps them busy.
void probar(Estado& e, Plaza plaza) {
    std::lock_guard g(e.cerrojo_conexiones);
    if (plaza->probada || plaza->echada) return;
    tvvyr::web::PorDireccion probadas;
    for (const auto& c : e.conexiones)
        if (c.probada && !c.echada) probadas.sumar(c.ip);
    if (probadas.total() < kProbadasEnTotal && probadas.de(plaza->ip) < kProbadasPorDireccion) plaza->probada = true;
}

// False once the connection was put out, or once an unproven one has lived its whole life: an idle
// deadline alone would let a peer that asks something every few seconds keep its slot for ever.
bool sigue(Estado& e, Plaza plaza) {
    std::lock_guard g(e.cerrojo_conexiones);
    if (plaza->echada) return false;
    return plaza->probada || nucleo::reloj::monotono() - plaza->abierta < kVidaSinProbar;
}

// An address blocked for guessing keeps its paired phones: their proven requests are served, and
// only what does not prove itself gets the block's answer (without counting or waiting more).
std::optional<Autorizado> autorizar(Estado& e, int fd, std::string_view ip, Plaza plaza, const Peticion& p,
                                    std::string_view metodo, std::string_view objetivo) {
    const bool cerrada = bloqueado(e.vinculo, ip);
    auto firma = comprobar_firma(e.vinculo, p.cabeza, metodo, objetivo, p.cuerpo);
    if (auto* rechazo = std::get_if<Rechazo>(&firma)) {
        auto r = cerrada ? respuesta_demasiados() : respuesta_no_autorizado(e.vinculo, ip, *rechazo);
        responder_json(fd, r.estado, r.cuerpo);
        return std::nullopt;
    }
    probar(e, plaza);
    return std::get<Autorizado>(std::move(firma));
}

// The routes that need a credential.
void ruta_firmada(Estado& e, int fd, std::string_view ip, Plaza plaza, const Peticion& p, std::string_view metodo,
                  std::string_view objetivo, std::string_view camino) {
    const auto autorizado = autorizar(e, fd, ip, plaza, p, metodo, objetivo);
    if (!autorizado) return;
    const auto& a = *autorizado;
    {
        std::lock_guard g(e.cerrojo_vistos);
        e.vistos[a.id] = nucleo::reloj::ahora();
    }
    if (camino == "/api/mando") {
        anotar_bateria(e, a.id, leer_baterias(objetivo));
        return responder_json(fd, "200 OK", fmt::format(R"({{"ms":{},"mando":{},"vigem":{}}})", ahora_ms(), mando::activo(e), mando::hay_bus()));
    }
    if (camino == "/api/previa") {
        e.ultima_previa = static_cast<std::int64_t>(ahora_ms());
        auto imagen = e.fuentes->leer_previa("");
        if (!imagen) return responder_sellado(fd, "204 No Content", a, "");
        return responder_sellado(fd, "200 OK", a, std::move(*imagen));
    }
    if (camino == "/api/juegos") return responder_sellado(fd, "200 OK", a, e.fuentes->lista_juegos());
    if (camino == "/api/chat") return responder_sellado(fd, "200 OK", a, lista_chat(e.fuentes->mensajes_chat()));
    if (camino == "/api/orden") {
        std::string cuerpo = p.cuerpo;
        flujo(a.llave, 'q', a.nonce, cuerpo);
        auto r = ejecutar_orden(e, leer_orden(cuerpo), a.app);
        if (r) return responder_sellado(fd, "200 OK", a, "{}");
        Json error = Json::object();
        error["error"] = razon_para_el_movil(r.error());
        return responder_sellado(fd, "400 Bad Request", a, nucleo::json::escribir(error));
    }
    responder_sellado(fd, "200 OK", a, nucleo::json::escribir(estado_del_pc(e, a.app)));  // /api/estado
}

// The phone page; asked with a credential (the companion app) it carries the page mark, so the app
// knows it came from this PC before it runs it.
void ruta_pagina(Estado& e, int fd, std::string_view ip, Plaza plaza, const Peticion& p, std::string_view objetivo) {
    std::string pagina = pagina_telefono(e.opciones.tienda);
    std::string extra = fmt::format("Content-Security-Policy: {}\r\n", kPoliticaTelefono);
    if (tvvyr::web::cabecera(p.cabeza, "x-vornelle")) {
        const auto autorizado = autorizar(e, fd, ip, plaza, p, "GET", objetivo);
        if (!autorizado) return;
        const auto& a = *autorizado;
        extra += "X-Vornelle-Pagina: " + marca_pagina(a.llave, a.nonce, pagina) + "\r\n";
    }
    responder(fd, "200 OK", "text/html; charset=utf-8", extra, pagina);
}

void atender(Estado& e, int fd, const std::string& ip, Plaza plaza, const std::shared_ptr<std::atomic<bool>>& parar) {
    tvvyr::web::preparar_conexion(fd, false);

    escritura_fallida = false;
    // What the peer sent past the request being answered: the next requests of a pipeline, taken
    // in order.
    std::string datos;
    while (!escritura_fallida) {
        auto limite = Reloj::now() + e.opciones.limite_peticion;
        Peticion p;
        while (true) {
            if (parar->load() || !sigue(e, plaza)) return;
            if (!datos.empty()) {
                auto leida = leer_peticion(datos);
                if (auto* corte = std::get_if<Corte>(&leida)) {
                    if (*corte != Corte::falta) return;
                } else {
                    p = std::move(std::get<Peticion>(leida));
                    datos.erase(0, p.cabeza.size() + 2 + p.cuerpo.size());
                    break;
                }
            }
            // The whole request is bounded by its reader, which refuses one past its limits.
            if (tvvyr::web::leer_trozo(fd, datos, limite, std::numeric_limits<std::size_t>::max()) == tvvyr::web::Leido::fin)
                return;
        }
        if (parar->load()) return;

        std::string_view linea = std::string_view(p.cabeza).substr(0, p.cabeza.find("\r\n"));
        auto palabra = [&](std::string_view& s) {
            while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
            auto fin = s.find_first_of(" \t");
            std::string_view w = s.substr(0, fin);
            s.remove_prefix(w.size());
            return w;
        };
        std::string_view resto = linea;
        std::string metodo(palabra(resto));
        std::string objetivo(palabra(resto));
        if (objetivo.empty()) objetivo = "/";
        std::string camino = objetivo.substr(0, objetivo.find('?'));

        if (!tvvyr::web::host_sin_puerto(tvvyr::web::cabecera(p.cabeza, "host"))) {
            responder(fd, "400 Bad Request", "text/plain", {}, "");
            continue;
        }
        bool get = metodo == "GET", post = metodo == "POST";
        if (get && camino == "/api/hora") {
            responder_json(fd, "200 OK", fmt::format(R"({{"ms":{}}})", ahora_ms()));
        } else if (post && camino == "/api/vincular") {
            auto r = vincular(e.vinculo, ip, p.cuerpo);
            responder_json(fd, r.estado, r.cuerpo);
        } else if ((get && (camino == "/api/estado" || camino == "/api/previa" || camino == "/api/juegos" ||
                            camino == "/api/chat" || camino == "/api/mando")) ||
                   (post && camino == "/api/orden")) {
            ruta_firmada(e, fd, ip, plaza, p, metodo, objetivo, camino);
        } else if (get && camino == "/") {
            ruta_pagina(e, fd, ip, plaza, p, objetivo);
        } else {
            // The companion app's package is not part of this build: "/Remotevyr.apk" is not found.
            responder(fd, "404 Not Found", "text/plain", {}, "");
        }
    }
}

// The listener and its connections run in the context of whoever started the server (its data
// folder and clock), as the application's own threads do.
void escuchar(Estado& e, int oyente, std::shared_ptr<std::atomic<bool>> parar, std::shared_ptr<nucleo::Contexto> contexto) {
    nucleo::Ambito ambito(contexto);
    plataforma::nombrar_hilo("remotevyr-web");
    while (!parar->load()) {
        vigilar_previa(e);
        pollfd pf{oyente, POLLIN, 0};
        int r = ::poll(&pf, 1, 300);
        if (r <= 0) continue;
        sockaddr_in par{};
        socklen_t largo = sizeof par;
        int fd = ::accept4(oyente, reinterpret_cast<sockaddr*>(&par), &largo, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                pollfd nada{-1, 0, 0};
                ::poll(&nada, 0, 300);
            }
            continue;
        }
        if (!tvvyr::web::es_red_local(reinterpret_cast<const sockaddr*>(&par))) {
            ::close(fd);
            continue;
        }
        std::string ip = tvvyr::web::texto_direccion(par);
        auto plaza = admitir(e, ip, fd);
        if (!plaza) {
            ::close(fd);
            continue;
        }
        try {
            std::thread([&e, fd, ip, plaza = *plaza, parar, contexto] {
                nucleo::Ambito ambito(contexto);
                plataforma::nombrar_hilo("remotevyr");
                Ocupada ocupada{e, plaza};
                atender(e, fd, ip, plaza, parar);
            }).detach();
        } catch (const std::system_error&) {
            Ocupada deshacer{e, *plaza};
        }
    }
    ::close(oyente);
}

}  // namespace

std::string cabeza_respuesta(std::string_view estado, std::string_view tipo, std::size_t largo, std::string_view extra) {
    return fmt::format(
        "HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n"
        "X-Content-Type-Options: nosniff\r\n{}Connection: keep-alive\r\nKeep-Alive: timeout=4\r\n\r\n",
        estado, tipo, largo, extra);
}

nucleo::Resultado<void> arrancar_web(Estado& e) {
    std::lock_guard g(e.cerrojo_servidor);
    if (e.servidor) return nucleo::hecho();
    e.vinculo.arranque = ahora_ms();
    auto escucha = tvvyr::web::escuchar_en(e.opciones.primer_puerto, e.opciones.puertos, 16);
    if (!escucha) {
        return nucleo::fallo(idioma::traducir("No hay ningún puerto libre para el móvil (del 8770 al 8774)."));
    }
    const int oyente = escucha->fd;
    const std::uint16_t elegido = escucha->puerto;
    auto parar = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread hilo([&e, oyente, parar, c = nucleo::contexto_compartido()] { escuchar(e, oyente, parar, c); });
        e.servidor = Servidor{parar, std::move(hilo), elegido};
    } catch (const std::system_error& error) {
        ::close(oyente);
        return nucleo::fallo(error.what());
    }
    // The pad channel failing to open leaves the remote usable; the page shows it as off.
    if (leer_ajustes(e.vinculo.ajustes).mando) {
        if (auto r = mando::arrancar(e, elegido); !r) nucleo::diag("remotevyr", "{}", r.mensaje());
    }
    return nucleo::hecho();
}

void parar_servidor(Estado& e) {
    mando::parar(e);
    std::optional<Servidor> s;
    {
        std::lock_guard g(e.cerrojo_servidor);
        s.swap(e.servidor);
    }
    if (s) {
        s->parar->store(true);
        if (s->hilo.joinable()) s->hilo.join();
    }
    descartar_codigo(e.vinculo);
    soltar_previa(e);
    // Each connection notices the stop within one read slice; only a peer that stopped reading an
    // answer holds one longer, up to its send timeout.
    std::unique_lock g(e.cerrojo_conexiones);
    e.sin_conexiones.wait_for(g, 12s, [&] { return e.conexiones_total.load() == 0; });
}

std::optional<std::uint16_t> puerto(Estado& e) {
    std::lock_guard g(e.cerrojo_servidor);
    if (!e.servidor) return std::nullopt;
    return e.servidor->puerto;
}

Estado::~Estado() { parar_servidor(*this); }

}  // namespace movil
