#include "contribuir/conectar.hpp"

#include <stdexcept>

#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace contribuir {

bool AimvyrCompartido::compartir_aimvyr() { return aimvyr_compartido(*envio_); }

std::shared_ptr<const Vecinos> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    if (!v.envio) throw std::logic_error("contribuir: falta el estado de envío");
    c.anotar("contribuir", "hall_aimvyr", v.hall);
    auto vecinos = std::make_shared<const Vecinos>(std::move(v));
    d.sincrono("aimvyr_hall", [vecinos](puente::Llamada&) -> nucleo::Resultado<Json> {
        return Json(estado_compartir(*vecinos));
    });
    return vecinos;
}

}  // namespace contribuir
