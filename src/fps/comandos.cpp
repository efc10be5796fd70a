/*
 * Answers the page's commands and carries out the switch behind them. Each handler keeps the
 * shared Funciones it needs, runs the work and turns the result or its error into the reply. The
 * commands that read or change the feature's state end in estado, which reads settings, files and
 * permission afresh, so the page gets what holds after the change.
 */
#include "fps/comandos.hpp"

#include <algorithm>
#include <cstdint>

#include "fps/captura.hpp"
#include "fps/sesion.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "puente/despachador.hpp"

namespace fps {

void to_json(Json& j, const Estado& e) {
    j = Json::object();
    j["activado"] = e.activado;
    j["descargado"] = e.descargado;
    j["permiso"] = e.permiso;
    j["falta_reiniciar_sesion"] = e.falta_reiniciar_sesion;
    j["midiendo"] = e.midiendo;
    j["version"] = e.version;
    j["permiso_caducado"] = e.permiso_caducado;
}

Estado estado(const Funciones& f) {
    const Ajustes a = leer_ajustes();
    Estado e;
    e.activado = a.activado;
    e.descargado = presentmon_descargado();
    actualizar_manifiesto(f.capa);
    e.permiso = tiene_permiso(f.capa);
    e.permiso_caducado = !e.permiso && permiso_caducado(f.capa);
    // A grant for another place is no grant waiting for a new session: the page asks again.
    e.falta_reiniciar_sesion = a.permiso_pedido && !e.permiso && !e.permiso_caducado;
    e.midiendo = f.capturas->en_marcha();
    return e;
}

nucleo::Resultado<Estado> activar(const Funciones& f, bool activado) {
    if (activado) {
        if (auto r = descargar_presentmon(f.origen); !r) return r.error();
    }
    auto cambiado = cambiar_ajustes([&](Ajustes& a) { a.activado = activado; });
    if (!cambiado) return cambiado.error();
    if (activado) {
        f.capturas->medir(f.juegos->juegos_en_marcha());
    } else {
        // Capturas::sacar takes the start lock and then the slot's, the order medir keeps.
        auto [m, medidos] = f.capturas->sacar();
        if (m) {
            // sacar has already taken the measurement out of Capturas, so it is stopped here.
            // parar belongs to CapturaEnMarcha and not to the pointer's own type, hence the cast.
            if (auto c = std::dynamic_pointer_cast<CapturaEnMarcha>(m)) c->parar();
            nucleo::emitir("fps", Json{{"midiendo", false}});
        }
    }
    return estado(f);
}

std::optional<bool> whea_reciente() {
    constexpr std::int64_t kVentana = 2'592'000;  // 30 days
    const std::int64_t inicio = std::max<std::int64_t>(0, nucleo::reloj::segundos_utc() - kVentana);
    std::optional<bool> r;
    for (const auto& s : leer_sesiones()) {
        // The date is unsigned, so it is capped before the cast: a huge one would otherwise turn
        // negative and pass for an old session.
        if (static_cast<std::int64_t>(std::min<std::uint64_t>(s.fecha, INT64_MAX)) < inicio || !s.whea) continue;
        // Sessions with totals 0 and 3 give true and a lone 0 gives false; with no counted session
        // r stays empty, which fps_whea sends as null.
        r = r.value_or(false) || s.whea->total != 0;
    }
    return r;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Funciones> f) {
    d.asincrono("fps_estado", [f](puente::Llamada&) -> nucleo::Resultado<Json> { return Json(estado(*f)); });
    d.asincrono("fps_activar", [f](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto activado = ll.argumento<bool>("activado");
        if (!activado) return activado.error();
        auto e = activar(*f, *activado);
        if (!e) return e.error();
        return Json(*e);
    });
    d.asincrono("fps_permiso", [f](puente::Llamada&) -> nucleo::Resultado<Json> {
        if (auto r = pedir_permiso(f->capa); !r) return r.error();
        return Json(estado(*f));
    });
    d.sincrono("fps_whea", [](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto r = whea_reciente();
        return r ? Json(*r) : Json(nullptr);
    });
    d.asincrono("fps_juego", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return Json(sesiones_de_juego(*id));
    });
}

}  // namespace fps
