#pragma once
// The Chromecast commands: the search, sending the picture, stopping and the cast's state.
#include <memory>

namespace puente {
class Despachador;
}
namespace tvvyr::web {
struct Estado;
}

namespace tvvyr::cast {

void registrar_comandos(puente::Despachador& d, std::shared_ptr<web::Estado> web);

}  // namespace tvvyr::cast
