#pragma once
// The emulator front end's commands and what it is lent.
#include <memory>
#include <optional>
#include <string>

#include "emuvyr/capacidades.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Conexiones;
class Despachador;
}

namespace emuvyr {

struct Vecinos {
    std::shared_ptr<DialogoCarpeta> dialogo;
};

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

// The work behind the folder commands. Adding: false when the picker was closed; the folder is
// appended unless it is there already (ASCII letter case ignored).
nucleo::Resultado<bool> anadir_carpeta(DialogoCarpeta& dialogo);
void quitar_carpeta(const std::string& ruta);

}  // namespace emuvyr
