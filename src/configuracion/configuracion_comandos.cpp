// The general commands as the front end calls them: arguments by key, then the feature function.
#include <stdexcept>

#include <fmt/core.h>

#include "puente/despachador.hpp"
#include "configuracion/configuracion.hpp"

namespace configuracion {

namespace {

using puente::Llamada;
using nucleo::fallo;
using puente::nulo;

}  // namespace

// Every lambda that needs the neighbours captures v by value, so the shared Vecinos stays alive
// for as long as any such command is registered. The handlers dereference v->estado and
// v->supabase without a check and rely on conectar having refused null for both. They share one
// shape: read each argument, return its error at once if it did not arrive as the expected type,
// then pass the values to the feature function and wrap its result as Json.
void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v) {
    // ---- general settings ----
    d.sincrono("general_estado", [v](Llamada&) -> Resultado<Json> { return Json(estado_general(*v->estado)); });
    // Arguments are read one after another and the first bad one ends the command, so nothing is
    // changed unless both values were read. The key strings are the contract with the front end.
    d.sincrono("general_cambiar", [v](Llamada& ll) -> Resultado<Json> {
        auto bandeja = ll.argumento<bool>("bandeja");
        if (!bandeja) return bandeja.error();
        auto con = ll.argumento<bool>("con_windows");
        if (!con) return con.error();
        return nulo(general_cambiar(*v->estado, *bandeja, *con));
    });
    // Takes the whole set of neighbours rather than just the state, unlike general_cambiar above,
    // because discord_cambiar is declared to work with them.
    d.sincrono("discord_cambiar", [v](Llamada& ll) -> Resultado<Json> {
        auto activo = ll.argumento<bool>("activo");
        if (!activo) return activo.error();
        return nulo(discord_cambiar(*v, *activo));
    });
    d.sincrono("potato_al_iniciar", [v](Llamada& ll) -> Resultado<Json> {
        auto activo = ll.argumento<bool>("activo");
        if (!activo) return activo.error();
        // The test below is on the outcome of reading, not on the optional inside it. An empty
        // optional therefore passes and reaches potato_al_iniciar as "no value given", which is
        // different from false.
        auto plus = ll.argumento<std::optional<bool>>("plus");
        if (!plus) return plus.error();
        return nulo(potato_al_iniciar(*v->estado, *activo, *plus));
    });
    // The two closing switches are required booleans, while plus and reconectar may be empty. All
    // four are read before the call, so an error in the last one leaves the settings untouched.
    d.sincrono("potato_al_jugar", [v](Llamada& ll) -> Resultado<Json> {
        auto ventana = ll.argumento<bool>("cerrar_ventana");
        if (!ventana) return ventana.error();
        auto chat = ll.argumento<bool>("cerrar_chat");
        if (!chat) return chat.error();
        auto plus = ll.argumento<std::optional<bool>>("plus");
        if (!plus) return plus.error();
        auto reconectar = ll.argumento<std::optional<bool>>("reconectar");
        if (!reconectar) return reconectar.error();
        return nulo(potato_al_jugar(*v->estado, *ventana, *chat, *plus, *reconectar));
    });
    // The list must convert as a whole to strings; potato_plus_extras is not called when the
    // conversion fails.
    d.sincrono("potato_plus_extras", [v](Llamada& ll) -> Resultado<Json> {
        auto extras = ll.argumento<std::vector<std::string>>("extras");
        if (!extras) return extras.error();
        return nulo(potato_plus_extras(*v->estado, *extras));
    });
    d.sincrono("idioma_cambiar", [v](Llamada& ll) -> Resultado<Json> {
        auto codigo = ll.argumento<std::string>("idioma");
        if (!codigo) return codigo.error();
        return nulo(idioma_cambiar(*v, *codigo));
    });
    d.sincrono("actualizacion_auto", [v](Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        return nulo(actualizacion_auto(*v->estado, *si));
    });
    // Both answers of the welcome are needed before bienvenida_terminar runs, so a failed read of
    // the second cannot leave the welcome half finished.
    d.sincrono("bienvenida_terminar", [v](Llamada& ll) -> Resultado<Json> {
        auto con = ll.argumento<bool>("con_windows");
        if (!con) return con.error();
        auto contribuir = ll.argumento<bool>("contribuir");
        if (!contribuir) return contribuir.error();
        return nulo(bienvenida_terminar(*v, *con, *contribuir));
    });
    // The settings of the page pass through as raw Json, with no shape imposed at this point.
    // Nothing is captured because guardar_interfaz needs no neighbour.
    d.sincrono("configuracion_interfaz", [](Llamada& ll) -> Resultado<Json> {
        auto ajustes = ll.argumento<Json>("ajustes");
        if (!ajustes) return ajustes.error();
        return nulo(guardar_interfaz(*ajustes));
    });

    // ---- hotkeys and power ----
    d.sincrono("atajos_estado", [v](Llamada&) -> Resultado<Json> { return estado_atajos(*v->estado); });
    // Can take about a second and a half, since cambiar_atajo waits for an answer on whether the
    // new hotkey could be registered. Keep that wait in mind before moving it to a synchronous
    // command.
    d.asincrono("atajos_cambiar", [v](Llamada& ll) -> Resultado<Json> {
        auto cual = ll.argumento<std::string>("cual");
        if (!cual) return cual.error();
        auto c = cual_atajo(*cual);
        // The word is checked before the hotkey is read, so an unknown word is reported even when
        // the other argument is bad too. The message has the same form as other invalid arguments
        // and quotes the rejected word.
        if (!c)
            return fallo(puente::texto_argumento_invalido(
                "cual", ll.comando(), fmt::format("unknown variant `{}`, expected `hud` or `mirilla`", *cual)));
        // An empty optional is a valid request here: cambiar_atajo takes it as "go back to the
        // default".
        auto atajo = ll.argumento<std::optional<Atajo>>("atajo");
        if (!atajo) return atajo.error();
        return cambiar_atajo(*v->estado, *c, *atajo);
    });
    // Shutting down or restarting may first wait up to ten seconds for running save copies, so
    // this handler can hold its task that long.
    d.asincrono("sistema_energia", [v](Llamada& ll) -> Resultado<Json> {
        auto accion = ll.argumento<std::string>("accion");
        if (!accion) return accion.error();
        return nulo(sistema_energia_accion(*v, *accion));
    });
    d.sincrono("puede_suspender", [](Llamada&) -> Resultado<Json> { return Json(puede_suspender()); });
    d.sincrono("puede_hibernar", [](Llamada&) -> Resultado<Json> { return Json(puede_hibernar()); });
    d.sincrono("copias_en_marcha", [v](Llamada&) -> Resultado<Json> { return Json(copias_en_marcha(*v)); });

    // ---- luck box ----
    d.sincrono("caja_dia", [](Llamada&) -> Resultado<Json> { return caja_leer(kCajaDia); });
    // Stores the value under the same file constant that caja_dia reads, so the page gets back
    // what it saved. Any Json is accepted; its meaning belongs to the page.
    d.sincrono("caja_dia_guardar", [](Llamada& ll) -> Resultado<Json> {
        auto dia = ll.argumento<Json>("dia");
        if (!dia) return dia.error();
        return nulo(caja_guardar(kCajaDia, *dia));
    });
    d.sincrono("caja_memoria", [](Llamada&) -> Resultado<Json> { return caja_leer(kCajaMemoria); });
    d.sincrono("caja_memoria_guardar", [](Llamada& ll) -> Resultado<Json> {
        auto memoria = ll.argumento<Json>("memoria");
        if (!memoria) return memoria.error();
        return nulo(caja_guardar(kCajaMemoria, *memoria));
    });

    // ---- other general commands ----
    d.sincrono("abrir_datos", [](Llamada&) -> Resultado<Json> { return nulo(abrir_datos()); });
    // The address comes from the page, so it is not opened here directly: abrir_web compares it
    // with its list of allowed addresses first.
    d.sincrono("abrir_web", [](Llamada& ll) -> Resultado<Json> {
        auto url = ll.argumento<std::string>("url");
        if (!url) return url.error();
        return nulo(abrir_web(*url));
    });
    d.sincrono("datos_danados", [](Llamada&) -> Resultado<Json> { return Json(datos_danados()); });
    d.sincrono("fallo_pantalla", [v](Llamada& ll) -> Resultado<Json> {
        auto p = ll.argumento<std::string>("pantalla");
        if (!p) return p.error();
        // Returns nothing to report, so the answer is an explicit null. The name may be dropped
        // silently when the state is busy, and the page is not told.
        fallo_pantalla(*v->estado, *p);
        return Json(nullptr);
    });
    // A null answer means there is no notice to show, which is not an error.
    d.sincrono("aviso_remoto", [v](Llamada& ll) -> Resultado<Json> {
        auto codigo = ll.argumento<std::string>("idioma");
        if (!codigo) return codigo.error();
        return aviso_remoto(*v->supabase, *codigo);
    });
    d.sincrono("descubiertos_pendientes", [v](Llamada&) -> Resultado<Json> {
        return v->descubiertos->descubiertos_pendientes();
    });
    d.sincrono("potato_entrar", [v](Llamada&) -> Resultado<Json> {
        // Answers only when the new process could not be started.
        return nulo(v->potato->entrar_potato());
    });
    // The stress test is stopped and the window positions are stored before the restart is asked
    // for, because this process is about to be replaced. Only the outcome of the restart itself is
    // reported.
    d.sincrono("reiniciar_kestrun", [v](Llamada&) -> Resultado<Json> {
        v->estres->parar_estres();
        v->shell->guardar_ventanas();
        return nulo(v->shell->reiniciar());
    });

    // ---- settings backup ----
    // The dialog and the file work block: both run on the task that answers the command.
    d.asincrono("configuracion_exportar", [v](Llamada&) -> Resultado<Json> { return exportar_copia(*v); });
    d.asincrono("configuracion_importar", [v](Llamada&) -> Resultado<Json> { return importar_copia(*v); });

    // ---- cameras for the live scene editor ----
    d.asincrono("replay_directo_camaras", [](Llamada&) -> Resultado<Json> { return camaras(); });
}

