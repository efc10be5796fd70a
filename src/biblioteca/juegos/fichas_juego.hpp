#pragma once
// The game panel's card (store facts and Steam achievements), the covers found for games that
// came without one, and the preload of the library's images into the image cache.
#include <memory>
#include <optional>
#include <string>

#include "biblioteca/biblioteca.hpp"

namespace puente {
class Despachador;
}

namespace biblioteca {

struct Vecinos;

// The Steam app id of a game: its store id for a Steam game, else the number after "/apps/" in
// its cover address. Only ASCII digits fitting 32 bits count: the id names requests and files.
std::optional<std::string> appid_de_juego(const Juego& j);

void registrar_comandos_fichas(puente::Despachador& d, std::shared_ptr<const Vecinos> v);

}  // namespace biblioteca
