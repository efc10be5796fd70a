/*
 * Answers come from public fields: each operation here first appends its name to llamadas, then
 * checks for a scripted failure, and only then reads or changes the state. A call that fails or
 * throws is therefore still recorded and leaves activa and tarea as they were.
 */
#include "plataforma/prueba/arranque_falso.hpp"

#include <stdexcept>

namespace plataforma::prueba {

using nucleo::fallo;

nucleo::Resultado<bool> ArranqueFalso::entrada_activa() {
    llamadas.push_back("consultar");
    if (fallo_consulta) return fallo(*fallo_consulta);
    return activa;
}

nucleo::Resultado<void> ArranqueFalso::activar_entrada() {
    llamadas.push_back("activar");
    if (fallo_activar) return fallo(*fallo_activar);
    activa = true;
    return nucleo::hecho();
}

nucleo::Resultado<void> ArranqueFalso::desactivar_entrada() {
    llamadas.push_back("desactivar");
    if (fallo_desactivar) return fallo(*fallo_desactivar);
    activa = false;
    return nucleo::hecho();
}

nucleo::Resultado<EstadoTarea> ArranqueFalso::estado_tarea() {
    llamadas.push_back("estado_tarea");
    // Tested ahead of fallo_tarea, so the exception wins when both are set.
    if (lanzar_excepcion) throw std::runtime_error("fallo dentro de la tarea");
    if (fallo_tarea) return fallo(*fallo_tarea);
    return tarea;
}

nucleo::Resultado<EstadoTarea> ArranqueFalso::pedir_activar_tarea() {
    llamadas.push_back("pedir_activar_tarea");
    if (lanzar_excepcion) throw std::runtime_error("fallo dentro de la tarea");
    if (fallo_tarea) return fallo(*fallo_tarea);
    // The state left may be other than activada: with tras_pedir holding desactivada, the caller
    // receives desactivada as a value, not a failure.
    tarea = tras_pedir.value_or(EstadoTarea::activada);
    return tarea;
}

nucleo::Resultado<void> ArranqueFalso::desactivar_tarea() {
    llamadas.push_back("desactivar_tarea");
    if (lanzar_excepcion) throw std::runtime_error("fallo dentro de la tarea");
    if (fallo_tarea) return fallo(*fallo_tarea);
    tarea = EstadoTarea::desactivada;
    return nucleo::hecho();
}

}  // namespace plataforma::prueba
