/*
 * Wires a whole application over a headless shell and a recording tray, then sends it commands by
 * two routes: llamar posts through the shell as a page would, despachar goes straight to the
 * dispatcher. The core context is entered before the application is built and outlives its
 * closing. A failed build records a test failure and leaves aplicacion null. The main window, from
 * which llamar calls by default, opens in the separate preparar_aplicacion step.
 */
#include "apoyo/aplicacion.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "apoyo/esperar.hpp"
#include "app/preparar.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/tareas.hpp"

namespace apoyo {

nucleo::Resultado<void> IconoGrabado::crear(Config c) {
    // Refuses before storing anything, so creado stays empty and later calls on the icon return
    // false.
    if (fallar) return nucleo::fallo("sin bandeja");
    creado = std::move(c);
    return nucleo::hecho();
}

bool IconoGrabado::poner_menu(std::string_view, const std::vector<app::bandeja::Entrada>& m) {
    if (!creado) return false;
    // Replaces the menu handed to crear, so creado holds just the latest one while menus counts
    // the replacements.
    creado->menu = m;
    ++menus;
    return true;
}

bool IconoGrabado::poner_tooltip(std::string_view, const std::string& t) {
    // Kept even when no icon exists yet; the return value is what tells the two cases apart.
    tooltips.push_back(t);
    return creado.has_value();
}

bool IconoGrabado::poner_texto(std::string_view, std::string_view, const std::string&) { return creado.has_value(); }

AplicacionPrueba::AplicacionPrueba() : AplicacionPrueba(Config{}) {}

AplicacionPrueba::AplicacionPrueba(Config c)
    : shell(std::make_shared<app::ShellSinVentana>(c.instancia)),
      estado_nucleo(nucleo::Contexto::crear(nucleo::carpeta_datos_del_entorno())) {
    ambito.emplace(estado_nucleo);
    app::Aplicacion::Opciones o;
    o.contexto_nucleo = estado_nucleo;
    o.espera_hilo_principal = c.espera_hilo_principal;
    o.tienda_ms = c.tienda_ms;
    o.servidor_clips = c.servidor_clips;
    if (c.bandeja) {
        icono = std::make_shared<IconoGrabado>();
        o.icono = icono;
    }
    o.buscar_actualizaciones = c.buscar_actualizaciones;
    o.equipo = c.equipo;
    o.comparacion = c.comparacion;
    auto a = app::construir_aplicacion(shell, std::move(o));
    if (!a) {
        ADD_FAILURE() << "construir_aplicacion: " << a.mensaje();
        return;
    }
    aplicacion = std::move(*a);
    // The updater never reaches the real download site from a test: a closed loopback port
    // answers at once. Tests of the updater point these at their own fake.
    aplicacion->contexto().configuracion.actualizador.endpoints = {"http://127.0.0.1:1/descargas/latest.json",
                                                                   "http://127.0.0.1:1/repo/latest.json"};
}

AplicacionPrueba::~AplicacionPrueba() {
    // Runs in the destructor body, while ambito, estado_nucleo and shell still live: members are
    // destroyed only after it.
    if (aplicacion) aplicacion->cerrar();
    aplicacion.reset();
}

puente::Respuesta AplicacionPrueba::llamar(const std::string& comando, Json argumentos, const std::string& webview) {
    Json mensaje{{"cmd", comando}, {"args", std::move(argumentos)}};
    auto r = shell->llamar(*aplicacion, webview, nucleo::json::escribir(mensaje));
    if (!r) {
        // A view that does not exist cannot post anything: not the same fault as a lost answer.
        if (!shell->existe_ventana(webview) && !shell->vista(webview))
            ADD_FAILURE() << comando << ": no view `" << webview
                          << "` to call from (the main window opens in apoyo::preparar_aplicacion)";
        else
            ADD_FAILURE() << comando << ": no answer";
        return {};
    }
    return *r;
}

std::string AplicacionPrueba::error(const std::string& comando, Json argumentos) {
    auto r = llamar(comando, std::move(argumentos));
    EXPECT_FALSE(r.exito) << comando << " was accepted: " << r.json;
    return r.error;
}

puente::Respuesta AplicacionPrueba::despachar(const std::string& comando, Json argumentos, std::chrono::milliseconds limite) {
    // Shared with the callback by value: an answer that comes after limite still finds its slot
    // and mutex alive, although this function has returned.
    auto r = std::make_shared<std::optional<puente::Respuesta>>();
    auto m = std::make_shared<std::mutex>();
    puente::Invocacion inv;
    inv.comando = comando;
    inv.argumentos = std::move(argumentos);
    inv.webview = inv.ventana = "main";
    inv.contestar = [r, m](puente::Respuesta x) {
        std::lock_guard g(*m);
        *r = std::move(x);
    };
    aplicacion->despachador().despachar(std::move(inv));
    EXPECT_TRUE(esperar_hasta(
        [&] {
            std::lock_guard g(*m);
            return r->has_value();
        },
        limite))
        << comando << ": no answer";
    std::lock_guard g(*m);
    // After a timeout the slot is empty and the caller gets a default answer, the failure being
    // already recorded.
    return r->value_or(puente::Respuesta{});
}

nucleo::Resultado<void> preparar_aplicacion(app::Aplicacion& app, const std::vector<std::string>& args) {
    // A thread that was already marked stays marked; only a mark made here is taken away again.
    const bool ya = nucleo::en_hilo_interfaz();
    if (!ya) nucleo::marcar_hilo_interfaz();
    auto r = app::preparar::preparar_aplicacion(app, args);
    if (!ya) nucleo::desmarcar_hilo_interfaz();
    return r;
}

}  // namespace apoyo
