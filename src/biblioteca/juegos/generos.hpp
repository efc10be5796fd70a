#pragma once
// The genres the library and statistics pages group games by: the ones stored with the game cards,
// and the background completion of the cards still missing.
#include <memory>
#include <string>
#include <vector>

namespace puente {
class Despachador;
}

namespace biblioteca {

struct Vecinos;

// Starts the card completion for these Steam app ids unless one is running (then nothing
// happens: the ids are not queued). False when nothing was started.
bool completar_generos(const Vecinos& v, std::vector<std::string> appids);

void registrar_comandos_generos(puente::Despachador& d, std::shared_ptr<const Vecinos> v);

}  // namespace biblioteca
