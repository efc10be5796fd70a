#pragma once
// The HUD area as the application connects it: its running state, its commands, the HUD's side
// of the overlays' shortcut keeper and the temperature watcher's body.
#include <functional>
#include <memory>
#include <stop_token>

#include "hud/atajos_globales.hpp"
#include "hud/capacidades.hpp"
#include "hud/estado.hpp"

namespace configuracion {
struct Estado;
}
namespace bateria {
struct Estado;
}
namespace puente {
class Despachador;
class Conexiones;
}

namespace hud {

// What the HUD receives; all required.
struct Vecinos {
    // The shortcuts and their keeper's wake-up: the HUD's shortcut is wanted while it is in use.
    std::shared_ptr<configuracion::Estado> ajustes;
    std::shared_ptr<JuegosAbiertos> juegos;
    std::shared_ptr<Instantanea> lecturas;
    // Whether the HUD page is seen, the peripherals' battery readings, and the recorder.
    std::shared_ptr<VentanaPrincipal> ventana;
    std::shared_ptr<bateria::Estado> baterias;
    std::shared_ptr<Grabador> grabador;
    // The game in front and potato mode, for the overlay.
    std::shared_ptr<JuegoDelante> delante;
};

struct Area {
    std::shared_ptr<Estado> estado;
    Vecinos vecinos;
    // The HUD as the shortcut keeper sees it: in use while it is switched on or previewed; a
    // press hides or shows it.
    std::shared_ptr<atajos::Superpuesta> superpuesta;
};

// Registers the `hud_*` commands, `hud_estado`, `hud_lectura` and `baterias_play_vyr`, and notes
// what the area receives.
std::shared_ptr<Area> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

// The HUD overlay of this application, until `parada`; `uso_cambiado` wakes its shortcut's keeper.
void hilo(std::stop_token parada, const std::shared_ptr<Area>& a, std::function<void()> uso_cambiado);

// The temperature watcher of this application, until `parada`.
void vigilar_temperatura(std::stop_token parada, const std::shared_ptr<Area>& a);

}  // namespace hud
