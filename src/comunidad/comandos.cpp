#include "comunidad/comandos.hpp"

#include "comunidad/estadisticas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace comunidad {

void registrar_lectores(puente::Despachador& d) {
    // Never refused: the page draws "sin_datos" as its own empty state.
    d.asincrono("estadisticas_hw", [](puente::Llamada&) -> nucleo::Resultado<Json> {
        return estadisticas_hw(nucleo::carpeta_datos());
    });
}

}  // namespace comunidad
