/*
 * Answers the HUD page's requests. The handlers with arguments unpack them one by one, return the
 * first error, and pass typed values on to ordinary functions. Changes to the saved settings go
 * through `cambiar_config`, and `escribir_config` makes the reply; the preview and the page's own
 * frame rate live in `Estado` alone. Where a thread has to notice a change, the state is written
 * first and the thread woken afterwards.
 */
#include "hud/comandos.hpp"

#include <algorithm>

#include "configuracion/configuracion.hpp"
#include "hud/codigo.hpp"
#include "hud/fuentes.hpp"
#include "mirilla/superpuesta.hpp"
#include "mirilla/superpuesta_comandos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "puente/despachador.hpp"

namespace hud {

namespace {

// The reference points into `a`, so it is good only inside the `cambiar_config` callback that
// received the record.
std::vector<Guardado>& lista_de(Ajustes& a, std::string_view lista) {
    return lista == "guardados" ? a.guardados : a.anteriores;
}

}  // namespace

std::string nombre_guardado(std::string_view nombre) { return superpuesta::nombre_guardado(nombre); }

nucleo::Resultado<Ajustes> guardar_aviso(Estado& e, AvisoTemp aviso) {
    // `aviso` is a copy, so the caller's record stays as it was. A threshold of 20 becomes 50, one
    // of 200 becomes 110.
    aviso.gpu = std::clamp<std::uint32_t>(aviso.gpu, 50, 110);
    aviso.cpu = std::clamp<std::uint32_t>(aviso.cpu, 50, 110);
    auto r = cambiar_config([&](Ajustes& a) { a.aviso_temp = aviso; });
    // After a failed write the watcher keeps the thresholds it has. The flag goes up before the
    // wake-up; the other way round, the watcher could wake, see no change and sleep again.
    if (r) {
        e.aviso_cambiado.store(true, std::memory_order_release);
        e.despertador_aviso.despertar();
    }
    return r;
}

void probar(Estado& e, std::optional<Hud> h) {
    *e.prueba.bloquear() = std::move(h);
    // The lock taken in the statement above ends with that statement, so the woken overlay does
    // not find it held from here.
    avisar_cambio(e);
}

void fps_propios(Estado& e, double fps, double ms) {
    // NaN fails the first comparison and infinity the second, so both are refused like zero. A
    // refused pair leaves the previous reading in place.
    const auto valido = [](double v) { return v > 0 && v < 10000; };
    if (!valido(fps) || !valido(ms)) return;
    const auto instante = nucleo::reloj::monotono();
    *bloquear_fps_propios(e) = FpsPropios{static_cast<float>(fps), static_cast<float>(ms), instante};
}

nucleo::Resultado<Ajustes> guardar_nombre(std::string_view nombre, const Hud& h) {
    return cambiar_config([&](Ajustes& a) { superpuesta::guardar_con_nombre(a.guardados, nombre, h); });
}

nucleo::Resultado<Ajustes> borrar(std::string_view lista, std::uint64_t indice) {
    return cambiar_config([&](Ajustes& a) { superpuesta::borrar_de(lista_de(a, lista), indice); });
}

nucleo::Resultado<Ajustes> renombrar(std::string_view lista, std::uint64_t indice, std::string_view nombre) {
    return cambiar_config([&](Ajustes& a) { superpuesta::renombrar_en(lista_de(a, lista), indice, nombre); });
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e, std::shared_ptr<configuracion::Estado> ajustes) {
    using puente::Llamada;
    using R = nucleo::Resultado<Json>;
    // The members are filled by position, so this list must follow the order in which `Guardables`
    // declares them.
    superpuesta::registrar_guardables(d, superpuesta::Guardables<Hud, Ajustes>{
        "hud", "hud", leer_config, escribir_config, guardar_nombre, borrar, renombrar, exportar_codigo, importar_codigo});
    d.sincrono("hud_guardar", [e, ajustes](Llamada& ll) -> R {
        auto h = ll.argumento<Hud>("hud");
        if (!h) return h.error();
        auto activo = ll.argumento<bool>("activo");
        if (!activo) return activo.error();
        auto juegos = ll.opcional<std::vector<std::string>>("juegos");
        if (!juegos) return juegos.error();
        auto siempre = ll.argumento<bool>("siempre");
        if (!siempre) return siempre.error();
        auto pantalla = ll.opcional<std::string>("pantalla");
        if (!pantalla) return pantalla.error();
        auto en_juego = ll.opcional<bool>("en_juego");
        if (!en_juego) return en_juego.error();
        auto r = guardar_cambios(*e, *h, *activo, std::move(*juegos), *siempre, std::move(*pantalla), *en_juego);
        // Skipped when saving failed, since the HUD's use is then unchanged.
        if (r) configuracion::avisar_atajos(*ajustes);
        return escribir_config(r);
    });
    d.sincrono("hud_aviso_temp", [e](Llamada& ll) -> R {
        auto aviso = ll.argumento<AvisoTemp>("aviso");
        if (!aviso) return aviso.error();
        return escribir_config(guardar_aviso(*e, *aviso));
    });
    d.sincrono("hud_probar", [e, ajustes](Llamada& ll) -> R {
        auto h = ll.opcional<Hud>("hud");
        if (!h) return h.error();
        // An empty optional ends the preview. The keeper is woken after the slot is written,
        // because `en_uso` looks into that slot.
        probar(*e, std::move(*h));
        configuracion::avisar_atajos(*ajustes);
        return Json(nullptr);
    });
    d.sincrono("hud_fps_propios", [e](Llamada& ll) -> R {
        auto fps = ll.argumento<double>("fps");
        if (!fps) return fps.error();
        auto ms = ll.argumento<double>("ms");
        if (!ms) return ms.error();
        // Figures out of range are dropped without an error: the page gets the same null reply
        // either way.
        fps_propios(*e, *fps, *ms);
        return Json(nullptr);
    });
    // Reading the font system can take a while on a cold cache: it runs on the task runtime.
    d.asincrono("hud_fuentes", [](Llamada&) -> R { return Json(fuentes_instaladas()); });
}

}  // namespace hud
