#pragma once
// The disk page's commands.
#include <memory>

#include "tiendas/diskvyr.hpp"

namespace puente {
class Despachador;
}

namespace diskvyr {

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v);

}  // namespace diskvyr
