#pragma once
// Keeps the overlays' two global shortcuts registered with the platform and tells the settings
// area whether the system accepted each one. At start and after every change of the shortcuts it
// makes one attempt; while an overlay is not in use its shortcut is released again at once, so
// the state always says whether the current shortcut would work.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "puente/conexiones.hpp"

namespace configuracion {
struct Estado;
}

namespace plataforma {
class TeclasGlobales;
}

namespace hud {

struct RegistroAtajo {
    bool registrado = false;
    std::string motivo;  // why not, as the system said
};

// Takes the overlay's shortcut (`cual` 0 the HUD's, 1 the crosshair's) as the settings hold it,
// under `id`, releasing first whatever `id` held, and records whether it works for the shortcut
// commands to tell.
RegistroAtajo registrar_atajo(plataforma::TeclasGlobales& teclas, configuracion::Estado& ajustes, int cual, int id);

}  // namespace hud

namespace hud::atajos {

// Identifiers of the two shortcuts with the platform.
inline constexpr int kIdHud = 18517;
inline constexpr int kIdMirilla = 19785;

// One overlay as its shortcut needs it: whether it is in use, and what a press does.
class Superpuesta {
public:
    virtual ~Superpuesta() = default;
    virtual bool en_uso() = 0;
    virtual void pulsado() = 0;
};

// What the overlays lend, index 0 HUD, 1 crosshair, and the settings state that holds the
// shortcuts and their registration; all required.
struct Vecinos {
    std::array<std::shared_ptr<Superpuesta>, 2> superpuestas;
    std::shared_ptr<configuracion::Estado> ajustes;
};

class Guardian {
public:
    // Every overlay is required (std::logic_error otherwise).
    Guardian(std::shared_ptr<plataforma::TeclasGlobales> teclas, Vecinos v);

    // One pass for one shortcut (0 HUD, 1 crosshair): registers it again when the shortcuts
    // changed since its last pass (or on the first), records the answer, and holds or releases
    // it as its overlay is in use or not.
    void pasada(int indice);

    // The overlay's thread: a pass at start, then one each time the shortcuts or an overlay's
    // use change, asleep in between, until `parada`.
    void vigilar(int indice, std::stop_token parada);

    // An overlay tells that it came into use or left it.
    void uso_cambiado();

    // Delivers presses to the overlays until `parada`; ends at once when there is no display.
    void escuchar(std::stop_token parada);

private:
    std::shared_ptr<plataforma::TeclasGlobales> teclas_;
    Vecinos v_;
    std::mutex m_;
    std::array<std::optional<std::uint32_t>, 2> visto_;  // the change counter at the last attempt
    std::array<bool, 2> tomado_{false, false};
};

// Notes what the shortcuts receive and builds their keeper.
std::shared_ptr<Guardian> conectar(puente::Conexiones& c, std::shared_ptr<plataforma::TeclasGlobales> teclas,
                                   Vecinos v);

}  // namespace hud::atajos
