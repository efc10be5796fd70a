#pragma once
// Twitch's EventSub WebSocket as the alert connection reads it: one step reads what arrived,
// answers pings, and turns follow and subscription notifications into alerts in the intake.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nucleo/resultado.hpp"
#include "replay/alertas.hpp"
#include "replay/directo/websocket.hpp"

namespace replay::alertas {

struct NadaNuevo {
    bool operator==(const NadaNuevo&) const = default;
};
struct Bienvenida {
    std::string sesion;
    std::uint32_t segundos = 10;  // the server's keep-alive
    bool operator==(const Bienvenida&) const = default;
};
struct Reconectar {
    std::string url;
    bool operator==(const Reconectar&) const = default;
};
struct Corte {
    // Why the connection ended: a sentence of ours with its template, or the system's own words.
    nucleo::Fallo motivo;
    bool operator==(const Corte&) const = default;
};
using LecturaEventSub = std::variant<NadaNuevo, Bienvenida, Reconectar, Corte>;

// One text message of the server: a welcome or reconnect, or the alert of a notification (in
// `alerta`); nothing for keep-alives, unknown or malformed messages.
struct MensajeEventSub {
    LecturaEventSub lectura;
    std::optional<Alerta> alerta;
};
MensajeEventSub leer_mensaje_eventsub(std::string_view texto);

// One step on the connection: a read of what arrived (the silence limit is the connection's
// `espera`), then every complete frame. Notifications go to the intake as they are read.
LecturaEventSub leer_eventsub(Grabador& g, chat::ConexionWebSocket& c);

}  // namespace replay::alertas
