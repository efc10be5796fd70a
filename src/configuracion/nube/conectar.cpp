// The settings' cloud commands, and what the area receives from the application.
#include <mutex>

#include "configuracion/nube/ajustes_nube.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"

namespace configuracion {

namespace {

Json aplicada_json(const std::optional<Aplicada>& a) { return a ? Json(*a) : Json(nullptr); }

// Each waits on the settings' cloud lock and the network: the blocking pool, never a worker
// that answers other calls.
Resultado<Json> en_bloqueante(std::string nombre, std::function<Resultado<Json>()> cuerpo) {
    // get() holds the calling thread until the body has finished, so the command answers with the
    // body's own result.
    return nucleo::lanzar_con_respuesta<Json>(std::move(nombre), std::move(cuerpo),
                                              idioma::traducir("La tarea se interrumpió"))
        .get();
}

}  // namespace

std::shared_ptr<SincronizacionNube> conectar_nube(puente::Despachador& d, puente::Conexiones& c, VecinosNube v) {
    // Every command dereferences these two states, so a missing one stops the wiring here, before
    // any command is registered.
    if (!v.servicios.nube) throw std::logic_error("configuracion/nube: falta el estado de la nube");
    if (!v.servicios.aplicar.estado) throw std::logic_error("configuracion/nube: falta el estado de los ajustes");
    c.anotar("configuracion/nube", "graficos_compartidos", v.graficos);
    c.anotar("configuracion/nube", "grafica_del_equipo", v.servicios.grafica);
    c.anotar("configuracion/nube", "graficos", v.servicios.aplicar.graficos);
    c.anotar("configuracion/nube", "lectores", v.servicios.aplicar.lectores);
    // The handlers and their tasks share this one constant copy and keep it alive through the
    // pointer. It is taken before `v` is moved into the returned object.
    auto s = std::make_shared<const ServiciosNube>(v.servicios);

    d.asincrono("configuracion_pendiente", [s](puente::Llamada&) -> Resultado<Json> {
        return en_bloqueante("configuracion_pendiente", [s]() -> Resultado<Json> {
            auto o = pendiente_nube(*s);
            if (!o) return o.error();
            // Two layers are unwrapped: the error was returned above, and an empty optional,
            // meaning there is no offer, becomes null.
            return *o ? Json(**o) : Json(nullptr);
        });
    });
    d.asincrono("configuracion_elegir", [s](puente::Llamada& ll) -> Resultado<Json> {
        // Arguments are read before the task starts and captured by value, so the body does not
        // touch the call object and a bad argument fails without waiting for the lock.
        auto opcion = ll.argumento<std::string>("opcion");
        if (!opcion) return opcion.error();
        auto apartados = ll.opcional<std::vector<std::string>>("apartados");
        if (!apartados) return apartados.error();
        return en_bloqueante("configuracion_elegir", [s, o = *opcion, a = *apartados]() -> Resultado<Json> {
            // elegir_nube expects its caller to hold this lock. The other two commands take it
            // inside their functions, and since the mutex is not recursive, a guard added around
            // those would deadlock.
            std::lock_guard bloqueo(bloqueo_nube(*s->nube->ajustes));
            auto r = elegir_nube(*s, o, a);
            if (!r) return r.error();
            return aplicada_json(*r);
        });
    });
    d.asincrono("configuracion_recuperar", [s](puente::Llamada&) -> Resultado<Json> {
        return en_bloqueante("configuracion_recuperar", [s]() -> Resultado<Json> {
            auto r = recuperar_de_nube(*s);
            if (!r) return r.error();
            return aplicada_json(*r);
        });
    });
    return std::make_shared<SincronizacionNube>(std::move(v));
}

}  // namespace configuracion
