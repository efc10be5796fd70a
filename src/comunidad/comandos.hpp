#pragma once
// The community readers' commands: the community's hardware statistics.
#include <memory>

namespace puente {
class Despachador;
}

namespace comunidad {

void registrar_lectores(puente::Despachador& d);

}  // namespace comunidad
