/*
 * Registers two asynchronous page commands: one reads the hardware statistics from the data
 * folder, the other looks a game up in the library and estimates its frame rate.
 */
#include "comunidad/comandos.hpp"

#include "biblioteca/biblioteca.hpp"
#include "comunidad/estadisticas.hpp"
#include "comunidad/estimacion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace comunidad {

void registrar_lectores(puente::Despachador& d, Lectores v) {
    // Never refused: the page draws "sin_datos" as its own empty state.
    d.asincrono("estadisticas_hw", [](puente::Llamada&) -> nucleo::Resultado<Json> {
        return estadisticas_hw(nucleo::carpeta_datos());
    });
    // Shared with the handler, which runs after this function has returned.
    auto c = std::make_shared<Lectores>(std::move(v));
    d.asincrono("fps_estimados", [c](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        std::string nombre;
        std::optional<std::string> carpeta;
        {
            // Name and folder are copied out so the library is not locked during the estimate.
            auto g = c->biblioteca->mapa().bloquear();
            auto it = g->find(*id);
            if (it == g->end()) return Json(nullptr);
            nombre = it->second.nombre;
            carpeta = it->second.carpeta;
        }
        auto e = tarea_fps_estimados(*c->equipo, *c->comparacion, c->tablas.get(), *id, nombre, carpeta);
        // Null covers both an unknown game and one with no estimate; a missing id is an error.
        return e ? escribir_estimacion_fps(*e) : Json(nullptr);
    });
}

}  // namespace comunidad
