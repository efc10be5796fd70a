/*
 * Listens to Kick and Twitch for follows, subscriptions and gifts while the stream goes out to
 * that platform and a scene has an alerts layer switched on. lanzar_alertas starts a thread for
 * each platform that needs one; escuchar then repeats connection attempts, with a wait between
 * them, until alertas_pedidas says no. The Kick attempt makes sure the webhooks exist and reads
 * their events from a relay over a websocket, while the Twitch one subscribes on an EventSub
 * session and follows its reconnections. The threads share g.alertas_vivo: the running platforms
 * under m_en_marcha, and the status rows under a lock of their own.
 */
#include "replay/directo/alertas_vivo.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo/eventsub.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/kick_interno.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo/websocket.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace replay::alertas {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBloqueRelevo = 8192;
constexpr auto kPingRelevo = 30s;
// Three ping intervals: the relay can miss two answers before the connection is given up.
constexpr auto kSilencioRelevo = 90s;
constexpr auto kPlazoReconexion = 15s;
// Ceiling for amounts that come from the network, so that they always fit the 32-bit field of an
// alert.
constexpr std::uint32_t kTopeCantidad = 1'000'000;

// These sentences are the templates handed to `nuestro`, so each must stay equal to its key in the
// translation tables.
constexpr const char* kSinKickAlertas = "Inicia sesión con Kick para ver sus alertas.";
constexpr const char* kKickCaducada = "La sesión de Kick ha caducado: vuelve a iniciarla.";
constexpr const char* kKickPermiso = "Vuelve a iniciar sesión con Kick para dar permiso a las alertas.";
constexpr const char* kKickNo = "Kick no ha dejado recibir las alertas.";
constexpr const char* kSinTwitchAlertas = "Inicia sesión con Twitch para ver sus alertas.";
constexpr const char* kTwitchCaducada = "La sesión de Twitch ha caducado: vuelve a iniciarla.";
constexpr const char* kTwitchPermiso = "Vuelve a iniciar sesión con Twitch para dar permiso a las alertas.";
constexpr const char* kTwitchNo = "Twitch no ha dejado recibir las alertas.";


// Kept with its template, as the alerts' status is said again in whatever language is chosen later.
nucleo::Fallo corte_alertas() { return nucleo::fallo_traducible("Se ha cortado", {}); }
nucleo::Fallo nuestro(const char* frase) { return nucleo::fallo_traducible(frase, {}); }
// Words from below (the system's, the server's, or a connection's sentence in its source language):
// said through the tables at each reading, so ours are translated and theirs shown as given.
nucleo::Fallo ajeno(std::string texto) { return nucleo::fallo(std::move(texto)); }

// Only a view: the text must outlive the use of the span.
std::span<const std::uint8_t> bytes_relevo(std::string_view t) {
    return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
}

void anotar_alertas(const std::string& linea) {
    nucleo::diag("replayvyr", "{}", linea);
    registrar(linea);
}

// Looks through both scene lists, `propias` and `copias`, and one layer switched on is enough.
// Without scenes, or with a poisoned lock, the answer is no, which ends the listening.
bool hay_capa_alertas(Grabador& g) {
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return false;
    for (const auto* lista : {&(*e)->propias, &(*e)->copias})
        for (const auto& s : *lista)
            for (const auto& c : s.capas)
                if (c.tipo == "alertas" && c.on) return true;
    return false;
}

// "scheme://host[:port][/…]": the host and port (443 by default).
std::optional<std::pair<std::string, std::uint16_t>> host_de(std::string_view url) {
    const auto esquema = url.find("://");
    if (esquema != std::string_view::npos) url = url.substr(esquema + 3);
    // With no slash, find gives npos and substr keeps the whole rest: "host:8443/alertas" and
    // "host:8443" both leave "host:8443".
    return chat::host_y_puerto(url.substr(0, url.find('/')), 443);
}

// ---- Kick ---------------------------------------------------------------------------------------

std::string direccion_suscripciones() { return kick::configuracion().api + "/events/subscriptions"; }

