/*
 * Stands in for the social script: a test sets answers through the setters, points its client at
 * `url()`, and afterwards reads back the queries that came in. The server's handler splits and
 * decodes the query, records it, and picks the answer by the first parameter it finds, in the
 * order `canal`, `buscar`, `ids`, with the snapshot as fallback. One mutex guards the answers and
 * the record, so a test may change answers while requests are arriving.
 */
#pragma once
// The social script as a loopback fake: one address, four GET requests told apart by their
// query (`canal`, `buscar`, `ids` with `idiomas`, or none for the live-streams snapshot), each
// answered from what the test set. Every request is kept, decoded, for the test to look at.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class ScriptSocial {
public:
    // The decoded query of one request.
    using Consulta = std::map<std::string, std::string>;

    explicit ScriptSocial(int hilos = 4) : servidor_(hilos) {
        // The handler keeps `this`, so the object has to stay where it was built; its mutex member
        // already rules out copying and moving.
        servidor_.ruta("GET", "/exec", [this](const PeticionRecibida& p) { return atender(p); });
    }

    std::string url() const { return servidor_.url("/exec"); }
    ServidorHttp& servidor() { return servidor_; }

    // What each request answers; a missing answer is 404. `demora` holds the streams' answers back.
    void canal(const std::string& login, std::string cuerpo) { fijar(canales_, login, std::move(cuerpo)); }
    // A text nobody set gets an empty list with status 200, not a 404.
    void busqueda(const std::string& texto, std::string cuerpo) { fijar(busquedas_, texto, std::move(cuerpo)); }
    void instantanea(std::string cuerpo, int estado = 200) {
        std::lock_guard l(m_);
        instantanea_ = std::move(cuerpo);
        estado_instantanea_ = estado;
    }
    // The streams of one category id, for every languages filter; cut by the filter when the
    // streams carry "i".
    void directos(const std::string& id, Json lista) {
        std::lock_guard l(m_);
        directos_[id] = std::move(lista);
    }
    void demora_directos(std::chrono::milliseconds d) {
        std::lock_guard l(m_);
        demora_ = d;
    }

    std::vector<Consulta> consultas() const {
        std::lock_guard l(m_);
        return consultas_;
    }
    // Works on the copy `consultas` returns and must not take `m_` itself: the mutex is not
    // recursive.
    std::vector<Consulta> consultas_con(const std::string& clave) const {
        std::vector<Consulta> r;
        for (auto& c : consultas())
            if (c.count(clave)) r.push_back(c);
        return r;
    }
    // Counts requests with no parameters at all; one with only unknown parameters is answered with
    // the snapshot too but is not counted here.
    std::size_t instantaneas_pedidas() const {
        std::size_t n = 0;
        for (auto& c : consultas()) n += c.empty();
        return n;
    }

    // Splits before decoding, so an encoded "&" or "=" stays inside its value: "buscar=a%26b&x"
    // gives buscar "a&b" and x empty. A value that cannot be decoded becomes "\x01", a key that
    // cannot is kept raw, and a repeated key keeps its last value.
    static Consulta leer_consulta(const std::string& q) {
        Consulta r;
        std::size_t i = 0;
        while (i < q.size()) {
            auto j = q.find('&', i);
            if (j == std::string::npos) j = q.size();
            auto par = q.substr(i, j - i);
            auto igual = par.find('=');
            auto clave = par.substr(0, igual);
            auto valor = igual == std::string::npos ? "" : par.substr(igual + 1);
            if (!clave.empty()) r[nucleo::http::decodificar(clave).value_or(clave)] = nucleo::http::decodificar(valor).value_or("\x01");
            i = j + 1;
        }
        return r;
    }

private:
    void fijar(std::map<std::string, std::string>& m, const std::string& k, std::string v) {
        std::lock_guard l(m_);
        m[k] = std::move(v);
    }

    RespuestaFalsa atender(const PeticionRecibida& p) {
        auto q = leer_consulta(p.consulta);
        std::lock_guard l(m_);
        // Recorded before the lookups below, because `q["idiomas"]` adds an empty entry when the
        // parameter was not sent, and the test would see it.
        consultas_.push_back(q);
        auto json = [](std::string c) { return RespuestaFalsa{200, {{"Content-Type", "application/json"}}, std::move(c)}; };
        if (auto it = q.find("canal"); it != q.end()) {
            auto c = canales_.find(it->second);
            return c == canales_.end() ? RespuestaFalsa{404, {}, "no"} : json(c->second);
        }
        if (auto it = q.find("buscar"); it != q.end()) {
            auto c = busquedas_.find(it->second);
            return json(c == busquedas_.end() ? "[]" : c->second);
        }
        if (auto it = q.find("ids"); it != q.end()) {
            std::vector<std::string> idiomas;
            // For "es,en" the pieces are 0-2 and 3-5, then i = 6 passes the size and the loop
            // ends. Empty pieces are dropped, so an empty or absent parameter leaves no filter.
            for (std::size_t i = 0, j; i <= q["idiomas"].size(); i = j + 1) {
                j = q["idiomas"].find(',', i);
                if (j == std::string::npos) j = q["idiomas"].size();
                if (j > i) idiomas.push_back(q["idiomas"].substr(i, j - i));
            }
            Json juegos = Json::object();
            const auto& ids = it->second;
            for (std::size_t i = 0, j; i <= ids.size(); i = j + 1) {
                j = ids.find(',', i);
                if (j == std::string::npos) j = ids.size();
                auto id = ids.substr(i, j - i);
                auto d = directos_.find(id);
                // An id without streams set is left out of the answer, not given an empty list.
                if (d == directos_.end()) continue;
                Json lista = Json::array();
                for (const auto& s : d->second)
                    if (idiomas.empty() || !s.contains("i") ||
                        std::find(idiomas.begin(), idiomas.end(), s["i"].get<std::string>()) != idiomas.end())
                        lista.push_back(s);
                juegos[id] = lista;
            }
            auto r = json(nucleo::json::escribir(Json{{"juegos", juegos}}));
            // The delay travels in the answer; sleeping here would hold `m_` and block the test's
            // own calls.
            r.demora = demora_;
            return r;
        }
        if (!instantanea_) return RespuestaFalsa{404, {}, "no"};
        auto r = json(*instantanea_);
        r.estado = estado_instantanea_;
        return r;
    }

    mutable std::mutex m_;
    std::map<std::string, std::string> canales_, busquedas_;
    std::optional<std::string> instantanea_;
    int estado_instantanea_ = 200;
    std::map<std::string, Json> directos_;
    std::chrono::milliseconds demora_{0};
    std::vector<Consulta> consultas_;
    // Declared last so that it is destroyed first, while the mutex and maps its handler uses still
    // exist.
    ServidorHttp servidor_;
};

}  // namespace apoyo
