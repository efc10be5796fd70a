#pragma once
// What the game-session watcher offers other areas.
#include <memory>

#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "tiendas/capacidades.hpp"

namespace sesiones {

struct Estado;

// Whether a library game runs now, as the watcher's last pass saw it.
class JuegosEnMarcha final : public diskvyr::JuegoAbierto, public savevyr::JuegoAbierto, public puente::DeArea {
public:
    explicit JuegosEnMarcha(std::shared_ptr<Estado> estado);
    bool juego_abierto() override;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace sesiones
