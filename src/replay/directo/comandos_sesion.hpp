#pragma once
// The stream's own commands: start, stops, status, scene and one destination's save.
#include <functional>
#include <memory>

#include "nucleo/json_fwd.hpp"

namespace puente {
class Despachador;
}
namespace replay {
struct Grabador;
}

namespace replay::directo {

// The live stream's status record as the page polls it. A destination live for more than two
// seconds on one stalled write shows as in trouble.
Json estado_directo(Grabador& g);

// The live test run on or off: the capture runs without a game and the scenes' chat connections
// as if live.
void probar(Grabador& g, bool si);

// replay_directo_chat: the messages' version, the messages the chat box filter lets through, and
// the chat box settings in force (null before a scene set was applied).
Json chat_directo(Grabador& g);

// `ventana_chat`: runs after the chat and alert connections follow a new scene set, for the live
// chat window, which the chat windows' object owns.
void conectar_sesion(puente::Despachador& d, std::shared_ptr<Grabador> g, std::function<void()> ventana_chat);

}  // namespace replay::directo
