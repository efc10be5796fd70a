#pragma once
// Kick on loopback for the sign-in tests: its OAuth server (revocation), its public API (the
// channel of the token's owner) and the maker's token-exchange service (/token, /refresh), all on
// one ServidorHttp, plus the browser that comes back to the sign-in's listener.
//
//   apoyo::KickFalso kick;
//   for (const auto& [k, v] : kick.variables(puerto)) maquina.entorno().fijar_variable(k, v);
//   apoyo::visitar(puerto, "/kick?code=c&state=" + apoyo::KickFalso::estado_de(enlace));
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class KickFalso {
public:
    // What the exchange's /token gives for any code.
    std::string acceso_inicial = "acceso-uno";
    std::string renovar_inicial = "renovar-uno";
    int estado_token = 200;
    // What /refresh gives; no refresh token when `renovado` is empty.
    int estado_refresco = 200;
    std::string acceso_renovado = "acceso-dos";
    std::optional<std::string> renovado = std::string("renovar-dos");
    std::chrono::milliseconds demora_refresco{0};
    // The access token /channels accepts (any other gets 401), and its answer.
    std::string acceso_valido = "acceso-uno";
    std::string canal = R"({"data":[{"slug":"ana_streams","stream":{"key":" sk_us-west-2_secreta ","url":"rtmps://ingest.kick.test:443/app/"}}]})";
    // The event subscriptions that exist on Kick (their event names, ids "s0", "s1" …), and what
    // a subscription POST answers; a 2xx adds the events asked for.
    std::vector<std::string> suscritos;
    int estado_suscribir = 200;

    KickFalso() : s_(2) {
        s_.ruta("POST", "/intercambio/token", [this](const PeticionRecibida&) {
            std::lock_guard g(m_);
            Json j = {{"access_token", acceso_inicial}, {"refresh_token", renovar_inicial}, {"token_type", "Bearer"}};
            return RespuestaFalsa{estado_token, {{"Content-Type", "application/json"}}, j.dump()};
        });
        s_.ruta("POST", "/intercambio/refresh", [this](const PeticionRecibida&) {
            std::lock_guard g(m_);
            Json j = {{"access_token", acceso_renovado}};
            if (renovado) j["refresh_token"] = *renovado;
            RespuestaFalsa r{estado_refresco, {{"Content-Type", "application/json"}}, j.dump()};
            r.demora = demora_refresco;
            return r;
        });
        s_.ruta("GET", "/public/v1/channels", [this](const PeticionRecibida& p) {
            std::lock_guard g(m_);
            if (p.cabecera("authorization") != "Bearer " + acceso_valido)
                return RespuestaFalsa{401, {{"Content-Type", "application/json"}}, R"({"message":"Unauthorized"})"};
            return RespuestaFalsa{200, {{"Content-Type", "application/json"}}, canal};
        });
        s_.ruta("GET", "/public/v1/events/subscriptions", [this](const PeticionRecibida& p) {
            std::lock_guard g(m_);
            if (p.cabecera("authorization") != "Bearer " + acceso_valido)
                return RespuestaFalsa{401, {{"Content-Type", "application/json"}}, R"({"message":"Unauthorized"})"};
            Json datos = Json::array();
            for (std::size_t i = 0; i < suscritos.size(); ++i)
                datos.push_back({{"id", "s" + std::to_string(i)}, {"event", suscritos[i]}, {"version", 1}});
            return RespuestaFalsa{200, {{"Content-Type", "application/json"}}, Json({{"data", datos}}).dump()};
        });
        s_.ruta("POST", "/public/v1/events/subscriptions", [this](const PeticionRecibida& p) {
            std::lock_guard g(m_);
            if (estado_suscribir / 100 == 2)
                if (auto j = nucleo::json::analizar(p.cuerpo); j && j->contains("events"))
                    for (const auto& e : (*j)["events"]) suscritos.push_back(e.value("name", ""));
            return RespuestaFalsa{estado_suscribir, {{"Content-Type", "application/json"}}, R"({"data":[]})"};
        });
        s_.ruta("DELETE", "/public/v1/events/subscriptions", [this](const PeticionRecibida&) {
            std::lock_guard g(m_);
            suscritos.clear();
            return RespuestaFalsa{204, {}, ""};
        });
        s_.ruta("POST", "/oauth/revoke", [](const PeticionRecibida&) { return RespuestaFalsa{200, {}, ""}; });
    }

    // Changes what the fake answers while requests may be in flight.
    template <class F>
    void cambiar(F&& f) {
        std::lock_guard g(m_);
        f(*this);
    }

    // The settings that point the sign-in at this fake and its listener at `puerto`.
    std::map<std::string, std::string> variables(std::uint16_t puerto) const {
        return {{"KESTRUN_KICK_OAUTH", s_.url("/oauth")},
                {"KESTRUN_KICK_API", s_.url("/public/v1")},
                {"KESTRUN_KICK_INTERCAMBIO", s_.url("/intercambio")},
                {"KESTRUN_KICK_CLIENTE", "01J0KESTRUNPRUEBA000000000"},
                {"KESTRUN_KICK_PUERTO", std::to_string(puerto)}};
    }

    std::vector<PeticionRecibida> peticiones(const std::string& camino) const {
        std::vector<PeticionRecibida> r;
        for (auto& p : s_.peticiones())
            if (p.camino == camino) r.push_back(std::move(p));
        return r;
    }
    ServidorHttp& servidor() { return s_; }

    // A query value of an address, as written in it.
    static std::string parametro(const std::string& direccion, const std::string& nombre) {
        const auto q = direccion.find('?');
        if (q == std::string::npos) return {};
        std::string consulta = direccion.substr(q + 1);
        std::size_t i = 0;
        while (i <= consulta.size()) {
            auto fin = consulta.find('&', i);
            if (fin == std::string::npos) fin = consulta.size();
            const auto pieza = consulta.substr(i, fin - i);
            if (pieza.rfind(nombre + "=", 0) == 0) return pieza.substr(nombre.size() + 1);
            i = fin + 1;
        }
        return {};
    }

private:
    mutable std::mutex m_;
    mutable ServidorHttp s_;
};

// A port of the IPv4 loopback that was free a moment ago.
inline std::uint16_t puerto_libre() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    std::uint16_t puerto = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo) == 0)
        puerto = ntohs(a.sin_port);
    if (s >= 0) ::close(s);
    return puerto;
}

// The browser's visit: `bytes` sent to 127.0.0.1:`puerto` (a request line and head when only a
// target is given), and everything answered until the listener closes ("" when none listens).
inline std::string visitar_bytes(std::uint16_t puerto, const std::string& bytes) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return {};
    timeval t{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string r;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char b[4096];
        for (;;) {
            const auto n = ::recv(s, b, sizeof b, 0);
            if (n <= 0) break;
            r.append(b, static_cast<std::size_t>(n));
        }
    }
    ::close(s);
    return r;
}
inline std::string visitar(std::uint16_t puerto, const std::string& objetivo) {
    return visitar_bytes(puerto, "GET " + objetivo + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
}

}  // namespace apoyo
