#include "savevyr/observar/conectar.hpp"

#include "savevyr/observar/descubiertos.hpp"

namespace savevyr::observar {

Json PendientesDescubiertos::descubiertos_pendientes() { return pendientes_json(); }

}  // namespace savevyr::observar
