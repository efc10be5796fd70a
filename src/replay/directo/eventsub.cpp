/*
 * Turns the bytes of an EventSub WebSocket into readings for the caller and alerts for the intake.
 * leer_eventsub makes one read, appends it to the connection's pendiente and cuts complete frames
 * from its front; leer_mensaje_eventsub parses the text ones. A welcome, a reconnect or a cut ends
 * the step at once, while an alert is queued and the loop goes on. Frames behind an early return
 * stay in pendiente for the next call, so the same connection object has to be passed each time.
 */
#include "replay/directo/eventsub.hpp"

#include <array>

#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace replay::alertas {

namespace {

// Kept with its template: the alerts' status says it in the language of each reading.
Corte cortado() { return Corte{nucleo::fallo_traducible("Se ha cortado", {})}; }
constexpr std::size_t kLectura = 8192;

// The pointer looks into j, so it is valid only while that document lives. Null covers a missing
// key and a value of another type alike.
const Json* objeto(const Json& j, const char* clave) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(clave);
    return it != j.end() && it->is_object() ? &*it : nullptr;
}

// Accepts null so that lookups can be chained: without metadata the type reads as empty and
// matches no branch.
std::string texto(const Json* j, const char* clave) {
    if (!j) return {};
    const auto it = j->find(clave);
    return it != j->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A positive count; 1 for 0, missing or anything else.
std::uint32_t cantidad(const Json& evento, const char* clave) {
    const auto it = evento.find(clave);
    if (it == evento.end() || !it->is_number_unsigned()) return 1;
    const auto n = it->get<std::uint64_t>();
    if (n == 0) return 1;
    // Clamped rather than cast, since 4294967296 would otherwise wrap to 0.
    return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

bool verdadero(const Json& evento, const char* clave) {
    const auto it = evento.find(clave);
    return it != evento.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

MensajeEventSub leer_mensaje_eventsub(std::string_view bytes) {
    MensajeEventSub m;
    const auto j = nucleo::json::analizar(bytes);
    if (!j) return m;
    const Json* meta = objeto(*j, "metadata");
    const std::string tipo = texto(meta, "message_type");
    const Json* carga = objeto(*j, "payload");
    const Json* sesion = carga ? objeto(*carga, "session") : nullptr;
    if (tipo == "session_welcome") {
        Bienvenida b;
        b.sesion = texto(sesion, "id");
        if (sesion) {
            const auto it = sesion->find("keepalive_timeout_seconds");
            // A missing, negative or oversized value leaves the default of 10 seconds.
            if (it != sesion->end() && it->is_number_unsigned() && it->get<std::uint64_t>() <= UINT32_MAX)
                b.segundos = static_cast<std::uint32_t>(it->get<std::uint64_t>());
        }
        m.lectura = std::move(b);
    } else if (tipo == "session_reconnect") {
        m.lectura = Reconectar{texto(sesion, "reconnect_url")};
    } else if (tipo == "notification") {
        const Json* evento = carga ? objeto(*carga, "event") : nullptr;
        if (!evento) return m;
        Alerta a;
        a.id = "twitch:" + texto(meta, "message_id");
        a.plataforma = "twitch";
        a.nombre = texto(evento, "user_name");
        a.usuario = texto(evento, "user_id");
        const std::string suscripcion = texto(meta, "subscription_type");
        if (suscripcion == "channel.follow") {
            a.tipo = seguidor;
        } else if (suscripcion == "channel.subscribe") {
            // A gifted one arrives again as its own gift event.
            if (verdadero(*evento, "is_gift")) return m;
            a.tipo = TipoAlerta::suscripcion;
        } else if (suscripcion == "channel.subscription.gift") {
            a.tipo = regalo;
            a.cantidad = cantidad(*evento, "total");
            // Anonymous gifts carry neither name nor user id, whatever the event's fields held.
            if (verdadero(*evento, "is_anonymous")) {
                a.nombre.clear();
                a.usuario.clear();
            }
        } else if (suscripcion == "channel.subscription.message") {
            a.tipo = renovacion;
            a.cantidad = cantidad(*evento, "cumulative_months");
        } else {
            return m;
        }
        // lectura stays NadaNuevo beside an alert, which is what keeps the caller's loop reading
        // frames.
        m.alerta = std::move(a);
    }
    return m;
}

LecturaEventSub leer_eventsub(Grabador& g, chat::ConexionWebSocket& c) {
    std::array<std::uint8_t, kLectura> bufer;
    const auto l = c.conexion->leer(bufer);
    // A wait error only means that nothing arrived in time; it goes on to the silence check and to
    // frames left from an earlier step.
    if (l.error && !chat::es_espera(*l.error)) return Corte{nucleo::fallo(l.error->texto)};
    // Zero bytes without an error is the other end closing the stream.
    if (!l.error && l.bytes == 0) return cortado();
    const auto ahora = nucleo::reloj::monotono();
    if (!l.error) {
        c.pendiente.insert(c.pendiente.end(), bufer.begin(), bufer.begin() + static_cast<std::ptrdiff_t>(l.bytes));
        c.actividad = ahora;
    }
    // Bytes of any kind renew actividad, so only a connection silent for longer than espera is cut
    // here.
    if (ahora - c.actividad > std::chrono::seconds(c.espera)) return cortado();

    for (;;) {
        auto t = chat::leer_trama(c.pendiente);
        if (!t) return Corte{t.error()};
        // An incomplete frame stays in pendiente until later reads bring the rest.
        if (!*t) return NadaNuevo{};
        const auto trama = std::move(**t);
        c.pendiente.erase(c.pendiente.begin(), c.pendiente.begin() + static_cast<std::ptrdiff_t>(trama.total));
        switch (trama.opcode) {
            case 0x1: {
                auto m = leer_mensaje_eventsub(
                    std::string_view(reinterpret_cast<const char*>(trama.datos.data()), trama.datos.size()));
                if (m.alerta) encolar(g, std::move(*m.alerta));
                if (!std::holds_alternative<NadaNuevo>(m.lectura)) return m.lectura;
                break;
            }
            case 0x9:
                // The pong has to carry the ping's own payload back.
                if (auto e = chat::escribir_trama(*c.conexion, 0xA, trama.datos)) return Corte{nucleo::fallo(*e)};
                break;
            case 0x8:
                return cortado();
            default:
                break;
        }
    }
}

}  // namespace replay::alertas