// An error here means that no usable answer came. An HTTP refusal is still a result, so callers
// must look at `estado` themselves.
nucleo::Resultado<kick::Contestacion> pedir_kick(const std::string& metodo, const std::string& url,
                                                 const std::string& access, const std::optional<Json>& cuerpo = {}) {
    auto p = kick::peticion(metodo, url);
    kick::con_token(p, access);
    if (cuerpo) {
        p.cabeceras.emplace_back("Content-Type", "application/json");
        p.cuerpo = cuerpo->dump();
    }
    return kick::leer_respuesta(nucleo::http::enviar(p));
}

// Deletes the webhooks once nobody listens any more. It is a best effort: every failure ends it
// silently, since no status row is waiting for the outcome. An expired token is renewed once, as
// in intento_kick.
void retirar_kick(Grabador& g) {
    const auto cuenta = kick::leer_cuenta();
    auto par = kick::leer_tokens(cuenta.tokens);
    if (!par) return;
    auto r = pedir_kick("GET", direccion_suscripciones(), par->access);
    if (r && r->estado == 401) {
        auto nuevo = kick::renovar_tokens(g.sesion_kick, *par);
        if (!nuevo) return;
        par = *nuevo;
        r = pedir_kick("GET", direccion_suscripciones(), par->access);
    }
    if (!r || r->estado != 200) return;
    std::string consulta;
    for (const auto& [id, evento] : leer_suscripciones(*r->cuerpo)) {
        // Subscriptions to other events are left alone, as this code did not ask for them.
        if (std::find(std::begin(kEventosKick), std::end(kEventosKick), evento) == std::end(kEventosKick)) continue;
        consulta += (consulta.empty() ? "?id=" : "&id=") + nucleo::http::codificar(id);
    }
    // Two ids give "?id=a&id=b". With none left the request is skipped, so a DELETE never goes out
    // without saying what to delete.
    if (!consulta.empty()) (void)pedir_kick("DELETE", direccion_suscripciones() + consulta, par->access);
}

