#pragma once
// The game-session watcher's part in the application: what it offers other areas, and the
// connection of what it and its reactions receive.
#include <memory>

#include "biblioteca/sesiones/reacciones.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "tiendas/capacidades.hpp"

namespace biblioteca {
struct Estado;
}
namespace puente {
class Despachador;
}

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

// The reactions as the watcher hands them each change. The library's list of open games is
// published first, so what the reactions start already sees the new list.
class Reacciones final : public AlCambiar, public puente::DeArea {
public:
    Reacciones(VecinosReacciones v, std::shared_ptr<biblioteca::Estado> biblioteca);
    void cambio(const Cambio& c) override;

private:
    VecinosReacciones v_;
    std::shared_ptr<biblioteca::Estado> biblioteca_;
};

// Notes what the watcher and its reactions receive, registers the play-time and launch-options
// commands, and builds the watcher (its thread is started apart). The reactions' state, games and
// threads are the watcher's; `v.reacciones` is set here.
std::shared_ptr<Vigilante> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v, VecinosReacciones r,
                                    std::shared_ptr<biblioteca::Estado> biblioteca);

}  // namespace sesiones
