// The stream page's commands on the streaming settings: the set-up, the chosen platforms and the
// bit-rate advice.
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "replay/calculo.hpp"
#include "replay/conectar.hpp"
#include "replay/directo_plataformas.hpp"
#include "replay/directo_general.hpp"
#include "replay/directo_preparado.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/imagen_escena.hpp"
#include "replay/obs.hpp"

namespace replay {

namespace {

using puente::Llamada;

// The chosen destinations of the set-up with the output height each would send.
std::vector<DestinoAconsejado> aconsejados(const DirectoPreparado& p) {
    // Read once for the whole list, so every destination's height is worked out from the same
    // monitor size.
    const auto [ancho, alto] = tamano_monitor();
    std::vector<DestinoAconsejado> r;
    // Walking elegidas on the outside keeps the order of the choice. An id with no matching
    // destination is left out without an error, and the break takes only the first match, so a
    // destination listed twice still gives one entry per chosen id.
    for (const auto& id : p.elegidas) {
        for (const auto& d : p.destinos) {
            if (d.id != id) continue;
            r.push_back({d.id, tamano_salida(d.resolucion, ancho, alto).second});
            break;
        }
    }
    return r;
}

}  // namespace

// Registers the handlers, each with its own shared_ptr copy of what it uses. The picker, the
// thumbnail and the OBS import are registered as asynchronous, the rest as synchronous.
void conectar_directo(puente::Despachador& d, std::shared_ptr<Grabador> g, std::shared_ptr<DialogoCarpeta> dialogo) {
    d.sincrono("replay_directo_ajustes", [g](Llamada&) -> Resultado<Json> { return Json(chat::preparar_directo(*g)); });

    d.sincrono("replay_directo_elegir", [g](Llamada& ll) -> Resultado<Json> {
        auto ids = ll.argumento<std::vector<std::string>>("plataformas");
        if (!ids) return ids.error();
        auto p = elegir_plataformas(*g, *ids);
        if (!p) return p.error();
        return Json(*p);
    });

    d.sincrono("replay_directo_recomendar", [g](Llamada& ll) -> Resultado<Json> {
        auto subida = ll.argumento<double>("subida");
        if (!subida) return subida.error();
        // The page sends only its upload figure; the destinations come from a set-up prepared anew
        // on each call, so the advice follows the choice in force at that moment.
        const auto destinos = aconsejados(chat::preparar_directo(*g));
        return Json(recomendar(*subida, destinos));
    });

    d.sincrono("replay_directo_escenas", [g](Llamada& ll) -> Resultado<Json> {
        auto escenas = ll.argumento<ajustes::Escenas>("escenas");
        if (!escenas) return escenas.error();
        auto p = escena::guardar_escenas(*g, *escenas);
        if (!p) return p.error();
        return Json(*p);
    });

    d.sincrono("replay_directo_general", [g](Llamada& ll) -> Resultado<Json> {
        auto valor = ll.argumento<Json>("general");
        if (!valor) return valor.error();
        // Read as raw JSON first and parsed here, so that a bad value is reported with the
        // argument's name, the command and leer_general's own message.
        auto general = leer_general(*valor);
        if (!general) return nucleo::fallo(puente::texto_argumento_invalido("general", ll.comando(), general.mensaje()));
        auto p = guardar_general(*g, *general);
        if (!p) return p.error();
        return Json(*p);
    });

    d.asincrono("replay_directo_imagen", [dialogo](Llamada&) -> Resultado<Json> {
        auto ruta = escena::elegir_imagen(*dialogo);
        if (!ruta) return ruta.error();
        // Two layers: the outer result was checked above for failure, the inner optional may still
        // hold no path, which the page receives as null and not as an error.
        return *ruta ? Json(**ruta) : Json(nullptr);
    });

    d.asincrono("replay_directo_miniatura", [](Llamada& ll) -> Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        const auto url = escena::miniatura(*ruta);
        // A picture with no thumbnail is answered with null, so only a bad argument makes this
        // command fail.
        return url ? Json(*url) : Json(nullptr);
    });

    d.sincrono("replay_directo_obs", [](Llamada&) -> Resultado<Json> {
        const auto basic = escena::carpeta_obs();
        // Without an OBS folder the answer is an empty list, so the page gets an array in both
        // cases.
        return Json(basic ? escena::colecciones_obs(*basic) : std::vector<escena::ColeccionObs>{});
    });

    d.asincrono("replay_directo_obs_importar", [g](Llamada& ll) -> Resultado<Json> {
        auto archivo = ll.argumento<std::string>("archivo");
        if (!archivo) return archivo.error();
        auto r = escena::importar_obs(*g, *archivo);
        if (!r) return r.error();
        return Json(*r);
    });
}

}  // namespace replay
