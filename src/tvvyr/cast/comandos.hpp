#pragma once
// The Chromecast commands built so far: the search.
namespace puente {
class Despachador;
}

namespace tvvyr::cast {

void registrar_comandos(puente::Despachador& d);

}  // namespace tvvyr::cast