// One whole connection to Kick, from the token to the end of the relay's socket. It returns the
// reason it ended, or nothing when `sigue` asked it to stop; escuchar decides about trying again.
std::optional<nucleo::Fallo> intento_kick(Grabador& g, const std::function<bool()>& sigue) {
    const auto cuenta = kick::leer_cuenta();
    auto par = kick::leer_tokens(cuenta.tokens);
    if (!par) return nuestro(kSinKickAlertas);
    auto r = pedir_kick("GET", direccion_suscripciones(), par->access);
    if (!r) return r.error();
    // A 401 gets one renewal and one repeat. A second 401 falls through to the permission message
    // below, so a bad session cannot loop here.
    if (r->estado == 401) {
        auto nuevo = kick::renovar_tokens(g.sesion_kick, *par);
        // A renewal that fails without words of its own is shown as an expired session.
        if (!nuevo) return nuevo.mensaje().empty() ? nuestro(kKickCaducada) : nuevo.error();
        par = *nuevo;
        r = pedir_kick("GET", direccion_suscripciones(), par->access);
        if (!r) return r.error();
    }
    if (r->estado == 401 || r->estado == 403) return nuestro(kKickPermiso);
    if (r->estado != 200) return nuestro(kKickNo);

    std::vector<std::string> actuales;
    for (const auto& s : leer_suscripciones(*r->cuerpo)) actuales.push_back(s.second);
    // Only the missing events are requested, so a reconnection does not register the same webhooks
    // again.
    const auto faltan = kick::eventos_pendientes({std::begin(kEventosKick), std::end(kEventosKick)}, actuales);
    if (!faltan.empty()) {
        Json cuerpo = {{"events", Json(faltan)}, {"method", "webhook"}};
        auto p = pedir_kick("POST", direccion_suscripciones(), par->access, cuerpo);
        if (!p) return p.error();
        if (p->estado < 200 || p->estado >= 300) {
            anotar_alertas("alertas de Kick: " + std::to_string(p->estado) + " " +
                   p->cuerpo->dump(-1, ' ', false, Json::error_handler_t::replace));
            return nuestro(p->estado == 401 || p->estado == 403 ? kKickPermiso : kKickNo);
        }
    }

    // Kick delivers webhooks to a server, not to this program; the relay that passes them on lives
    // at the host of `intercambio`, and the access token identifies the account there.
    const auto destino = host_de(kick::configuracion().intercambio);
    if (!destino) return corte_alertas();
    auto w = chat::abrir_websocket_en(destino->first, destino->second, "/alertas", sigue,
                                      "Authorization: Bearer " + par->access + "\r\n");
    if (!w) return w.error();
    // Connected is reported only now, when both the subscriptions and the socket are in place.
    poner_estado(g, "kick", true, std::nullopt);
    auto ping = nucleo::reloj::monotono();
    auto ultimo = ping;
    std::array<std::uint8_t, kBloqueRelevo> trozo{};
    while (sigue()) {
        const auto l = w->conexion->leer(trozo);
        // A read that merely timed out is not a failure: the loop goes on, and that is what lets
        // it check `sigue`, send pings and measure the silence.
        if (l.error && !chat::es_espera(*l.error)) return ajeno(l.error->texto);
        // Zero bytes without an error is the other side closing the connection.
        if (!l.error && l.bytes == 0) return corte_alertas();
        const auto ahora = nucleo::reloj::monotono();
        if (!l.error) {
            w->pendiente.insert(w->pendiente.end(), trozo.begin(), trozo.begin() + static_cast<std::ptrdiff_t>(l.bytes));
            // Only received bytes count as life. Our own pings do not move this mark, so a dead
            // connection is noticed after 90 s.
            ultimo = ahora;
        }
        if (ahora - ping > kPingRelevo) {
            // This ping is an ordinary text message (opcode 1) with the word "ping", not the
            // protocol's own ping frame.
            if (auto e = chat::escribir_trama(*w->conexion, 0x1, bytes_relevo("ping"))) return ajeno(*e);
            ping = ahora;
        }
        if (ahora - ultimo > kSilencioRelevo) return corte_alertas();
        // One read may bring several frames or part of one: every complete frame is handled, and
        // the remainder waits in `pendiente` for the next read.
        for (;;) {
            auto t = chat::leer_trama(w->pendiente);
            if (!t) return t.error();
            if (!*t) {
                // 14 bytes is the longest websocket header (2 + 8 of length + 4 of mask). An
                // incomplete frame that already exceeds the limit plus that header can never be
                // accepted, so the buffer stops growing here.
                if (w->pendiente.size() > chat::kTopeMensaje + 14) return corte_alertas();
                break;
            }
            const auto trama = std::move(**t);
            w->pendiente.erase(w->pendiente.begin(), w->pendiente.begin() + static_cast<std::ptrdiff_t>(trama.total));
            if (trama.datos.size() > chat::kTopeMensaje) return corte_alertas();
            // Opcode 8 is a close; 9 is a ping, which must be answered with a pong (0xA) carrying
            // the same data.
            if (trama.opcode == 0x8) return corte_alertas();
            if (trama.opcode == 0x9) {
                if (auto e = chat::escribir_trama(*w->conexion, 0xA, trama.datos)) return ajeno(*e);
                continue;
            }
            if (trama.opcode != 0x1) continue;
            // A text that is not a known alert, such as an answer to our ping, gives nothing and
            // is passed over.
            if (auto a = leer_relevo({reinterpret_cast<const char*>(trama.datos.data()), trama.datos.size()}))
                encolar(g, std::move(*a));
        }
    }
    return std::nullopt;
}

// ---- Twitch -------------------------------------------------------------------------------------

std::string dominio_twitch() { return kick::variable_o("KESTRUN_TWITCH_DOMINIO", "twitch.tv"); }

// Splits the address into host, port and path, and accepts only wss. A missing path becomes "/"
// and a missing port 443.
nucleo::Resultado<chat::ConexionWebSocket> abrir_eventsub(const std::string& url, const std::function<bool()>& sigue) {
    constexpr std::string_view esquema = "wss://";
    if (!url.starts_with(esquema)) return corte_alertas();
    const std::string resto = url.substr(esquema.size());
    const auto barra = resto.find('/');
    const auto destino = chat::host_y_puerto(resto.substr(0, barra), 443);
    const std::string ruta = barra == std::string::npos ? "/" : resto.substr(barra);
    const auto dominio = dominio_twitch();
    // Only Twitch's own hosts: a reconnect address comes from the network.
    if (!destino || dominio.empty() || !destino->first.ends_with("." + dominio)) return corte_alertas();
    return chat::abrir_websocket_en(destino->first, destino->second, ruta, sigue);
}

