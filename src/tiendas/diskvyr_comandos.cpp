/*
 * Registers the disk page's commands with the bridge. The handlers read what arguments they need,
 * get the games or a single game from the library, call the function that does the work and turn
 * its result into JSON; failures go back as results. They share one Vecinos, so the stop command
 * raises the same Medicion flags that the measuring run and the folder listing watch.
 */
#include "tiendas/diskvyr_comandos.hpp"

#include "nucleo/json.hpp"
#include "plataforma/acciones.hpp"
#include "puente/despachador.hpp"
#include "tiendas/carpetas.hpp"
#include "tiendas/diskvyr_medir.hpp"

namespace diskvyr {

namespace {

using nucleo::Resultado;

// Returns a copy, so the lock is held only for the lookup. A poisoned lock and an unknown id both
// give nullopt; envenenado tells them apart, so the caller must test it first.
std::optional<Juego> buscar(biblioteca::Biblioteca& b, const std::string& id, bool& envenenado) {
    auto g = b.mapa().bloquear();
    envenenado = g.envenenado();
    if (envenenado) return std::nullopt;
    auto it = g->find(id);
    if (it == g->end()) return std::nullopt;
    return it->second;
}

}  // namespace

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v) {
    d.asincrono("diskvyr_estado", [v](puente::Llamada&) -> Resultado<Json> {
        auto juegos = juegos_de_biblioteca(*v->biblioteca);
        if (!juegos) return juegos.error();
        return estado_json(estado(*juegos, *v));
    });

    d.asincrono("diskvyr_medir", [v](puente::Llamada&) -> Resultado<Json> {
        auto juegos = juegos_de_biblioteca(*v->biblioteca);
        if (!juegos) return juegos.error();
        auto e = medir(*juegos, *v);
        if (!e) return e.error();
        return estado_json(*e);
    });

    d.asincrono("diskvyr_dentro", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        auto juegos = juegos_de_biblioteca(*v->biblioteca);
        if (!juegos) return juegos.error();
        // The path comes from the caller, so it is checked against the libraries before anything
        // is listed.
        if (!tiendas::carpetas::dentro_de_biblioteca(*juegos, *ruta)) return nucleo::fallo_traducible(kFueraDeBiblioteca, {});
        return entradas_json(contenido(*ruta, *v));
    });

    d.asincrono("diskvyr_abrir", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        auto juegos = juegos_de_biblioteca(*v->biblioteca);
        if (!juegos) return juegos.error();
        return puente::nulo(abrir(*juegos, *ruta));
    });

    d.sincrono("diskvyr_parar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto dentro = ll.opcional<bool>("dentro");
        if (!dentro) return dentro.error();
        // Without the argument the measuring run is stopped; dentro = true stops the folder
        // listing instead. Either way only a flag is raised, so the reply does not wait for the
        // workers to end.
        if (dentro->value_or(false))
            parar_contenido(*v->medicion);
        else
            v->medicion->parar_pedido = true;
        return Json(nullptr);
    });

    d.sincrono("diskvyr_desinstalar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        bool envenenado = false;
        auto juego = buscar(*v->biblioteca, *id, envenenado);
        if (envenenado) return nucleo::fallo(kEnvenenado);
        if (!juego) return nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", *id}});
        auto enlace = enlace_desinstalar(*juego);
        if (!enlace) return nucleo::fallo_traducible("Enlace no permitido", {});
        return puente::nulo(plataforma::acciones()->abrir(*enlace));
    });
}

}  // namespace diskvyr
