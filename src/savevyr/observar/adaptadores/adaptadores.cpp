/*
 * Passes both calls of the session interface unchanged to the shared learning object, which holds
 * the state and does the locking.
 */
#include "savevyr/observar/adaptadores/adaptadores.hpp"

#include "savevyr/observar/aprender.hpp"

namespace savevyr::observar::adaptadores {

void AprendizajeDeGuardados::vigilar_carpetas(const biblioteca::Juego& juego) { a_->vigilar_carpetas(juego); }

void AprendizajeDeGuardados::aprender_ubicaciones(const std::optional<biblioteca::Juego>& ultimo) {
    a_->aprender_ubicaciones(ultimo);
}

}  // namespace savevyr::observar::adaptadores
