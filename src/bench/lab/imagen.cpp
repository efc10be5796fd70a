/*
 * Registers the call that saves an image sent as Base64. The handler checks both arguments and
 * decodes the data, then runs the save dialog on a separate task and waits for its result. The
 * answer is the chosen path, null, or the error of the step that failed.
 */
#include "bench/lab/imagen.hpp"

#include "bench/estres_dialogo.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/base64.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"

namespace bench::lab {

void conectar_imagen(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<estres::DialogoGuardar> dialogo) {
    c.anotar("bench", "dialogo_imagen", dialogo);
    d.asincrono("bench_guardar_imagen", [dialogo](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto datos = ll.argumento<std::string>("datos");
        if (!datos) return datos.error();
        // Bad Base64 is refused here, before any dialog opens.
        auto bytes = nucleo::decodificar_base64(*datos);
        if (!bytes) return bytes.error();
        // The dialog holds its thread until the user answers: never a worker that answers other calls.
        auto r = nucleo::lanzar_con_respuesta<std::optional<std::string>>(
                     "bench_guardar_imagen",
                     [dialogo, nombre = std::move(*nombre), bytes = std::move(*bytes)]() {
                         return estres::guardar_donde_elija(*dialogo, idioma::traducir("Guardar la imagen"), nombre,
                                                            "PNG", "png", bytes);
                     },
                     idioma::traducir("La tarea se interrumpió"))
                     .get();
        if (!r) return r.error();
        // An empty optional inside a successful result means nothing was chosen, which is an
        // answer and not an error.
        if (!*r) return Json(nullptr);
        return Json(**r);
    });
}

}  // namespace bench::lab
