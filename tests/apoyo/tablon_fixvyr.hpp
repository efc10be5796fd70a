/*
 * Answers the board's procedures as POST routes on a loopback HTTP server, out of one JSON list
 * held in memory. The constructor seeds that list and registers one handler per procedure; a
 * shared wrapper parses the body, takes the lock, runs the handler and serialises its result.
 * Posts, edits and deletions change the list, so later reads show them, while searches,
 * translations and votes give fixed answers. A test points its client at the base URL, then reads
 * back the bodies that were received.
 */
#pragma once
// The fixes board as a loopback fake that keeps what it is sent: ELDEN RING's faults (one written
// in English by another player with two fixes, one of them markup; one of this user's with another
// player's fix), a search and a latest list, a nickname set once, vote answers that were not
// counted, and a switch that takes the board off the network.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "apoyo/servidor_http.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class TablonFixvyr {
public:
    TablonFixvyr() {
        // Fault 22 and fix 33 carry no "editado", so a reader also meets entries without that
        // field. Every fault needs an "arreglos" array, even an empty one, because the counting
        // indexes it on a const value.
        fallos_ = Json::parse(R"([
            {"id":21,"titulo":"Crashes when loading a save","texto":"After the intro the game closes to the desktop.","idioma":"en",
             "apodo":"Lucía","creado":"2026-11-02T10:00:00Z","editado":false,"borrado":false,"mio":false,"avisado":false,
             "arreglos":[
               {"id":31,"texto":"Comprueba los archivos del juego en Steam.","idioma":"es","apodo":"Marco","creado":"2026-11-03T09:00:00Z",
                "editado":false,"votos":6,"votado":false,"mio":false,"avisado":false},
               {"id":32,"texto":"<b>Quita</b> el overlay <img src=x onerror=alert(1)>","idioma":"es","apodo":"<i>Intruso</i>",
                "creado":"2026-11-04T09:00:00Z","editado":false,"votos":1,"votado":false,"mio":false,"avisado":false}]},
            {"id":22,"titulo":"Sin sonido tras Alt+Tab","texto":"","idioma":"es","apodo":"Ana","creado":"2026-10-01T08:00:00Z",
             "borrado":false,"mio":true,"avisado":false,
             "arreglos":[{"id":33,"texto":"Cambia la salida de audio a estéreo.","idioma":"es","apodo":"Lucía",
                          "creado":"2026-10-02T08:00:00Z","votos":0,"votado":false,"mio":false,"avisado":false}]}])");
        // Answers a pair per known game, faults then fixes: the seeded list gives
        // {"eldenring":[2,3]}. Other games asked for are left out of the object.
        responder("fix_resumen", [this](const Json& c) {
            Json r = Json::object();
            for (const auto& k : c.value("p_juegos", Json::array()))
                if (k == "eldenring") r["eldenring"] = Json::array({fallos_.size(), contar_arreglos()});
            return r;
        });
        // An empty nickname is sent as JSON null, which is the state before fix_apodo is called.
        responder("fix_yo", [this](const Json&) { return Json{{"apodo", apodo_.empty() ? Json(nullptr) : Json(apodo_)}, {"bloqueado", false}}; });
        responder("fix_apodo", [this](const Json& c) {
            apodo_ = c.value("p_apodo", "");
            return Json(apodo_);
        });
        responder("fix_juego", [this](const Json& c) { return c.value("p_juego", "") == "eldenring" ? fallos_ : Json::array(); });
        responder("fix_buscar", [](const Json&) {
            return Json::parse(R"([{"juego":"hollowknight","nombre":"Hollow Knight","fallos":1,"arreglos":2},
                                   {"juego":"eldenring","nombre":"ELDEN RING","fallos":2,"arreglos":3}])");
        });
        responder("fix_ultimos", [](const Json&) {
            return Json::parse(R"([{"juego":"hollowknight","nombre":"Hollow Knight","fallos":1,"arreglos":2}])");
        });
        responder("fix_traducir", [](const Json&) {
            return Json{{"titulo", "Se cierra al cargar una partida"}, {"texto", "Tras la intro, el juego se cierra al escritorio."}, {"servicio", "deepl"}};
        });
        // Ids are incremented before use, so the first one given is 41, above the seeded 21 to 33.
        // The fault stores the nickname held at that moment; a later change does not reach it.
        responder("fix_fallo", [this](const Json& c) {
            const auto id = ++ultimo_;
            fallos_.push_back(Json{{"id", id}, {"titulo", c.value("p_titulo", "")}, {"texto", c.value("p_texto", "")},
                                   {"idioma", c.value("p_idioma", "")}, {"apodo", apodo_}, {"creado", "2026-12-20T05:00:00Z"},
                                   {"editado", false}, {"borrado", false}, {"mio", true}, {"avisado", false}, {"arreglos", Json::array()}});
            return Json{{"id", id}};
        });
        // Faults and fixes draw from the same counter. An unknown p_fallo stores nothing but still
        // uses up an id and answers it.
        responder("fix_arreglo", [this](const Json& c) {
            const auto id = ++ultimo_;
            for (auto& f : fallos_)
                if (f["id"] == c.value("p_fallo", Json()))
                    f["arreglos"].push_back(Json{{"id", id}, {"texto", c.value("p_texto", "")}, {"idioma", c.value("p_idioma", "")},
                                                 {"apodo", apodo_}, {"creado", "2026-12-20T05:00:00Z"}, {"editado", false}, {"votos", 0},
                                                 {"votado", false}, {"mio", true}, {"avisado", false}});
            return Json{{"id", id}};
        });
        responder("fix_editar", [this](const Json& c) {
            for (auto& f : fallos_)
                if (f["id"] == c.value("p_id", Json())) {
                    f["titulo"] = c.value("p_titulo", "");
                    f["texto"] = c.value("p_texto", "");
                    f["editado"] = true;
                }
            return Json(nullptr);
        });
        // A user's fault without fixes leaves the list. One with fixes, such as 22, stays marked
        // as deleted so that the other players' fixes remain, and it still counts in fix_resumen.
        responder("fix_borrar", [this](const Json& c) {
            for (auto it = fallos_.begin(); it != fallos_.end(); ++it)
                if ((*it)["id"] == c.value("p_id", Json()) && (*it)["mio"] == true) {
                    if ((*it)["arreglos"].empty())
                        fallos_.erase(it);
                    else
                        (*it)["borrado"] = true;
                    // Needed after the erase, which invalidates the iterator the loop would
                    // advance.
                    break;
                }
            return Json(nullptr);
        });
        // Several votes already came from this network: the count moves, the vote is not counted.
        responder("fix_votar_v2", [](const Json&) { return Json{{"votos", 7}, {"contado", false}}; });
        responder("fix_avisar", [](const Json&) { return Json(nullptr); });
    }

    std::string url() const { return servidor_.url("/rest/v1/"); }
    void caer(bool si) { caido_ = si; }

    // The bodies received, by procedure, as sent.
    Json cuerpos() const {
        // Procedures that were not called have no key here, rather than an empty array.
        Json r = Json::object();
        for (const auto& p : servidor_.peticiones()) {
            const auto nombre = p.camino.substr(p.camino.rfind('/') + 1);
            if (!r.contains(nombre)) r[nombre] = Json::array();
            r[nombre].push_back(p.cuerpo);
        }
        return r;
    }

