#pragma once
// The library's commands: the listing and the saved listing, launching, launch options, the games
// without a launcher, and the Game Pass list.
#include <memory>

#include "biblioteca/juegos/estado.hpp"

namespace puente {
class Despachador;
}

namespace biblioteca {

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v);

// The blocking work of `listar_juegos`: the update, the library file when there is a data folder,
// then the map. A poisoned map fails with the bridge's lock sentence.
nucleo::Resultado<std::vector<Juego>> listar_juegos(const Vecinos& v);

}  // namespace biblioteca
