// The general commands as the front end calls them: arguments by key, then the feature function.
#include <fmt/core.h>

#include "puente/despachador.hpp"
#include "configuracion/configuracion.hpp"

namespace configuracion {

namespace {

using puente::Llamada;
using nucleo::fallo;

Resultado<Json> nulo(const Resultado<void>& r) {
    if (!r) return r.error();
    return Json(nullptr);
}

// A command whose work belongs to an area that has not installed its service yet answers as the
// dispatcher does for areas not built: plainly, never as a silent success.
Resultado<Json> sin_servicio(const Llamada& ll) {
    const auto* e = puente::buscar_comando(ll.comando());
    if (!e) return fallo(puente::texto_no_encontrado(ll.comando()));
    return fallo(puente::Despachador::texto_sin_construir(*e));
}

#define ARG(var, tipo, nombre)                  \
    auto var = ll.argumento<tipo>(nombre);      \
    if (!var) return var.error()

}  // namespace

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v) {
    // ---- general settings ----
    d.sincrono("general_estado", [](Llamada&) -> Resultado<Json> { return Json(estado_general()); });
    d.sincrono("general_cambiar", [](Llamada& ll) -> Resultado<Json> {
        ARG(bandeja, bool, "bandeja");
        ARG(con, bool, "con_windows");
        return nulo(general_cambiar(*bandeja, *con));
    });
    d.sincrono("discord_cambiar", [v](Llamada& ll) -> Resultado<Json> {
        ARG(activo, bool, "activo");
        discord_cambiar(*v, *activo);
        return Json(nullptr);
    });
    d.sincrono("potato_al_iniciar", [](Llamada& ll) -> Resultado<Json> {
        ARG(activo, bool, "activo");
        ARG(plus, std::optional<bool>, "plus");
        potato_al_iniciar(*activo, *plus);
        return Json(nullptr);
    });
    d.sincrono("potato_al_jugar", [](Llamada& ll) -> Resultado<Json> {
        ARG(ventana, bool, "cerrar_ventana");
        ARG(chat, bool, "cerrar_chat");
        ARG(plus, std::optional<bool>, "plus");
        ARG(reconectar, std::optional<bool>, "reconectar");
        potato_al_jugar(*ventana, *chat, *plus, *reconectar);
        return Json(nullptr);
    });
    d.sincrono("potato_plus_extras", [](Llamada& ll) -> Resultado<Json> {
        ARG(extras, std::vector<std::string>, "extras");
        potato_plus_extras(*extras);
        return Json(nullptr);
    });
    d.sincrono("idioma_cambiar", [v](Llamada& ll) -> Resultado<Json> {
        ARG(codigo, std::string, "idioma");
        idioma_cambiar(*v, *codigo);
        return Json(nullptr);
    });
    d.sincrono("actualizacion_auto", [](Llamada& ll) -> Resultado<Json> {
        ARG(si, bool, "si");
        actualizacion_auto(*si);
        return Json(nullptr);
    });
    d.sincrono("bienvenida_terminar", [v](Llamada& ll) -> Resultado<Json> {
        ARG(con, bool, "con_windows");
        ARG(contribuir, bool, "contribuir");
        return nulo(bienvenida_terminar(*v, *con, *contribuir));
    });
    d.sincrono("configuracion_interfaz", [](Llamada& ll) -> Resultado<Json> {
        ARG(ajustes, Json, "ajustes");
        guardar_interfaz(*ajustes);
        return Json(nullptr);
    });

    // ---- hotkeys and power ----
    d.asincrono("atajos_cambiar", [](Llamada& ll) -> Resultado<Json> {
        ARG(cual, std::string, "cual");
        auto c = cual_atajo(*cual);
        if (!c)
            return fallo(puente::texto_argumento_invalido(
                "cual", ll.comando(), fmt::format("unknown variant `{}`, expected `hud` or `mirilla`", *cual)));
        ARG(atajo, std::optional<Atajo>, "atajo");
        return cambiar_atajo(*c, *atajo);
    });
    d.asincrono("sistema_energia", [v](Llamada& ll) -> Resultado<Json> {
        ARG(accion, std::string, "accion");
        return nulo(sistema_energia_accion(*v, *accion));
    });
    d.sincrono("puede_suspender", [](Llamada&) -> Resultado<Json> { return Json(puede_suspender()); });
    d.sincrono("puede_hibernar", [](Llamada&) -> Resultado<Json> { return Json(puede_hibernar()); });
    d.sincrono("copias_en_marcha", [v](Llamada&) -> Resultado<Json> { return Json(copias_en_marcha(*v)); });

    // ---- luck box ----
    d.sincrono("caja_dia", [](Llamada&) -> Resultado<Json> { return caja_leer(kCajaDia); });
    d.sincrono("caja_dia_guardar", [](Llamada& ll) -> Resultado<Json> {
        ARG(dia, Json, "dia");
        caja_guardar(kCajaDia, *dia);
        return Json(nullptr);
    });
    d.sincrono("caja_memoria", [](Llamada&) -> Resultado<Json> { return caja_leer(kCajaMemoria); });
    d.sincrono("caja_memoria_guardar", [](Llamada& ll) -> Resultado<Json> {
        ARG(memoria, Json, "memoria");
        caja_guardar(kCajaMemoria, *memoria);
        return Json(nullptr);
    });

    // ---- other general commands ----
    d.sincrono("abrir_datos", [](Llamada&) -> Resultado<Json> { return nulo(abrir_datos()); });
    d.sincrono("abrir_web", [](Llamada& ll) -> Resultado<Json> {
        ARG(url, std::string, "url");
        return nulo(abrir_web(*url));
    });
    d.sincrono("datos_danados", [](Llamada&) -> Resultado<Json> { return Json(datos_danados()); });
    d.sincrono("fallo_pantalla", [](Llamada& ll) -> Resultado<Json> {
        ARG(p, std::string, "pantalla");
        fallo_pantalla(*p);
        return Json(nullptr);
    });
    d.sincrono("aviso_remoto", [](Llamada& ll) -> Resultado<Json> {
        ARG(codigo, std::string, "idioma");
        return aviso_remoto(*codigo);
    });
    d.sincrono("descubiertos_pendientes", [v](Llamada& ll) -> Resultado<Json> {
        const auto& f = v->descubiertos_pendientes;
        if (!f) return sin_servicio(ll);
        return f();
    });
    d.sincrono("potato_entrar", [v](Llamada& ll) -> Resultado<Json> {
        const auto& f = v->entrar_potato;
        if (!f) return sin_servicio(ll);
        // Answers only when the new process could not be started.
        static_cast<void>(f());
        return Json(nullptr);
    });
    d.sincrono("reiniciar_kestrun", [v](Llamada& ll) -> Resultado<Json> {
        if (!v->reiniciar) return sin_servicio(ll);
        if (v->parar_estres) v->parar_estres();
        if (v->guardar_ventanas) v->guardar_ventanas();
        return nulo(v->reiniciar());
    });

    // ---- cameras for the live scene editor ----
    d.asincrono("replay_directo_camaras", [](Llamada&) -> Resultado<Json> { return camaras(); });
}

#undef ARG

}  // namespace configuracion
