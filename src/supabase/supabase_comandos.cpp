// The commands of the backend client.

#include <stdexcept>

#include "puente/despachador.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/tareas.hpp"
#include "supabase/supabase.hpp"

namespace supabase {

namespace {

using puente::nulo;

}  // namespace

// Each handler captures its own copy of the shared pointer, so the one `Vecinos` object stays
// alive as long as a handler does, and all of them see the same state. Handlers that take
// arguments read every one first and return the first error, so a bad call has no effect.
void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v) {
    d.sincrono("contribuir_estado", [v](puente::Llamada&) -> Resultado<Json> {
        Json j = estado_envio(*v->estado);
        j["destino"] = v->contribuciones->hay_destino();
        return j;
    });

    d.sincrono("contribuir_cambiar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto activado = ll.argumento<bool>("activado");
        if (!activado) return activado.error();
        // A switch that could not be stored starts nothing.
        if (auto r = cambiar_contribuir(v->estado, *activado); !r) return r.error();
        // Switching off ends here: the choice is already stored and no pass is started.
        if (!*activado) return Json(nullptr);
        // The library lock is held only while its games are copied, never while sending.
        auto juegos = v->biblioteca->copia();
        // The switch was stored before this point, so this error means that no pass started, not
        // that the setting was refused: it stays on.
        if (!juegos) return nucleo::fallo("poisoned lock: another task failed inside");
        v->contribuciones->pasada_contribucion(std::move(*juegos));
        return Json(nullptr);
    });

    d.sincrono("fallo_interfaz", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto mensaje = ll.argumento<std::string>("mensaje");
        if (!mensaje) return mensaje.error();
        auto donde = ll.argumento<std::string>("donde");
        if (!donde) return donde.error();
        auto pila = ll.argumento<std::string>("pila");
        if (!pila) return pila.error();
        // Answered at once: anonymising a long report is work for the pool, not for the window's
        // thread, which would freeze every window while it runs.
        nucleo::lanzar_bloqueante("fallo_interfaz", [e = v->estado, m = std::move(*mensaje), d = std::move(*donde),
                                                     p = std::move(*pila)] { reportar_fallo(e, "interfaz", m, d, p); });
        // Null only says that the report was handed to the pool. Whether it was then queued or
        // sent never reaches the caller.
        return Json(nullptr);
    });

    d.sincrono("idioma_pedido", [v](puente::Llamada&) -> Resultado<Json> { return Json(idioma_pedido(*v->estado)); });

    // Unlike `fallo_interfaz`, the sending runs inside the handler, so its outcome is the answer
    // the caller gets.
    d.asincrono("sugerencia_enviar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto tipo = ll.argumento<std::string>("tipo");
        if (!tipo) return tipo.error();
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        auto contacto = ll.argumento<std::string>("contacto");
        if (!contacto) return contacto.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        return nulo(enviar_sugerencia(*v->estado, *tipo, *texto, *contacto, *idioma));
    });

    d.asincrono("idioma_pedir", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto pedido = ll.argumento<std::string>("pedido");
        if (!pedido) return pedido.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        return nulo(pedir_idioma(*v->estado, *pedido, *idioma));
    });

    d.asincrono("aimvyr_ticket", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto modo = ll.argumento<std::string>("modo");
        if (!modo) return modo.error();
        auto duracion = ll.opcional<std::uint32_t>("duracion");
        // This tests whether the argument could be read, not whether a duration was given; what
        // was read goes on to `ticket_aimvyr` as it is.
        if (!duracion) return duracion.error();
        auto t = ticket_aimvyr(v->aimvyr->compartir_aimvyr(), *modo, *duracion);
        // Having no ticket is an ordinary answer, null, and not an error, so the caller has to
        // check for it.
        return t ? Json(*t) : Json(nullptr);
    });
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos vecinos) {
    // Checked before anything is registered, because the handlers dereference `estado` without
    // looking. A throw here leaves both `c` and `d` untouched.
    if (!vecinos.estado) throw std::logic_error("supabase: falta su estado");
    c.anotar("supabase", "pasada_contribucion", vecinos.contribuciones);
    c.anotar("supabase", "compartir_aimvyr", vecinos.aimvyr);
    // This comes last because it moves `vecinos` away, and the two `anotar` calls above still read
    // its members.
    registrar_comandos(d, std::make_shared<const Vecinos>(std::move(vecinos)));
}

}  // namespace supabase
