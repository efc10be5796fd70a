#pragma once
// Twitch on loopback for the sign-in tests: its OAuth server (device code, token polls and
// refreshes, validation, revocation) and its API (stream key, streams), all on one ServidorHttp.
//
//   apoyo::TwitchFalso twitch;
//   for (const auto& [k, v] : twitch.variables()) maquina.entorno().fijar_variable(k, v);
//   twitch.cambiar([](auto& t) { t.conceder(); });
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apoyo/kick_falso.hpp"
#include "apoyo/servidor_http.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class TwitchFalso {
public:
    // The device answer.
    int estado_dispositivo = 200;
    std::string dispositivo =
        R"({"device_code":"dc-secreto","user_code":"ABCD-EFGH","verification_uri":"https://www.twitch.tv/activate","expires_in":1800,"interval":5})";
    // What each device poll gets, in order; "authorization_pending" once they run out.
    std::deque<std::pair<int, std::string>> sondeos;
    // What /validate gives for the valid access token.
    std::string validado = R"({"login":"ana_tw","user_id":"4242","client_id":"x"})";
    // What a refresh gives.
    int estado_refresco = 200;
    std::string refresco = R"({"access_token":"acceso-dos","refresh_token":"renovar-dos"})";
    // The access tokens the API accepts (any other gets 401), and its answers.
    std::vector<std::string> validos = {"acceso-uno", "acceso-dos"};
    std::string clave = R"({"data":[{"stream_key":" live_4242_secreta "}]})";
    std::string streams = R"({"data":[{"viewer_count":120,"type":"live"}]})";
    // When not empty, what /helix/streams counts in place of `streams`: one count per request,
    // the last one staying.
    std::deque<std::uint32_t> espectadores;
    // What a chat message POST answers for a valid token.
    int estado_chat = 200;
    std::string chat = R"({"data":[{"message_id":"m1","is_sent":true}]})";
    // What an EventSub subscription POST answers, by type (202 for the others).
    std::map<std::string, int> estados_suscripcion;

    // The pair a granted poll gives.
    void conceder(const std::string& acceso = "acceso-uno", const std::string& renovar = "renovar-uno") {
        sondeos.emplace_back(200, Json({{"access_token", acceso}, {"refresh_token", renovar}}).dump());
    }

    TwitchFalso() : s_(2) {
        s_.ruta("POST", "/oauth2/device", [this](const PeticionRecibida&) {
            std::lock_guard g(m_);
            return json(estado_dispositivo, dispositivo);
        });
        s_.ruta("POST", "/oauth2/token", [this](const PeticionRecibida& p) {
            std::lock_guard g(m_);
            if (campo(p.cuerpo, "grant_type") == "refresh_token") return json(estado_refresco, refresco);
            if (sondeos.empty()) return json(400, R"({"status":400,"message":"authorization_pending"})");
            auto [e, c] = sondeos.front();
            sondeos.pop_front();
            return json(e, c);
        });
        s_.ruta("GET", "/oauth2/validate", [this](const PeticionRecibida& p) {
            std::lock_guard g(m_);
            for (const auto& v : validos)
                if (p.cabecera("authorization") == "OAuth " + v) return json(200, validado);
            return json(401, R"({"status":401,"message":"invalid access token"})");
        });
        s_.ruta("POST", "/oauth2/revoke", [](const PeticionRecibida&) { return RespuestaFalsa{200, {}, ""}; });
        s_.ruta("GET", "/helix/streams/key", [this](const PeticionRecibida& p) { return api(p, clave); });
        s_.ruta("GET", "/helix/streams", [this](const PeticionRecibida& p) {
            std::string cuerpo;
            {
                std::lock_guard g(m_);
                if (espectadores.empty()) {
                    cuerpo = streams;
                } else {
                    cuerpo = Json({{"data", {{{"viewer_count", espectadores.front()}, {"type", "live"}}}}}).dump();
                    if (espectadores.size() > 1) espectadores.pop_front();
                }
            }
            return api(p, cuerpo);
        });
        s_.ruta("POST", "/helix/chat/messages", [this](const PeticionRecibida& p) {
            auto r = api(p, "");
            if (r.estado != 200) return r;
            std::lock_guard g(m_);
            return json(estado_chat, chat);
        });
        s_.ruta("POST", "/helix/eventsub/subscriptions", [this](const PeticionRecibida& p) {
            auto r = api(p, R"({"data":[]})");
            if (r.estado != 200) return r;
            std::lock_guard g(m_);
            const auto j = nucleo::json::analizar(p.cuerpo);
            const auto tipo = j && j->is_object() ? j->value("type", "") : std::string();
            const auto e = estados_suscripcion.find(tipo);
            return json(e == estados_suscripcion.end() ? 202 : e->second, R"({"data":[]})");
        });
    }

    template <class F>
    void cambiar(F&& f) {
        std::lock_guard g(m_);
        f(*this);
    }

    std::map<std::string, std::string> variables() const {
        return {{"KESTRUN_TWITCH_OAUTH", s_.url("/oauth2")},
                {"KESTRUN_TWITCH_API", s_.url("/helix")},
                {"KESTRUN_TWITCH_CLIENTE", "kestrunprueba0000000000000000a"}};
    }

    std::vector<PeticionRecibida> peticiones(const std::string& camino) const {
        std::vector<PeticionRecibida> r;
        for (auto& p : s_.peticiones())
            if (p.camino == camino) r.push_back(std::move(p));
        return r;
    }
    ServidorHttp& servidor() { return s_; }

    // A field of a URL-encoded form, decoded; "" when absent.
    static std::string campo(const std::string& cuerpo, const std::string& nombre) {
        return nucleo::http::decodificar(KickFalso::parametro("?" + cuerpo, nombre)).value_or("");
    }

private:
    static RespuestaFalsa json(int estado, std::string cuerpo) {
        return RespuestaFalsa{estado, {{"Content-Type", "application/json"}}, std::move(cuerpo)};
    }
    RespuestaFalsa api(const PeticionRecibida& p, const std::string& cuerpo) {
        std::lock_guard g(m_);
        if (p.cabecera("client-id").empty()) return json(400, R"({"message":"Client-Id header required"})");
        for (const auto& v : validos)
            if (p.cabecera("authorization") == "Bearer " + v) return json(200, cuerpo);
        return json(401, R"({"status":401,"message":"Invalid OAuth token"})");
    }

    mutable std::mutex m_;
    mutable ServidorHttp s_;
};

}  // namespace apoyo
