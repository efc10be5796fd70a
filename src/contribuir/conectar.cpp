/*
 * Takes the area's neighbours at start-up, notes the capabilities among them under the area's name
 * and gives all of them back as one shared, read-only set. It also answers whether aim-trainer
 * results are shared, from the contribution state.
 */
#include "contribuir/conectar.hpp"

#include <stdexcept>

#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace contribuir {

bool AimvyrCompartido::compartir_aimvyr() { return aimvyr_compartido(*envio_); }

std::shared_ptr<const Vecinos> conectar(puente::Despachador&, puente::Conexiones& c, Vecinos v) {
    // Neither of these two is noted below, so a null one is stopped here, before any note is made.
    if (!v.envio || !v.horas) throw std::logic_error("contribuir: falta el estado de envío o el de las horas");
    c.anotar("contribuir", "hall_aimvyr", v.hall);
    c.anotar("contribuir", "lugares_guardado", v.guardados);
    c.anotar("contribuir", "registros_emulados", v.emulados);
    c.anotar("contribuir", "clasificaciones", v.marcas);
    c.anotar("contribuir", "partidas_aimvyr", v.aimvyr);
    c.anotar("contribuir", "resultados_bench", v.bench);
    c.anotar("contribuir", "sesiones_medidas", v.sesiones);
    c.anotar("contribuir", "perfil_hardware", v.perfil);
    c.anotar("contribuir", "actividad", v.actividad);
    c.anotar("contribuir", "medicion_red", v.red);
    return std::make_shared<const Vecinos>(std::move(v));
}

}  // namespace contribuir
