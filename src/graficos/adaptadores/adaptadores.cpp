/*
 * Gives the session report a game's current settings as JSON, or nothing when ajustes_actuales
 * finds none to read.
 */
#include "graficos/adaptadores/adaptadores.hpp"

#include "graficos/graficos_editar.hpp"
#include "nucleo/json.hpp"

namespace graficos::adaptadores {

std::optional<Json> AjustesParaInforme::ajustes(const biblioteca::Juego& juego) {
    auto a = graficos_editar::ajustes_actuales(*lugares_, juego);
    if (!a) return std::nullopt;
    return Json(*a);
}

}  // namespace graficos::adaptadores
