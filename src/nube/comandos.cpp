// The cloud commands of the save page's card and of the clips settings.
#include <mutex>
#include <stdexcept>

#include "configuracion/estado_nube.hpp"
#include "idioma/idioma.hpp"
#include "nube/listados.hpp"
#include "nube/nube.hpp"
#include "nube/oauth.hpp"
#include "nube/huecos.hpp"
#include "nube/restaurar.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"

namespace nube {

namespace {

// A linking waits minutes for the browser: it runs on the blocking pool, never on a worker that
// answers other calls.
Resultado<void> en_bloqueante(std::string nombre, std::function<Resultado<void>()> cuerpo) {
    // The get holds the calling thread until the body ends, which is why the commands that use
    // this are registered with asincrono.
    return nucleo::lanzar_con_respuesta<void>(std::move(nombre), std::move(cuerpo),
                                              idioma::traducir("La tarea se interrumpió"))
        .get();
}

// Shared by both connect commands. An absent argument and an unknown name are answered as errors
// before any linking starts.
Resultado<supabase::Proveedor> proveedor_de(puente::Llamada& ll) {
    auto nombre = ll.argumento<std::string>("proveedor");
    if (!nombre) return nombre.error();
    auto p = proveedor_por_nombre(*nombre);
    if (!p) return nucleo::fallo(idioma::traducir("Nube desconocida"));
    return *p;
}

// Handlers copy the pointers they need out of v, because v is gone by the time a command runs.
// Short state changes are registered with sincrono; those that hand work to the blocking pool and
// wait for it use asincrono.
void registrar_comandos(puente::Despachador& d, const Vecinos& v) {
    d.sincrono("nube_estado", [n = v.estado](puente::Llamada&) -> Resultado<Json> { return estado_json(*n); });
    d.sincrono("nube_sincronizar", [n = v.estado](puente::Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        // The argument is read before this lock is taken, so a bad call changes nothing. The
        // switch is only stored here; no sync is started.
        auto b = bloquear_local(*n);
        b->sincronizar = *si;
        b.guardar();
        return Json(nullptr);
    });
    d.sincrono("nube_desconectar", [n = v.estado, h = v.hilos](puente::Llamada&) -> Resultado<Json> {
        desconectar(*n, *h);
        return Json(nullptr);
    });
    // Has to be answerable while nube_conectar is still waiting for the browser; the two meet only
    // in the cancelar_conexion of the shared state.
    d.sincrono("nube_cancelar_conectar", [e = v.estado](puente::Llamada&) -> Resultado<Json> {
        oauth::cancelar(e->cancelar_conexion);
        return Json(nullptr);
    });
    d.sincrono("nube_clips", [n = v.estado](puente::Llamada&) -> Resultado<Json> { return estado_clips_json(estado_clips(*n)); });
    d.sincrono("nube_clips_subir", [n = v.estado](puente::Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        // Stores the switch for later uploads. Turning it off deletes nothing from the cloud, and
        // listing or deleting clips depends on a connected provider instead.
        auto b = bloquear_local(*n);
        b->clips_subir = *si;
        b.guardar();
        return Json(nullptr);
    });
    d.sincrono("nube_clips_desconectar", [n = v.estado, h = v.hilos](puente::Llamada&) -> Resultado<Json> {
        desconectar_clips(*n, *h);
        return Json(nullptr);
    });
    d.sincrono("configuracion_volver_a_elegir", [n = v.estado, conf = v.configuracion](puente::Llamada&) -> Resultado<Json> {
        // Held from reading the state to saving it, so a change made by another holder of this
        // lock in between is not overwritten with old values.
        std::lock_guard g(configuracion::bloqueo_nube(*n->ajustes));
        if (!local(*n).token) return nucleo::fallo(idioma::traducir("Conecta tu nube primero"));
        auto e = configuracion::leer_estado_nube(*n->ajustes, *conf, true);
        // Only this mark is altered; the rest of the state is saved back as it was read.
        e.pendiente = true;
        return puente::nulo(guardar_configuracion_nube(*n->ajustes, e));
    });
    d.asincrono("nube_conectar", [e = v.estado](puente::Llamada& ll) -> Resultado<Json> {
        auto p = proveedor_de(ll);
        if (!p) return p.error();
        // The linking has no value to return, so puente::nulo answers null on success and passes
        // the error on otherwise.
        return puente::nulo(en_bloqueante("nube_conectar", [e, p = *p] { return conectar(*e, p); }));
    });
    d.asincrono("nube_detalles", [n = v.estado](puente::Llamada&) -> Resultado<Json> {
        return nucleo::lanzar_con_respuesta<Json>("nube_detalles", [n] { return detalles(*n); },
                                                  idioma::traducir("La tarea se interrumpió"))
            .get();
    });
    d.asincrono("nube_quitar_equipo", [n = v.estado](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return puente::nulo(en_bloqueante("nube_quitar_equipo", [n, id = *id] { return quitar_equipo(*n, id); }));
    });
    d.asincrono("nube_remota", [n = v.estado, e = v.savevyr](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return nucleo::lanzar_con_respuesta<Json>(
                   "nube_remota",
                   [n, e, id = *id]() -> Resultado<Json> {
                       // The error goes to the page as it came; a result goes through remota_json,
                       // the same form nube_antes_de_jugar answers with.
                       auto r = consultar_remota(*n, *e, id);
                       if (!r) return r.error();
                       return remota_json(*r);
                   },
                   idioma::traducir("La tarea se interrumpió"))
            .get();
    });
    d.asincrono("nube_restaurar", [n = v.estado, e = v.savevyr, p = v.partidas, h = v.hilos](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto j = p->juego(*id);
        if (!j) return j.error();
        // Checked before any work is handed over: restoring would replace save files that a
        // running game may be using.
        if (p->abierto(*j)) return nucleo::fallo(idioma::traducir("Cierra el juego antes de restaurar una copia"));
        auto r = nucleo::lanzar_con_respuesta<bool>(
                     "nube_restaurar", [n, e, p, j = *j] { return restaurar_de_nube(*n, *e, *p, j); },
                     idioma::traducir("La tarea se interrumpió"))
                     .get();
        if (!r) return r.error();
        // Started only once the restore has returned without an error, on a thread of its own that
        // the answer does not wait for. The nullopt says that no slot was deleted.
        h->arrancar("nube_huecos", [n, e, j = *j](std::stop_token) { hilo_huecos(*n, *e, j, std::nullopt); });
        // The page gets the restore's own true or false; a false is an answer, not an error.
        return Json(*r);
    });
    // Resolves the game first, so an unknown id is answered without reaching the cloud. Unlike
    // nube_restaurar, it does not ask whether the game is open.
    d.asincrono("nube_antes_de_jugar", [n = v.estado, e = v.savevyr, p = v.partidas](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto j = p->juego(*id);
        if (!j) return j.error();
        return nucleo::lanzar_con_respuesta<Json>(
                   "nube_antes_de_jugar",
                   [n, e, p, j = *j]() -> Resultado<Json> {
                       auto r = antes_de_jugar(*n, *e, *p, j);
                       if (!r) return r.error();
                       return remota_json(*r);
                   },
                   idioma::traducir("La tarea se interrumpió"))
            .get();
    });
    // Links the cloud used for clips, which has its own connect and disconnect commands apart from
    // those of the saves.
    d.asincrono("nube_clips_conectar", [e = v.estado](puente::Llamada& ll) -> Resultado<Json> {
        auto p = proveedor_de(ll);
        if (!p) return p.error();
        return puente::nulo(en_bloqueante("nube_clips_conectar", [e, p = *p] { return conectar_clips(*e, p); }));
    });
}

}  // namespace

// Wires the area into the application; the conectar that nube_conectar calls is a different
// overload, which links an account. The checks come before the registration, so a missing state
// stops the start with a logic_error instead of failing at the first command. The returned Nube
// shares the same state as the handlers.
std::shared_ptr<Nube> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    if (!v.estado) throw std::logic_error("nube: falta su estado");
    c.anotar("nube", "hilos", v.hilos);
    if (!v.savevyr) throw std::logic_error("nube: falta el estado de las copias");
    if (!v.partidas) throw std::logic_error("nube: faltan las partidas de los juegos");
    if (!v.configuracion) throw std::logic_error("nube: falta el estado de los ajustes");
    c.anotar("nube", "partidas", v.partidas);
    registrar_comandos(d, v);
    return std::make_shared<Nube>(v.estado);
}

}  // namespace nube
