#pragma once
// How a game that need not be in the library does on this PC: its requirements' verdict and the
// frame-rate estimate, as the store's card and the deals' detail show them.
#include <optional>
#include <string>

#include "comunidad/estimacion.hpp"
#include "fichas/requisitos.hpp"

namespace requisitos {
class Equipo;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}

namespace lootvyr {

// "recomendado", "minimo", "no" or "sin_datos" (also without this PC's record).
std::string veredicto_requisitos(requisitos::Equipo& equipo, const std::optional<requisitos::Req>& minimo,
                                 const std::optional<requisitos::Req>& recomendado);

// The estimate of a game without a Steam app id.
std::optional<comunidad::Estimacion> estimacion_por_nombre(requisitos::Equipo& equipo,
                                                           const savevyr::bd_vornelle::Tablas* tablas,
                                                           const std::string& nombre,
                                                           const std::optional<requisitos::Req>& minimo,
                                                           const std::optional<requisitos::Req>& recomendado);

}  // namespace lootvyr
