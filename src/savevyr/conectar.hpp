#pragma once
// The save engine's part in the application: it notes what the engine received and registers the
// engine's commands.
#include <memory>

#include "puente/conexiones.hpp"

namespace puente {
class Despachador;
}

namespace savevyr {

struct Vecinos;
struct VecinosRevision;

void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<Vecinos> v,
              const VecinosRevision& revision);

}  // namespace savevyr