// Attaches the four kinds of event to the EventSub session, one request each. `sesion` must come
// from that connection's welcome message, so this cannot run before it.
std::optional<nucleo::Fallo> crear_suscripciones(const std::string& sesion, const std::string& id, const std::string& access) {
    const auto c = twitch::configuracion();
    const std::array<std::pair<const char*, const char*>, 4> tipos{{{"channel.follow", "2"},
                                                                    {"channel.subscribe", "1"},
                                                                    {"channel.subscription.message", "1"},
                                                                    {"channel.subscription.gift", "1"}}};
    for (const auto& [tipo, version] : tipos) {
        Json condicion = {{"broadcaster_user_id", id}};
        // Version 2 of the follow event also wants a moderator; the broadcaster counts as one of
        // their own channel.
        if (std::string_view(tipo) == "channel.follow") condicion["moderator_user_id"] = id;
        const Json cuerpo = {{"type", tipo},
                             {"version", version},
                             {"condition", condicion},
                             {"transport", {{"method", "websocket"}, {"session_id", sesion}}}};
        auto p = kick::peticion("POST", c.api + "/eventsub/subscriptions");
        kick::con_token(p, access);
        p.cabeceras.emplace_back("Client-Id", c.cliente);
        p.cabeceras.emplace_back("Content-Type", "application/json");
        p.cuerpo = cuerpo.dump();
        auto r = twitch::respuesta_twitch(nucleo::http::enviar(p));
        if (!r) return r.error();
        // 409 says that the subscription already exists, which is as good as having made it.
        if ((r->estado >= 200 && r->estado < 300) || r->estado == 409) continue;
        anotar_alertas(std::string("alertas de Twitch, ") + tipo + ": " + std::to_string(r->estado) + " " +
               r->cuerpo->dump(-1, ' ', false, Json::error_handler_t::replace));
        // Only a refused follow subscription ends the attempt. A refused subscription event is
        // logged and the rest still work.
        if (std::string_view(tipo) == "channel.follow") return nuestro(kTwitchNo);
    }
    return std::nullopt;
}

