#pragma once
// The stores area's part in the application: it notes what the disk page receives and registers
// the area's commands (compatibility layers, Steam's download states, the disk page).
#include "puente/conexiones.hpp"
#include "tiendas/diskvyr.hpp"

namespace puente {
class Despachador;
}

namespace tiendas {

void conectar(puente::Despachador& d, puente::Conexiones& c, diskvyr::Vecinos disco);

}  // namespace tiendas