// Takes the neighbours by value so it can hand them over to the commands at the end. The two
// states are checked first and throw before anything is noted or registered, so a failed call
// leaves the dispatcher without these commands.
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos vecinos) {
    // An alias of the parameter, not a copy: every use of v has to come before the std::move in
    // the last statement.
    const auto& v = vecinos;
    if (!v.estado) throw std::logic_error("configuracion: falta su estado");
    if (!v.supabase) throw std::logic_error("configuracion: falta el estado del servidor");
    // Each neighbour is noted under the name of the need it covers. These pointers are not tested
    // here, unlike the two states above.
    c.anotar("configuracion", "shell", v.shell);
    c.anotar("configuracion", "despertar_vigilante", v.presencia);
    c.anotar("configuracion", "contribuir_en_segundo_plano", v.contribucion);
    c.anotar("configuracion", "copias_en_marcha", v.copias);
    c.anotar("configuracion", "parar_estres", v.estres);
    c.anotar("configuracion", "entrar_potato", v.potato);
    c.anotar("configuracion", "descubiertos_pendientes", v.descubiertos);
    c.anotar("configuracion", "sincronizar_graficos", v.graficos);
    c.anotar("configuracion", "lectores_datos", v.lectores);
    // The neighbours become const and shared at this point. The const covers the set of pointers,
    // not the objects behind them, so commands can still change the state.
    registrar_comandos(d, std::make_shared<const Vecinos>(std::move(vecinos)));
}

}  // namespace configuracion
