#pragma once
// The TV server's commands, registered over its state.
#include <memory>

namespace puente {
class Despachador;
}

namespace tvvyr::web {

struct Estado;

void conectar(puente::Despachador& d, std::shared_ptr<Estado> estado);

}  // namespace tvvyr::web
