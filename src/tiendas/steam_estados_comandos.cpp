/*
 * Turns the download states into positional JSON arrays keyed by library id and serves them
 * through one synchronous command.
 */
#include <cmath>

#include <fmt/format.h>

#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "tiendas/steam_estados.hpp"

namespace tiendas::steam {

namespace {

Json numero_json(std::optional<double> v) { return v && std::isfinite(*v) ? Json(*v) : Json(nullptr); }

// A percentage keeps the digits it has as a 32-bit number (33.333332, not 33.33333206176758).
Json porcentaje_json(std::optional<float> v) {
    // fmt writes the shortest decimal that reads back as the same float, and stod takes that text
    // as a double. Infinities and NaN leave before that, as null.
    if (!v || !std::isfinite(*v)) return nullptr;
    return Json(std::stod(fmt::format("{}", *v)));
}

}  // namespace

Json estados_json(const EstadosActualizacion& e) {
    Json j = Json::object();
    for (const auto& [id, est] : e) {
        nucleo::json::anadir_nueva(j, id,
                                   Json::array({est.estado, porcentaje_json(est.porcentaje), numero_json(est.velocidad),
                                                est.restante ? Json(*est.restante) : Json(nullptr)}));
    }
    return j;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Actualizaciones> a) {
    // The handler's own copy of the shared pointer keeps the estimators and their samples alive
    // for as long as the handler exists.
    d.sincrono("estados_actualizacion", [a](puente::Llamada&) -> nucleo::Resultado<Json> {
        return estados_json(estados_actualizacion(*a));
    });
}

}  // namespace tiendas::steam
