#pragma once
// The crosshair area as the application connects it: its running state, its commands and its
// overlay thread's body.
#include <functional>
#include <memory>
#include <stop_token>

#include "mirilla/capacidades.hpp"
#include "mirilla/capas.hpp"
#include "mirilla/estado.hpp"

namespace puente {
class Despachador;
class Conexiones;
}  // namespace puente

namespace mirilla {

struct Area {
    std::shared_ptr<Estado> estado;
    std::shared_ptr<Entorno> entorno;
};

// Registers the `mirilla_*` commands and notes what the area receives (required).
// `uso_cambiado` wakes its shortcut's keeper.
std::shared_ptr<Area> conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<Entorno> entorno,
                               std::function<void()> uso_cambiado);

// The crosshair overlay of this application, until `parada`; `capas` is what the overlays share,
// `uso_cambiado` wakes its shortcut's keeper.
void hilo(std::stop_token parada, const std::shared_ptr<Area>& a, std::shared_ptr<Capas> capas,
          std::function<void()> uso_cambiado);

}  // namespace mirilla
