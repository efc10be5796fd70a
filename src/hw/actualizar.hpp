#pragma once
// A new hardware profile made the application's: scanned, completed with what earlier profiles
// and the user added, written to hw.json, cached and announced with the event "hw".
#include <memory>
#include <string>
#include <string_view>

#include "hw/escanear.hpp"

namespace puente {
class Despachador;
}

namespace hw {

// Two " + " lists as one: the first's names, then the second's, without repeats, blanks or USB
// concentrators, at most six.
std::string unir_listas(std::string_view primera, std::string_view segunda);

// One refresh at a time; a refresh that finds another running waits for it and announces its
// result instead of scanning again.
void actualizar(const std::shared_ptr<Maquina>& maquina);

// hw_estado, hw_panel and hw_refrescar (which starts a refresh and answers at once).
void registrar_comandos(puente::Despachador& d, std::shared_ptr<Maquina> maquina);

}  // namespace hw