// One whole connection to Twitch, with the same contract as intento_kick: a reason when it broke,
// nothing when it was asked to stop.
std::optional<nucleo::Fallo> intento_twitch(Grabador& g, const std::function<bool()>& sigue) {
    const auto cuenta = twitch::leer_cuenta();
    auto par = twitch::leer_tokens(cuenta.tokens);
    if (!par) return nuestro(kSinTwitchAlertas);
    // Takes `par` by reference, so the second call checks the renewed token.
    const auto validar = [&] {
        auto p = kick::peticion("GET", twitch::configuracion().oauth + "/validate");
        p.cabeceras.emplace_back("Authorization", "OAuth " + par->access);
        return twitch::respuesta_twitch(nucleo::http::enviar(p));
    };
    auto r = validar();
    if (!r) return r.error();
    if (r->estado == 401) {
        auto nuevo = twitch::renovar_twitch(g.sesion_twitch, *par);
        if (!nuevo) return nuevo.mensaje().empty() ? nuestro(kTwitchCaducada) : nuevo.error();
        par = *nuevo;
        r = validar();
        if (!r) return r.error();
    }
    if (r->estado != 200) return nuestro(kTwitchCaducada);
    const Json& j = *r->cuerpo;
    // When the answer is not an object this is j.end(), and `tiene` then says no to every scope.
    const auto alcances = j.is_object() ? j.find("scopes") : j.end();
    const auto tiene = [&](const char* s) {
        return alcances != j.end() && alcances->is_array() && std::find(alcances->begin(), alcances->end(), Json(s)) != alcances->end();
    };
    // Asked for before connecting: an older login without these scopes gets a clear message
    // instead of refused subscriptions later.
    if (!tiene("moderator:read:followers") || !tiene("channel:read:subscriptions")) return nuestro(kTwitchPermiso);

    auto w = abrir_eventsub(twitch::configuracion().eventsub, sigue);
    if (!w) return w.error();
    // Subscriptions are made once per attempt. They move to the new connection when Twitch asks
    // for a reconnection, so they are not created again there.
    bool creadas = false;
    while (sigue()) {
        auto l = leer_eventsub(g, *w);
        if (std::holds_alternative<NadaNuevo>(l)) continue;
        if (auto* c = std::get_if<Corte>(&l)) return c->motivo;
        if (auto* b = std::get_if<Bienvenida>(&l)) {
            // Twitch announces how long it may stay silent; 15 s of margin are added, so 10 s
            // announced gives a wait of 25.
            w->espera = b->segundos + 15;
            if (!creadas) {
                if (auto e = crear_suscripciones(b->sesion, cuenta.id, par->access)) return e;
                creadas = true;
            }
            poner_estado(g, "twitch", true, std::nullopt);
            continue;
        }
        // The other three kinds were handled above, so only Reconectar can be left.
        const auto url = std::get<Reconectar>(l).url;
        auto nueva = abrir_eventsub(url, sigue);
        if (!nueva) return nueva.error();
        const auto hasta = nucleo::reloj::monotono() + kPlazoReconexion;
        bool cambiada = false;
        // Both connections are read in turn until the new one says welcome, so that alerts sent in
        // between are not lost. The old one must stay open until then, because the session still
        // lives on it.
        while (sigue() && nucleo::reloj::monotono() < hasta) {
            auto ln = leer_eventsub(g, *nueva);
            if (auto* b = std::get_if<Bienvenida>(&ln)) {
                nueva->espera = b->segundos + 15;
                // What the old connection already delivered still counts before it goes.
                (void)leer_eventsub(g, *w);
                // The old socket is shut down before its object is replaced; from here the outer
                // loop reads the new one.
                w->conexion->apagar();
                *w = std::move(*nueva);
                cambiada = true;
                break;
            }
            if (auto* c = std::get_if<Corte>(&ln)) return c->motivo;
            if (std::holds_alternative<Reconectar>(ln)) return corte_alertas();
            // The old connection still counts until the new one welcomes us; its end is ignored.
            (void)leer_eventsub(g, *w);
        }
        // The empty failure stands for a requested stop: escuchar checks `sigue` first and never
        // shows it.
        if (!cambiada) return sigue() ? corte_alertas() : nucleo::Fallo{};
    }
    return std::nullopt;
}

// ---- the thread ---------------------------------------------------------------------------------

void escuchar(Grabador& g, const std::string& plataforma) {
    // Handed down to the attempts as well, so that switching the layer off or ending the stream
    // also stops a connection that is working.
    const auto sigue = [&] { return !chat::terminando() && alertas_pedidas(g, plataforma); };
    auto espera = chat::kPrimeraEspera;
    while (sigue()) {
        const auto inicio = nucleo::reloj::monotono();
        const auto error = plataforma == "twitch" ? intento_twitch(g, sigue) : intento_kick(g, sigue);
        // A requested stop is not an error: it leaves without a log line or a status change, and
        // hilo_alertas tidies up.
        if (!sigue()) return;
        // A connection that held for more than 30 s counts as a good one, so the next wait starts
        // from the shortest again.
        if (nucleo::reloj::monotono() - inicio > 30s) espera = chat::kPrimeraEspera;
        auto motivo = error && !error->mensaje.empty() ? *error : corte_alertas();
        // The log keeps the source language; the page says it in the language of each reading.
        anotar_alertas("alertas de " + plataforma + ": " + motivo.mensaje);
        poner_estado(g, plataforma, false, std::move(motivo));
        // Read before waiting and handed to esperar_reintento, so a retry asked for from this
        // point on can be told from earlier ones.
        const auto generacion = directo::reintento(g);
        // The deadline uses the current wait; the next one is worked out afterwards, so the first
        // retry gets kPrimeraEspera.
        const auto hasta = nucleo::reloj::monotono() + espera;
        espera = chat::siguiente_espera(espera);
        chat::esperar_reintento(g, hasta, generacion, sigue);
    }
}

// Takes the platform off both lists. The locks are taken one after the other, never together.
void quitar(Grabador& g, const std::string& plataforma) {
    auto& p = g.alertas_vivo;
    {
        // This `g` is the lock and hides the recorder only inside the block.
        std::lock_guard g(p.m_en_marcha);
        std::erase(p.en_marcha, plataforma);
    }
    if (auto e = p.estados.bloquear(); !e.envenenado())
        std::erase_if(*e, [&](const EstadoAlertas& x) { return x.plataforma == plataforma; });
}

