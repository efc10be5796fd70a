#pragma once
// The save engine's commands and what it needs of its neighbours.
#include <memory>

namespace biblioteca {
class Biblioteca;
}
namespace puente {
class Despachador;
}

namespace savevyr {

class Estado;

struct Vecinos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<Estado> estado;
};

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Vecinos> v);

}  // namespace savevyr
