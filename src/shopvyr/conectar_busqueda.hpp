#pragma once
// The store page's search and its store links, registered over the area's state and the library
// whose games the search marks as owned.
#include <memory>

namespace biblioteca {
class Biblioteca;
}
namespace puente {
class Despachador;
}

namespace shopvyr {

class Estado;

void conectar_busqueda(puente::Despachador& d, std::shared_ptr<Estado> estado, std::shared_ptr<biblioteca::Biblioteca> biblioteca);

}  // namespace shopvyr
