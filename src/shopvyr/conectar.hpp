#pragma once
// The deals area's commands, registered over its state.
#include <memory>

namespace puente {
class Despachador;
}

namespace shopvyr {

class Estado;

void conectar(puente::Despachador& d, std::shared_ptr<Estado> estado);

}  // namespace shopvyr