private:
    // Called from a handler, with the lock already held; taking it again here would deadlock, as
    // the mutex is not recursive.
    std::size_t contar_arreglos() const {
        std::size_t n = 0;
        for (const auto& f : fallos_) n += f["arreglos"].size();
        return n;
    }

    // A body that does not parse or is not an object reaches the handler as an empty object, so
    // its value() lookups fall back to their defaults instead of throwing.
    void responder(const std::string& procedimiento, std::function<Json(const Json&)> f) {
        servidor_.ruta("POST", "/rest/v1/rpc/" + procedimiento, [this, f = std::move(f)](const PeticionRecibida& p) {
            RespuestaFalsa r;
            // Checked before the handler runs, so a request cut off here changes nothing on the
            // board.
            if (caido_) {
                r.cortar = true;
                return r;
            }
            r.cabeceras = {{"Content-Type", "application/json"}};
            auto cuerpo = nucleo::json::analizar(p.cuerpo);
            std::lock_guard g(cerrojo_);
            r.cuerpo = nucleo::json::escribir(f(cuerpo && cuerpo->is_object() ? *cuerpo : Json::object()));
            return r;
        });
    }

    ServidorHttp servidor_{4};
    // Guards the list, the nickname and the id counter; the wrapper holds it for the whole handler
    // and the serialising of its result.
    std::mutex cerrojo_;
    std::atomic<bool> caido_{false};
    Json fallos_;
    std::string apodo_;
    std::int64_t ultimo_ = 40;
};

}  // namespace apoyo
