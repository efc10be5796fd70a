/*
 * Judges a game against this PC by its requirements, as a verdict in text, or by its name as well,
 * as a frame-rate estimate, and leaves the rules of both to the functions of comunidad.
 */
#include "shopvyr/lootvyr_rendimiento.hpp"

#include "comunidad/requisitos.hpp"
#include "fichas/capacidades.hpp"

namespace lootvyr {

std::string veredicto_requisitos(requisitos::Equipo& equipo, const std::optional<requisitos::Req>& minimo,
                                 const std::optional<requisitos::Req>& recomendado) {
    auto hw = equipo.leer_hw();
    // Settled before the entry is built, since perfil_de needs a record to work on: without one
    // the requirements are not looked at.
    if (!hw) return "sin_datos";
    comunidad::Entrada entrada;
    entrada.minimo = minimo;
    entrada.recomendado = recomendado;
    return comunidad::veredicto_requisitos(comunidad::perfil_de(*hw), entrada);
}

std::optional<comunidad::Estimacion> estimacion_por_nombre(requisitos::Equipo& equipo,
                                                           const savevyr::bd_vornelle::Tablas* tablas,
                                                           const std::string& nombre,
                                                           const std::optional<requisitos::Req>& minimo,
                                                           const std::optional<requisitos::Req>& recomendado) {
    return comunidad::resumen_juego(equipo, tablas, "", nombre, minimo, recomendado);
}

}  // namespace lootvyr
