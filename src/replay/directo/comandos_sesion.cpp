/*
 * Answers the page's commands about the live stream by gathering the recorder's shared state into
 * JSON, and passes starts, stops, scene changes and saves on to the session code.
 * `conectar_sesion` installs the recorder's hook for following connections and registers the
 * handlers, which hold a shared pointer to the recorder where they use it. `estado_directo` is the
 * record the page polls, and the test and scene commands return it too, so their caller sees the
 * new state at once. Shared lists are copied under their lock and worked on afterwards. A poisoned
 * lock reads as empty or null here, so an answer is still given.
 */
#include "replay/directo/comandos_sesion.hpp"

#include <algorithm>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "replay/directo/alertas_vivo.hpp"
#include "replay/directo/capa_chat.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo/empaquetado.hpp"
#include "replay/directo/sesion.hpp"
#include "replay/camaras_escena.hpp"
#include "replay/directo_registro.hpp"
#include "replay/escena_video.hpp"
#include "replay/estado.hpp"
#include "replay/previa.hpp"
#include "replay/video.hpp"

namespace replay::directo {

namespace {

using puente::Llamada;

// In milliseconds, compared strictly: a write stalled since 10000 is still fine at 12000 and
// counts as trouble from 12001.
constexpr std::int64_t kAtascoMs = 2000;

// A connection's reason in the language of this reading: the page asks again after a switch.
Json dicho(const std::optional<nucleo::Fallo>& f) { return f ? Json(idioma::motivo(*f)) : Json(nullptr); }

// Both platform and output id must match, so another output of the same platform never lends its
// figures. The shared pointer lets the caller read them after the lock is released. Null when no
// output matches or the lock is poisoned.
std::shared_ptr<EstadisticasSalida> estadisticas_de(Grabador& g, const std::string& plataforma, std::uint64_t id) {
    auto s = g.salidas_directo.bloquear();
    if (s.envenenado()) return nullptr;
    for (const auto& x : *s)
        if (x->plataforma == plataforma && x->id == id) return x->estadisticas;
    return nullptr;
}

// An empty error message means no error and goes out as null. An unknown viewer count is null too,
// which the page can tell apart from 0 viewers.
Json destino_json(const EstadoDestino& e) {
    Json d = Json::object();
    d["id"] = e.plataforma;
    d["nombre"] = e.nombre;
    d["activo"] = e.activo;
    d["fase"] = e.fase;
    d["empieza"] = e.empieza;
    d["acaba"] = e.acaba;
    d["desde"] = e.desde;
    d["kbps"] = e.kbps;
    d["mbps"] = e.mbps;
    d["formato"] = e.formato;
    d["aviso"] = dicho(e.aviso);
    d["error"] = e.error.mensaje.empty() ? Json(nullptr) : Json(idioma::motivo(e.error));
    d["enviadas"] = e.enviadas;
    d["perdidas"] = e.perdidas;
    d["cola"] = e.cola;
    d["salud"] = e.salud;
    d["espectadores"] = e.espectadores ? Json(*e.espectadores) : Json(nullptr);
    return d;
}

// The summary's counterpart of `destino_json`: a peak never measured and an absent error are null,
// and the error is put into words at this reading.
Json resumen_json(const ResumenDirecto& r) {
    Json j = Json::object();
    j["fin"] = r.fin;
    j["segundos"] = r.segundos;
    Json lista = Json::array();
    for (const auto& d : r.destinos) {
        Json x = Json::object();
        x["id"] = d.id;
        x["nombre"] = d.nombre;
        x["segundos"] = d.segundos;
        x["enviadas"] = d.enviadas;
        x["perdidas"] = d.perdidas;
        x["cortes"] = d.cortes;
        x["pico"] = d.pico ? Json(*d.pico) : Json(nullptr);
        x["error"] = dicho(d.error);
        lista.push_back(std::move(x));
    }
    j["destinos"] = std::move(lista);
    return j;
}

}  // namespace

Json estado_directo(Grabador& g) {
    std::vector<std::shared_ptr<nucleo::Cerrojo<EstadoDestino>>> lista;
    // Copies the shared pointers, so the list's lock is gone before any destination's own lock is
    // taken, and a destination removed meanwhile stays alive until this answer is built.
    if (auto l = g.destinos_directo.bloquear(); !l.envenenado()) lista = *l;
    const auto ahora = ahora_ms();
    std::int64_t desde = 0;
    Json destinos = Json::array();
    for (const auto& d : lista) {
        // A copy: the destination's lock ends with this statement, before `estadisticas_de` takes
        // another one. The changes to health and notice below touch only this answer, not the
        // stored record, so they vanish by themselves once the write moves again.
        EstadoDestino e = *d->bloquear();
        if (e.activo && e.fase == "directo") {
            const auto est = estadisticas_de(g, e.plataforma, e.salida);
            // The value is the time at which the present stall began, on the clock of `ahora_ms`;
            // 0 means no stall, and no statistics count as none.
            const auto atasco = est ? est->atasco.load() : 0;
            if (atasco > 0 && ahora - atasco > kAtascoMs) {
                e.salud = "mal";
                // Replaces whatever notice the record carried: with upload notices switched off
                // the stalled destination still shows "mal", but without a text.
                e.aviso = g.aviso_subida.load() ? texto_aviso_subida(2) : std::nullopt;
            }
        }
        // The stream's start is the earliest among active destinations: starts at 5000 and 3000
        // give 3000. The test for 0 lets the first one in, and 0 remains when none has started.
        if (e.activo && e.desde > 0 && (desde == 0 || e.desde < desde)) desde = e.desde;
        destinos.push_back(destino_json(e));
    }
    Json j = Json::object();
    j["activo"] = g.directo_activo.load();
    j["desde"] = desde;
    // Counts the qualities requested from the encoder side, not the destinations listed above.
    j["codificados"] = calidades_pedidas(g).size();
    j["destinos"] = std::move(destinos);
    j["escena"] = audio::escena_actual(g);
    j["tapado"] = video::escena_con_pantalla(g);
    // True only while the test is switched on and a capture is requested as well; the flag alone
    // is not enough.
    j["probando"] = g.probando_directo.load() && g.captura_pedida.load();
    Json camaras = Json::array();
    for (const auto& [id, error] : escena::errores_camaras(*g.camaras)) camaras.push_back(Json::array({id, error}));
    j["camara_errores"] = std::move(camaras);
    j["escenas_rotas"] = video::nombres_de_escenas(g, video::escenas_fallidas(g));
    Json chats = Json::array();
    for (const auto& c : chat::estados_chat(g))
        chats.push_back({{"plataforma", c.plataforma}, {"canal", c.canal}, {"conectado", c.conectado}, {"error", dicho(c.error)}});
    j["chat"] = std::move(chats);
    Json alertas = Json::array();
    for (const auto& a : alertas::estados_alertas(g))
        alertas.push_back({{"plataforma", a.plataforma}, {"conectado", a.conectado}, {"error", dicho(a.error)}});
    j["alertas"] = std::move(alertas);
    j["cambios"] = g.cambios_escena.load();
    j["grabacion"] = nullptr;
    // The guard lives for the whole block, so seconds, size and path belong to the same moment.
    // Null stays when nothing is being recorded.
    if (auto r = g.grabacion_estado.bloquear(); !r.envenenado() && *r) {
        Json x = Json::object();
        x["segundos"] = (*r)->segundos;
        x["mb"] = (*r)->mb;
        x["ruta"] = (*r)->ruta;
        j["grabacion"] = std::move(x);
    }
    j["resumen"] = nullptr;
    if (auto r = g.resumen_directo.bloquear(); !r.envenenado() && *r) j["resumen"] = resumen_json(**r);
    return j;
}

// The flag is stored first, so whatever the two calls below start already reads the new value. The
// same order serves for switching off.
void probar(Grabador& g, bool si) {
    g.probando_directo = si;
    pedir_captura(g, si);
    sincronizar_conexiones(g);
}

Json chat_directo(Grabador& g) {
    // The version first: a message added after it is answered now and counted again next time.
    const auto version = chat::cambios_chat(g);
    // Filled under the lock and filtered after it is released, so whoever adds messages waits only
    // for the copy.
    std::vector<chat::MensajeChat> copia;
    if (auto q = chat::mensajes_chat(g).bloquear(); !q.envenenado()) copia.assign(q->begin(), q->end());
    const auto ajustes = chat::ajustes_capa(g);
    Json mensajes = Json::array();
    // Before a scene set gives settings, a default-built filter is used, while "chat" below goes
    // out as null.
    for (const auto& m : chat::filtrar(copia, ajustes ? ajustes->filtro : ajustes::FiltroChat{}))
        mensajes.push_back({{"plataforma", m.plataforma}, {"autor", m.autor}, {"color", m.color}, {"texto", m.texto}});
    Json j = Json::object();
    j["version"] = version;
    j["mensajes"] = std::move(mensajes);
    j["chat"] = ajustes ? Json(*ajustes) : Json(nullptr);
    // The window over the game has no other page to tell it why no message comes.
    Json conexiones = Json::array();
    for (const auto& e : chat::estados_chat(g))
        conexiones.push_back({{"plataforma", e.plataforma}, {"canal", e.canal}, {"conectado", e.conectado}, {"error", dicho(e.error)}});
    j["conexiones"] = std::move(conexiones);
    return j;
}

// Each handler checks its arguments before acting and returns the first error as its answer. The
// hook runs chat, then alerts, then the window callback, which therefore finds the connections
// already following the new scenes. `ventana_chat` is moved into the hook and can't be used here
// afterwards.
void conectar_sesion(puente::Despachador& d, std::shared_ptr<Grabador> grabador, std::function<void()> ventana_chat) {
    // The recorder keeps this hook: a plain pointer back, not an owner.
    if (auto h = grabador->sincronizar_conexiones.bloquear(); !h.envenenado()) *h = [g = grabador.get(), ventana_chat = std::move(ventana_chat)] {
        chat::sincronizar_chats(*g);
        alertas::lanzar_alertas(*g);
        ventana_chat();
    };
    d.sincrono("replay_directo_empezar", [grabador](Llamada& ll) -> Resultado<Json> {
        auto ids = ll.argumento<std::vector<std::string>>("plataformas");
        if (!ids) return ids.error();
        auto r = empezar(*grabador, *ids);
        if (!r) return r.error();
        return Json(nullptr);
    });
    // One body for both stops; only `ya` differs. It is copied into each handler because the
    // loop's variables are gone when the command runs. The platform is optional and reaches
    // `parar` as an empty value when not given.
    for (const auto& [comando, ya] : {std::pair{"replay_directo_parar", false}, std::pair{"replay_directo_parar_ya", true}}) {
        d.sincrono(comando, [grabador, ya = ya](Llamada& ll) -> Resultado<Json> {
            auto p = ll.opcional<std::string>("plataforma");
            if (!p) return p.error();
            parar(*grabador, *p, ya);
            return Json(nullptr);
        });
    }
    d.sincrono("replay_directo_chat", [grabador](Llamada&) -> Resultado<Json> { return chat_directo(*grabador); });
    d.sincrono("replay_directo_estado", [grabador](Llamada&) -> Resultado<Json> { return estado_directo(*grabador); });
    // Null means there is no picture to give, which is an ordinary answer and not a failure.
    d.sincrono("replay_directo_previa", [grabador](Llamada& ll) -> Resultado<Json> {
        auto escena = ll.opcional<std::string>("escena");
        if (!escena) return escena.error();
        const auto foto = video::pedir_previa(*grabador, *escena);
        return foto ? Json(*foto) : Json(nullptr);
    });
    d.sincrono("replay_directo_probar", [grabador](Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        probar(*grabador, *si);
        return estado_directo(*grabador);
    });
    // On failure the error is answered instead of the status, so a status coming back means that
    // `cambiar_escena` succeeded.
    d.sincrono("replay_directo_escena", [grabador](Llamada& ll) -> Resultado<Json> {
        auto escena = ll.argumento<std::string>("escena");
        if (!escena) return escena.error();
        auto r = cambiar_escena(*grabador, *escena);
        if (!r) return r.error();
        return estado_directo(*grabador);
    });
    // The one handler that needs no recorder. All seven arguments are read before
    // `guardar_destino` is called, so one of the wrong type stops the command with nothing saved.
    // Optional ones left out are handed over as empty, and deciding what that means is left to
    // `guardar_destino`.
    d.sincrono("replay_directo_guardar", [](Llamada& ll) -> Resultado<Json> {
        auto plataforma = ll.argumento<std::string>("plataforma");
        if (!plataforma) return plataforma.error();
        auto servidor = ll.argumento<std::string>("servidor");
        if (!servidor) return servidor.error();
        auto clave = ll.opcional<std::string>("clave");
        if (!clave) return clave.error();
        auto mbps = ll.argumento<double>("mbps");
        if (!mbps) return mbps.error();
        auto formato = ll.opcional<std::string>("formato");
        if (!formato) return formato.error();
        auto resolucion = ll.opcional<std::string>("resolucion");
        if (!resolucion) return resolucion.error();
        auto fps = ll.opcional<std::uint32_t>("fps");
        if (!fps) return fps.error();
        auto r = guardar_destino(*plataforma, *servidor, *clave, *mbps, *formato, *resolucion, *fps);
        if (!r) return r.error();
        return Json(*r);
    });
}

}  // namespace replay::directo
