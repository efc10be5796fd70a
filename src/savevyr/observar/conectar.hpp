#pragma once
// What the save watcher offers other areas, and the connection of what its session learning and
// its running-game watcher receive.
#include <memory>

#include "configuracion/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/observar/descubiertos.hpp"
#include "savevyr/observar/juegos.hpp"

namespace puente {
class Despachador;
}

namespace savevyr::observar {

// The games seen running outside the library that wait for the user's answer.
class PendientesDescubiertos final : public configuracion::Descubiertos, public puente::DeArea {
public:
    explicit PendientesDescubiertos(std::shared_ptr<RegistroDescubiertos> registro)
        : DeArea("savevyr/observar"), registro_(std::move(registro)) {}
    Json descubiertos_pendientes() override;

private:
    std::shared_ptr<RegistroDescubiertos> registro_;
};

// Notes what the session learning receives and builds it.
std::shared_ptr<Aprendizaje> conectar_aprendizaje(puente::Conexiones& c, VecinosAprendizaje v);

// Notes what the running-game watcher receives, registers the discoveries' commands, and builds
// the watcher (its thread starts apart).
std::shared_ptr<VigilanteJuegos> conectar_descubrir(puente::Despachador& d, puente::Conexiones& c, VecinosJuegos v);

}  // namespace savevyr::observar
