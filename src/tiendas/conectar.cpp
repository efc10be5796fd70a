#include "tiendas/conectar.hpp"

#include <memory>
#include <stdexcept>

#include "tiendas/diskvyr_comandos.hpp"
#include "tiendas/proton.hpp"
#include "tiendas/steam_estados.hpp"

namespace tiendas {

void conectar(puente::Despachador& d, puente::Conexiones& c, diskvyr::Vecinos disco) {
    if (!disco.medicion) throw std::logic_error("the disk page needs its measuring state");
    c.anotar("tiendas", "ocultos_instalados", disco.ocultos);
    c.anotar("tiendas", "juego_abierto", disco.juego);
    c.anotar("tiendas", "prueba_en_curso", disco.prueba);
    proton::registrar_comandos(d);
    // No launcher's network counters are asked for until the sensor service exists: speeds come
    // from the Steam client's byte counter, its download log and Epic's staging folder.
    steam::registrar_comandos(d, std::make_shared<steam::Actualizaciones>());
    diskvyr::registrar_comandos(d, std::make_shared<const diskvyr::Vecinos>(std::move(disco)));
}

}  // namespace tiendas
