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
#include <fmt/format.h>

#include "idioma/idioma.hpp"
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

void enviar_todo(int fd, std::string_view datos) {
    while (!datos.empty() && !escritura_fallida) {
        ssize_t n = ::send(fd, datos.data(), datos.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            escritura_fallida = true;
            return;
        }
        datos.remove_prefix(static_cast<std::size_t>(n));
    }
}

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

std::string texto_direccion(const sockaddr_in& a) {
    char t[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, t, sizeof t);
    return t;
}

struct Contador {
    Estado& e;
    std::string ip;
    ~Contador() {
        // Told under the lock: the stop that waits for the last connection may end the state as
        // soon as it sees the count at zero.
        std::lock_guard g(e.cerrojo_conexiones);
        if (auto it = e.conexiones.find(ip); it != e.conexiones.end() && --it->second == 0) e.conexiones.erase(it);
        e.conexiones_total.fetch_sub(1);
        e.sin_conexiones.notify_all();
    }
};

// The routes that need a credential.
void ruta_firmada(Estado& e, int fd, std::string_view ip, const Peticion& p, std::string_view metodo,
                  std::string_view objetivo, std::string_view camino) {
    if (bloqueado(e.vinculo, ip)) {
        auto r = respuesta_demasiados();
        return responder_json(fd, r.estado, r.cuerpo);
    }
    auto firma = comprobar_firma(e.vinculo, p.cabeza, metodo, objetivo, p.cuerpo);
    if (auto* rechazo = std::get_if<Rechazo>(&firma)) {
        auto r = respuesta_no_autorizado(e.vinculo, ip, *rechazo);
        return responder_json(fd, r.estado, r.cuerpo);
    }
    const auto& a = std::get<Autorizado>(firma);
    {
        std::lock_guard g(e.cerrojo_vistos);
        e.vistos[a.id] = nucleo::reloj::ahora();
    }
    if (camino == "/api/mando") {
        anotar_bateria(e, a.id, leer_baterias(objetivo));
        return responder_json(fd, "200 OK", fmt::format(R"({{"ms":{},"mando":false,"vigem":false}})", ahora_ms()));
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
        error["error"] = r.mensaje();
        return responder_sellado(fd, "400 Bad Request", a, nucleo::json::escribir(error));
    }
    responder_sellado(fd, "200 OK", a, nucleo::json::escribir(estado_del_pc(e, a.app)));  // /api/estado
}

// The phone page; asked with a credential (the companion app) it carries the page mark, so the app
// knows it came from this PC before it runs it.
void ruta_pagina(Estado& e, int fd, std::string_view ip, const Peticion& p, std::string_view objetivo) {
    std::string pagina = pagina_telefono(e.opciones.tienda);
    std::string extra = fmt::format("Content-Security-Policy: {}\r\n", kPoliticaTelefono);
    if (tvvyr::web::cabecera(p.cabeza, "x-vornelle")) {
        if (bloqueado(e.vinculo, ip)) {
            auto r = respuesta_demasiados();
            return responder_json(fd, r.estado, r.cuerpo);
        }
        auto firma = comprobar_firma(e.vinculo, p.cabeza, "GET", objetivo, p.cuerpo);
        if (auto* rechazo = std::get_if<Rechazo>(&firma)) {
            auto r = respuesta_no_autorizado(e.vinculo, ip, *rechazo);
            return responder_json(fd, r.estado, r.cuerpo);
        }
        const auto& a = std::get<Autorizado>(firma);
        extra += "X-Vornelle-Pagina: " + marca_pagina(a.llave, a.nonce, pagina) + "\r\n";
    }
    responder(fd, "200 OK", "text/html; charset=utf-8", extra, pagina);
}

void atender(Estado& e, int fd, const std::string& ip, const std::shared_ptr<std::atomic<bool>>& parar) {
    int banderas = ::fcntl(fd, F_GETFL);
    if (banderas >= 0) ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK);
    timeval envio{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &envio, sizeof envio);
    int uno = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);

    escritura_fallida = false;
    std::string datos;
    char trozo[1024];
    while (!escritura_fallida) {
        datos.clear();
        auto limite = Reloj::now() + e.opciones.limite_peticion;
        Peticion p;
        while (true) {
            if (parar->load()) return;
            auto queda = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now());
            if (queda <= 0ms) return;
            // Short slices: a stop is noticed within one of them, not at the request's deadline.
            pollfd pf{fd, POLLIN, 0};
            int r = ::poll(&pf, 1, static_cast<int>(std::min<std::int64_t>(queda.count(), 100)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return;
            if (r == 0) continue;
            ssize_t n = ::recv(fd, trozo, sizeof trozo, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            datos.append(trozo, static_cast<std::size_t>(n));
            auto leida = leer_peticion(datos);
            if (auto* corte = std::get_if<Corte>(&leida)) {
                if (*corte == Corte::falta) continue;
                return;
            }
            p = std::move(std::get<Peticion>(leida));
            break;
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
            auto r = vincular(e.vinculo, ip, p.cabeza, p.cuerpo);
            responder_json(fd, r.estado, r.cuerpo);
        } else if ((get && (camino == "/api/estado" || camino == "/api/previa" || camino == "/api/juegos" ||
                            camino == "/api/chat" || camino == "/api/mando")) ||
                   (post && camino == "/api/orden")) {
            ruta_firmada(e, fd, ip, p, metodo, objetivo, camino);
        } else if (get && camino == "/") {
            ruta_pagina(e, fd, ip, p, objetivo);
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
        std::string ip = texto_direccion(par);
        {
            std::lock_guard g(e.cerrojo_conexiones);
            auto& n = e.conexiones[ip];
            if (n >= kConexionesPorDireccion || e.conexiones_total.load() >= kConexionesEnTotal) {
                if (n == 0) e.conexiones.erase(ip);
                ::close(fd);
                continue;
            }
            ++n;
            e.conexiones_total.fetch_add(1);
        }
        try {
            std::thread([&e, fd, ip, parar, contexto] {
                nucleo::Ambito ambito(contexto);
                plataforma::nombrar_hilo("remotevyr");
                Contador contador{e, ip};
                atender(e, fd, ip, parar);
                ::close(fd);
            }).detach();
        } catch (const std::system_error&) {
            ::close(fd);
            Contador deshacer{e, ip};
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
    return nucleo::hecho();
}

void parar_servidor(Estado& e) {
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