void hilo_alertas(Grabador& g, const std::string& plataforma) {
    escuchar(g, plataforma);
    if (plataforma == "kick") retirar_kick(g);
    quitar(g, plataforma);
    // Must come after `quitar`: while the platform is still listed as running, lanzar_alertas
    // would skip it. It covers alerts asked for again while this thread was already on its way
    // out.
    if (!chat::terminando()) lanzar_alertas(g);
}

// The pointer looks into `j` and is good only while `j` lives unchanged. Null means missing or of
// another type, so callers need a single check.
const Json* objeto_de(const Json& j, const char* clave) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(clave);
    return it != j.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

// ---- state and wanted ---------------------------------------------------------------------------

std::vector<EstadoAlertas> estados_alertas(Grabador& g) {
    // Returns a copy, so the caller reads it without holding the lock.
    auto e = g.alertas_vivo.estados.bloquear();
    if (e.envenenado()) return {};
    return *e;
}

// Changes an existing row and never adds one: a platform already taken off by `quitar` does not
// come back through a late report.
void poner_estado(Grabador& g, const std::string& plataforma, bool conectado, std::optional<nucleo::Fallo> error) {
    auto e = g.alertas_vivo.estados.bloquear();
    if (e.envenenado()) return;
    for (auto& x : *e)
        if (x.plataforma == plataforma) {
            x.conectado = conectado;
            x.error = std::move(error);
            return;
        }
}

// Three conditions together: the stream is live, one of its outputs goes to this platform, and an
// alerts layer is on. The outputs' lock is released before the scenes' one is taken.
bool alertas_pedidas(Grabador& g, const std::string& plataforma) {
    if (!g.directo_activo.load()) return false;
    bool salida = false;
    if (auto s = g.salidas_directo.bloquear(); !s.envenenado())
        salida = std::any_of(s->begin(), s->end(), [&](const auto& x) { return x->plataforma == plataforma; });
    return salida && hay_capa_alertas(g);
}

// Can be called at any time and as often as needed: it starts only what is wanted and not yet
// running. m_en_marcha is held throughout, so two calls at once cannot start the same platform
// twice. Here the status lock is taken inside it, an order other code must keep.
void lanzar_alertas(Grabador& gr) {
    auto& p = gr.alertas_vivo;
    std::lock_guard g(p.m_en_marcha);
    for (const std::string plataforma : {"twitch", "kick"}) {
        if (!alertas_pedidas(gr, plataforma)) continue;
        if (std::find(p.en_marcha.begin(), p.en_marcha.end(), plataforma) != p.en_marcha.end()) continue;
        // Listed, and given its status row, before the thread exists: poner_estado only updates
        // rows it finds.
        p.en_marcha.push_back(plataforma);
        if (auto e = p.estados.bloquear(); !e.envenenado()) {
            // Any old row goes first, so that each platform has a single one.
            std::erase_if(*e, [&](const EstadoAlertas& x) { return x.plataforma == plataforma; });
            e->push_back({plataforma, false, std::nullopt});
        }
        if (!chat::lanzar_conexion(gr, "replayvyr-alertas-" + plataforma, [&gr, plataforma](std::stop_token) { hilo_alertas(gr, plataforma); })) {
            // Off the lists, so the next call tries again.
            nucleo::diag("replayvyr", "alertas de {}: no se pudo crear el hilo", plataforma);
            std::erase(p.en_marcha, plataforma);
            if (auto e = p.estados.bloquear(); !e.envenenado())
                std::erase_if(*e, [&](const EstadoAlertas& x) { return x.plataforma == plataforma; });
        }
    }
}

std::vector<std::string> alertas_en_marcha(Grabador& grabador) {
    auto& p = grabador.alertas_vivo;
    std::lock_guard g(p.m_en_marcha);
    return p.en_marcha;
}

// ---- readers ------------------------------------------------------------------------------------

