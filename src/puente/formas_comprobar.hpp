#pragma once
// Checks JSON values against the declared shapes (puente/formas.hpp): the dispatcher's argument
// check, and the tests' check of every answer and event payload.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"
#include "puente/formas.hpp"

namespace puente::formas {

// Every place where `valor` differs from `forma`, one line each ("juegos[2].nombre: expected
// texto, got null"); empty when it fits. `ruta` names the value in those lines.
std::vector<std::string> comprobar(const Declaraciones& d, const Forma& forma, const Json& valor,
                                   const std::string& ruta = "");

// The bridge's rejection of a call whose arguments do not fit the command's declaration: a
// declared argument missing (and not optional) or of the wrong kind. Only the outer kind of each
// argument is checked here; what lies inside a record is the handler's to read.
std::optional<std::string> rechazo_argumentos(const Declaraciones& d, const Firma& firma, const Json& argumentos);

// The whole answer of a declared command checked (tests).
std::vector<std::string> comprobar_respuesta(std::string_view comando, const Json& respuesta);
std::vector<std::string> comprobar_evento(std::string_view evento, const Json& carga);

}  // namespace puente::formas
