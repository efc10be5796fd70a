#pragma once
// The loopback channel through which the front end's browser tests reach the real application
// object on the headless shell. It checks a per-run token, prints "CANAL <port> <token>" once
// ready, then serves until POST /parar (or ten minutes):
//   POST /invocar  {cmd, args}   → {exito, valor}: the command's answer, or its error text
//   GET  /eventos?desde=N        → [[n, name, payload], ...]: the events sent since the n-th
//   GET  /estado                 → {ventanas, vistas, raiz, datos, ahora}: what the headless shell
//                                  holds, the machine's root folder, the data folder and the
//                                  machine's clock (Unix milliseconds)
//   POST /emitir   {nombre, carga}  sends an event as the native side would
//   POST /dialogo  {ruta}        the next file dialog's answer: a path inside the machine's root
//                                  (relative to it, or absolute under it), or null for a cancelled
//                                  dialog (with none queued, dialogs cancel)
//   POST /soltar                 the calls of the commands the test holds back (see servir_canal)
//                                  go on to the application, and later ones are no longer held
//   POST /parar
//   POST /prueba/<what> {...}    → {exito, valor}: the fixture's own step, when the test gives one
// Every request carries the token in the "X-Kestrun-Token" header; any other gets 403. Calls and
// fixture steps run on the caller's thread, which stands in for the interface thread.
#include <functional>
#include <set>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace apoyo {

// A fixture step: what (the path after "/prueba/") and its body; its answer, or its failure.
using PasoFixture = std::function<nucleo::Resultado<Json>(const std::string& que, const Json& cuerpo)>;

// Calls of the commands in `retenidos` wait, unanswered, until POST /soltar: a native side slow to
// answer them. With `espacio_red` (an open descriptor of a network namespace) the channel listens
// in that namespace while the calling thread, and the application, stay in their own.
void servir_canal(AplicacionPrueba& a, plataforma::prueba::Maquina& maquina, const PasoFixture& paso = {},
                  std::set<std::string> retenidos = {}, int espacio_red = -1);

}  // namespace apoyo