std::pair<std::string, std::string> usuario_de(const Json& datos, const char* clave) {
    // Name and id of the person behind an alert. An anonymous or missing one gives two empty
    // strings, and the alert is still shown.
    const Json* u = objeto_de(datos, clave);
    if (!u) return {};
    if (const auto a = u->find("is_anonymous"); a != u->end() && a->is_boolean() && a->get<bool>()) return {};
    std::string nombre;
    if (const auto n = u->find("username"); n != u->end() && n->is_string()) nombre = n->get<std::string>();
    std::string id;
    if (const auto i = u->find("user_id"); i != u->end() && !i->is_null())
        id = i->is_string() ? i->get<std::string>() : i->dump(-1, ' ', false, Json::error_handler_t::replace);
    return {std::move(nombre), std::move(id)};
}

// An amount from the network, cut to 0 … kTopeCantidad: 2,500,000 gives 1,000,000, and -3, 2.5 or
// a missing key give 0.
std::uint32_t numero(const Json& o, const char* clave) {
    if (!o.is_object()) return 0;
    const auto it = o.find(clave);
    if (it == o.end() || !it->is_number_integer()) return 0;
    // Unsigned values are cut while still 64 bits wide; read as signed, the largest would turn
    // negative and end as 0.
    if (it->is_number_unsigned()) return static_cast<std::uint32_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kTopeCantidad));
    const auto n = it->get<std::int64_t>();
    return n < 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(n, kTopeCantidad));
}

// Turns one relay message into an alert. The type chooses both the kind of alert and the key under
// which the person is found; malformed text, a missing `datos` or an unknown type gives nothing.
std::optional<Alerta> leer_relevo(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j || !j->is_object()) return std::nullopt;
    const Json* datos = objeto_de(*j, "datos");
    if (!datos) return std::nullopt;
    const auto tipo_it = j->find("tipo");
    const auto id_it = j->find("id");
    if (tipo_it == j->end() || !tipo_it->is_string()) return std::nullopt;
    const auto& tipo = tipo_it->get_ref<const std::string&>();
    Alerta a;
    // The prefix keeps ids of different platforms apart. A message without an id leaves just
    // "kick:".
    a.id = "kick:" + (id_it != j->end() && id_it->is_string() ? id_it->get<std::string>() : std::string());
    a.plataforma = "kick";
    const char* clave = nullptr;
    if (tipo == "channel.followed") {
        clave = "follower";
        a.tipo = seguidor;
    } else if (tipo == "channel.subscription.new") {
        clave = "subscriber";
        a.tipo = suscripcion;
    } else if (tipo == "channel.subscription.renewal") {
        clave = "subscriber";
        a.tipo = renovacion;
        // At least one month, also when the duration is missing or 0.
        a.cantidad = std::max<std::uint32_t>(numero(*datos, "duration"), 1);
    } else if (tipo == "channel.subscription.gifts") {
        clave = "gifter";
        a.tipo = regalo;
        const auto g = datos->find("giftees");
        const std::size_t n = g != datos->end() && g->is_array() ? g->size() : 0;
        // The amount is how many people received a gift: five entries give 5, and an empty or
        // missing list still counts as 1.
        a.cantidad = static_cast<std::uint32_t>(std::clamp<std::size_t>(n, 1, kTopeCantidad));
    } else {
        return std::nullopt;
    }
    auto [nombre, usuario] = usuario_de(*datos, clave);
    a.nombre = std::move(nombre);
    a.usuario = std::move(usuario);
    return a;
}

// Pairs of id and event name from Kick's answer; a body of another shape gives an empty list.
std::vector<std::pair<std::string, std::string>> leer_suscripciones(const Json& cuerpo) {
    std::vector<std::pair<std::string, std::string>> r;
    if (!cuerpo.is_object()) return r;
    const auto d = cuerpo.find("data");
    if (d == cuerpo.end() || !d->is_array()) return r;
    for (const auto& s : *d) {
        if (!s.is_object()) continue;
        const auto id = s.find("id");
        const auto ev = s.find("event");
        std::string texto_id;
        if (id != s.end() && id->is_string()) texto_id = id->get<std::string>();
        else if (id != s.end() && id->is_number_integer()) texto_id = id->dump();
        // An entry without an id or event is kept with an empty text in its place, so callers must
        // expect empty strings.
        r.emplace_back(std::move(texto_id), ev != s.end() && ev->is_string() ? ev->get<std::string>() : std::string());
    }
    return r;
}

}  // namespace replay::alertas
