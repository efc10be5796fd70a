#pragma once
// What the save watcher offers other areas.
#include "configuracion/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace savevyr::observar {

// The games seen running outside the library that wait for the user's answer.
class PendientesDescubiertos final : public configuracion::Descubiertos, public puente::DeArea {
public:
    PendientesDescubiertos() : DeArea("savevyr/observar") {}
    Json descubiertos_pendientes() override;
};

}  // namespace savevyr::observar
