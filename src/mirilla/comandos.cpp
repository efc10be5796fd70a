/*
 * Carries the page's crosshair commands to the settings and to the overlay. Each edit goes through
 * `cambiar_config` with a function that changes the settings in place, and the list work is left
 * to the shared `superpuesta` helpers. Saving the current crosshair and previewing one also notify
 * the overlay through `Estado` and wake the shortcut's keeper; edits of the two lists do neither.
 */
#include "mirilla/comandos.hpp"

#include <algorithm>
#include <stdexcept>

#include "mirilla/codigo.hpp"
#include "mirilla/cs2.hpp"
#include "mirilla/superpuesta.hpp"
#include "mirilla/superpuesta_comandos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "tiendas/steam.hpp"

namespace mirilla {

namespace {

// The reference points into `a`, so it is used only inside the function given to `cambiar_config`.
std::vector<Guardada>& lista_de(Ajustes& a, std::string_view lista) {
    return lista == "guardadas" ? a.guardadas : a.anteriores;
}

}  // namespace

std::string nombre_guardado(std::string_view nombre) { return superpuesta::nombre_guardado(nombre); }

nucleo::Resultado<Ajustes> guardar_cambios(Estado& e, const Mirilla& m, bool activa,
                                           std::optional<std::vector<std::string>> juegos) {
    auto r = cambiar_config([&](Ajustes& a) {
        // Has to come before the assignment below: it needs the outgoing crosshair still in
        // `a.mirilla` to compare it with `m` and put it aside.
        superpuesta::apartar_anterior(a.anteriores, &Guardada::mirilla, a.mirilla, m, por_defecto(), kMaxAnteriores);
        a.mirilla = m;
        a.activa = activa;
        a.juegos = std::move(juegos);
    });
    // Only a successful write wakes the overlay, since after a failure there is nothing new to
    // read.
    if (r) avisar_cambio(e);
    return r;
}

nucleo::Resultado<Ajustes> guardar_nombre(std::string_view nombre, const Mirilla& m) {
    return cambiar_config([&](Ajustes& a) { superpuesta::guardar_con_nombre(a.guardadas, nombre, m); });
}

nucleo::Resultado<Ajustes> borrar(std::string_view lista, std::uint64_t indice) {
    return cambiar_config([&](Ajustes& a) { superpuesta::borrar_de(lista_de(a, lista), indice); });
}

nucleo::Resultado<Ajustes> renombrar(std::string_view lista, std::uint64_t indice, std::string_view nombre) {
    return cambiar_config([&](Ajustes& a) { superpuesta::renombrar_en(lista_de(a, lista), indice, nombre); });
}

void probar(Estado& e, std::optional<Mirilla> m) {
    *e.prueba.bloquear() = std::move(m);
    // Comes after the statement that stores the preview, whose lock ends with it, so the woken
    // overlay finds the new value and a free lock. An empty `m` ends the preview the same way.
    avisar_cambio(e);
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e, std::function<void()> uso_cambiado) {
    // An empty std::function would throw only when called, in the middle of a save or a preview,
    // so it is refused at registration.
    if (!uso_cambiado) throw std::logic_error("the crosshair's commands need its shortcut's keeper");
    const auto avisar = std::move(uso_cambiado);
    using puente::Llamada;
    using R = nucleo::Resultado<Json>;
    superpuesta::registrar_guardables(d, superpuesta::Guardables<Mirilla, Ajustes>{
        "mirilla", "mirilla", leer_config, escribir_config, guardar_nombre, borrar, renombrar, exportar_codigo,
        importar_codigo});
    d.sincrono("mirilla_guardar", [e, avisar](Llamada& ll) -> R {
        auto m = ll.argumento<Mirilla>("mirilla");
        if (!m) return m.error();
        auto activa = ll.argumento<bool>("activa");
        if (!activa) return activa.error();
        // Two layers: the outer result tells a malformed argument, the inner optional a list that
        // was not given, which the overlay takes as no limit on games.
        auto juegos = ll.opcional<std::vector<std::string>>("juegos");
        if (!juegos) return juegos.error();
        auto r = guardar_cambios(*e, *m, *activa, std::move(*juegos));
        if (r) avisar();
        return escribir_config(r);
    });
    d.sincrono("mirilla_probar", [e, avisar](Llamada& ll) -> R {
        auto m = ll.opcional<Mirilla>("mirilla");
        if (!m) return m.error();
        probar(*e, std::move(*m));
        // The keeper asks whether the preview still wants the shortcut; the overlay thread may
        // not see a change of its own (a preview while the main window is hidden shows nothing).
        avisar();
        return Json(nullptr);
    });
    // Runs on the task runtime, where file work may block.
    d.asincrono("mirilla_de_cs2", [](Llamada&) -> R {
        Json r = Json::object();
        try {
            for (auto& [clave, valor] : convars_cs2(tiendas::steam::carpeta_steam())) r[clave] = valor;
        } catch (const std::exception& x) {
            nucleo::diag("mirilla", "convars de CS2: {}", x.what());
            // Returns a new object and not `r`, so a failure gives the page the same empty answer
            // as a PC without the file.
            return Json::object();
        }
        return r;
    });
}

}  // namespace mirilla
