// The general commands that act on the calling window: focus for the gamepad mode, the front
// end's own full-screen switch and the aim trainer's 3D room.
#include <atomic>

#include "puente/despachador.hpp"
#include "app/shell.hpp"
#include "app/ventana_principal.hpp"
#include "nucleo/json.hpp"

namespace app::ventana {

namespace {

// Curved corners follow the new state; the placement is saved by the window's own change events.
void tras_cambio(app::Shell& shell, std::string_view ventana) {
    if (consulta_ventana(shell, ventana, "is_minimized")) return;
    if (ventana == "main") esquinas_redondeadas(shell);
}

}  // namespace

void enfocar_ventana(app::Shell& shell, std::string_view ventana) {
    if (consulta_ventana(shell, ventana, "is_minimized"))
        (void)shell.operar_ventana(ventana, "unminimize", Json::object());
    (void)shell.operar_ventana(ventana, "set_focus", Json::object());
}

nucleo::Resultado<void> pantalla_completa(app::Shell& shell, Marcas& m, std::string_view ventana, bool activa) {
    if (activa && !consulta_ventana(shell, ventana, "is_fullscreen") &&
        consulta_ventana(shell, ventana, "is_maximized")) {
        (void)shell.operar_ventana(ventana, "toggle_maximize", Json::object());
        m.maximizada_antes_de_completa = true;
    }
    auto r = shell.operar_ventana(ventana, "set_fullscreen", Json{{"value", activa}});
    if (r || !activa) {
        if (!activa && m.maximizada_antes_de_completa.exchange(false) &&
            !consulta_ventana(shell, ventana, "is_maximized"))
            (void)shell.operar_ventana(ventana, "toggle_maximize", Json::object());
    }
    tras_cambio(shell, ventana);
    if (!r) return r.error();
    return nucleo::hecho();
}

void registrar_comandos_ventana(puente::Despachador& d, Shell& shell, Marcas& m) {
    d.sincrono("play_vyr_enfocar", [&shell](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        enfocar_ventana(shell, ll.ventana());
        return Json(nullptr);
    });
    d.sincrono("ventana_pantalla_completa", [&shell, &m](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto activa = ll.argumento<bool>("activa");
        if (!activa) return activa.error();
        return puente::nulo(pantalla_completa(shell, m, ll.ventana(), *activa));
    });
    // The aim trainer's room draws with WebGL, which needs the view composited on the GPU; until
    // the room is first shown the application paints on the processor, and afterwards the engine
    // composites only while a page asks for it. The shell lets the view lock the pointer only
    // while the room is shown.
    d.sincrono("ventana_sala_3d", [&shell](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto activa = ll.argumento<bool>("activa");
        if (!activa) return activa.error();
        auto r = shell.operar_ventana(ll.ventana(), "set_room_3d", Json{{"value", *activa}});
        if (!r) return r.error();
        return Json(nullptr);
    });
}

}  // namespace app::ventana
