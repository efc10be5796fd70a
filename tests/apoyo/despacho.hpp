#pragma once
// A command dispatcher for tests, and calls to it as the front end makes them. Asynchronous
// commands run on the calling thread, so every answer is there when a call returns.
#include <functional>
#include <string>

#include "puente/despachador.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class Despacho {
protected:
    puente::Despachador d{[](std::string, std::function<void()> f) { f(); }};

    // One call from the main window; the test fails unless exactly one answer came back.
    puente::Respuesta llamar(const std::string& comando, Json argumentos = Json::object());
    // The error sentence of a call that must be rejected; the test fails when it is accepted.
    std::string error(const std::string& comando, Json argumentos = Json::object());
};

}  // namespace apoyo
