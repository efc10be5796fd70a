#pragma once
// The stream alerts' connections: while a live stream to Twitch or Kick shows an alerts layer,
// one thread per platform keeps that platform's event source open (Twitch EventSub; Kick's
// webhooks relayed by the token-exchange service) and hands follows and subscriptions to the
// alert intake.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "replay/alertas.hpp"
#include "replay/conexiones_vivo.hpp"

namespace replay::alertas {

std::vector<EstadoAlertas> estados_alertas(Grabador& g);
void poner_estado(Grabador& g, const std::string& plataforma, bool conectado, std::optional<nucleo::Fallo> error);

// Live, an output to that platform, and an "alertas" layer switched on in some scene.
bool alertas_pedidas(Grabador& g, const std::string& plataforma);
// Starts the thread of every platform whose alerts are wanted and have none.
void lanzar_alertas(Grabador& g);
std::vector<std::string> alertas_en_marcha(Grabador& g);

// The four Kick events the application subscribes to, in order.
inline constexpr const char* kEventosKick[] = {"channel.followed", "channel.subscription.new",
                                               "channel.subscription.renewal", "channel.subscription.gifts"};

// A user of a Kick event's data: name and id, both empty for an anonymous one.
std::pair<std::string, std::string> usuario_de(const Json& datos, const char* clave);
// A non-negative integer field, at most 1000000; 0 otherwise.
std::uint32_t numero(const Json& objeto, const char* clave);
// One text message of the relay: the alert it carries, or nothing.
std::optional<Alerta> leer_relevo(std::string_view texto);
// The subscriptions of a Kick listing answer: (id, event) of each, in order.
std::vector<std::pair<std::string, std::string>> leer_suscripciones(const Json& cuerpo);

}  // namespace replay::alertas
