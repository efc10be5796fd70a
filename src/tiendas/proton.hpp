#pragma once
// The compatibility-tool page's commands. The page and the game card's selector are shared with
// builds where those tools exist; here the reading commands answer nothing, storing and cancelling
// succeed without effect, and everything else fails with one sentence the page shows.
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}

namespace tiendas::proton {

// "Protonvyr solo está en Linux", as a failure the bridge translates.
nucleo::Fallo solo_en_linux();

void registrar_comandos(puente::Despachador& d);

}  // namespace tiendas::proton
