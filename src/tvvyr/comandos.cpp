/*
 * Binds each command name the TV page sends to a handler that reads its arguments, calls the
 * settings, projection or firewall functions and writes the answer as JSON. Short work runs in
 * synchronous handlers, while searching, connecting and firewall calls go from asynchronous
 * handlers through `en_bloqueante`. Handlers that write settings hold `cerrojo_ajustes` from the
 * read to the save. The ones that need the tray, the version or the ports share ownership of
 * `Estado`, so it lives as long as they do.
 */
#include "tvvyr/comandos.hpp"

#include <functional>
#include <mutex>
#include <stdexcept>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "plataforma/notificaciones.hpp"
#include "puente/despachador.hpp"
#include "tvvyr/ajustes.hpp"

namespace tvvyr {

using nucleo::Resultado;

namespace {

// The system's projection and firewall calls block: never on the runtime's own workers.
template <class T>
Resultado<T> en_bloqueante(const char* nombre, std::function<Resultado<T>()> cuerpo) {
    return nucleo::esperar_en_bloqueante<T>(
        nombre, std::move(cuerpo),
        idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.", {{"comando", nombre}}));
}

}  // namespace

// All four keys are written whatever happened: `error` is null when the search worked, and after a
// failed one the Wi-Fi and connection answers still reach the page.
Json escribir_busqueda(const Busqueda& b) {
    Json j = Json::object();
    j["wifi"] = texto_wifi(b.wifi);
    j["pantallas"] = Json(b.pantallas);
    j["conectada"] = b.conectada;
    j["error"] = b.error ? Json(*b.error) : Json(nullptr);
    return j;
}

void notificar(const std::string& texto) { (void)plataforma::notificaciones()->mostrar("TVvyr", texto); }

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e) {
    // Checked once here so that the handlers can use `e->bandeja` without testing it again.
    if (!e || !e->bandeja) throw std::logic_error("the TV commands need the tray to rebuild its menu");

    d.sincrono("tvvyr_estado", [e](puente::Llamada&) -> Resultado<Json> {
        Json j = Json::object();
        j["ajustes"] = Json(leer_ajustes());
        // Read afresh and not stored in `e->conectada`, so the next "tvvyr_conectada" can still
        // notice the change and rebuild the menu.
        j["conectada"] = leer_config_pantallas();
        j["version"] = e->version;
        return j;
    });

    d.sincrono("tvvyr_aviso_visto", [e](puente::Llamada&) -> Resultado<Json> {
        // Held over the read and the save; otherwise another command's save in between would be
        // overwritten with the older copy.
        std::lock_guard g(cerrojo_ajustes());
        auto a = leer_ajustes();
        // Seeing the notice again in the same version writes nothing.
        if (a.aviso_version != e->version) {
            a.aviso_version = e->version;
            guardar_ajustes(a);
        }
        return Json(nullptr);
    });

    d.sincrono("tvvyr_guardar", [](puente::Llamada& ll) -> Resultado<Json> {
        auto nuevos = ll.argumento<Ajustes>("ajustes");
        if (!nuevos) return nuevos.error();
        // Taken only once the argument has been read, so a malformed request returns without
        // waiting for the lock.
        std::lock_guard g(cerrojo_ajustes());
        // What the page does not own stays as stored, whatever it sent.
        const auto guardados = leer_ajustes();
        nuevos->codigo_web = guardados.codigo_web;
        nuevos->cast = guardados.cast;
        nuevos->aviso_version = guardados.aviso_version;
        nuevos->abierto_en_publicas = guardados.abierto_en_publicas;
        guardar_ajustes(*nuevos);
        // Answers with the merged settings, so the page gets the stored values of the four fields
        // restored above and not the ones it sent.
        return Json(*nuevos);
    });

    d.sincrono("tvvyr_conectada", [e](puente::Llamada&) -> Resultado<Json> {
        const bool ahora = leer_config_pantallas();
        // Storing the new answer and fetching the old one is a single atomic step, so two
        // simultaneous requests that see the same change rebuild the menu once. With false stored
        // and the TV just connected, the first request gets false back and refreshes; the second
        // gets true and does not.
        if (e->conectada.exchange(ahora) != ahora) e->bandeja->refrescar();
        return Json(ahora);
    });

    d.sincrono("tvvyr_miracast_info", [](puente::Llamada&) -> Resultado<Json> {
        auto m = modo_miracast();
        // Null tells the page that there is no wireless display, or that its mode is not known.
        if (!m) return Json(nullptr);
        Json j = Json::object();
        j["ancho"] = m->ancho;
        j["alto"] = m->alto;
        j["hz"] = m->hz;
        return j;
    });

    d.asincrono("tvvyr_buscar", [](puente::Llamada& ll) -> Resultado<Json> {
        // A missing value is valid and travels on as an empty optional, which `tiempo_de_escucha`
        // turns into its default.
        auto segundos = ll.opcional<std::uint64_t>("segundos");
        if (!segundos) return segundos.error();
        return en_bloqueante<Json>("tvvyr_buscar",
                                   [s = *segundos]() -> Resultado<Json> { return escribir_busqueda(buscar_receptores(s)); });
    });

    d.asincrono("tvvyr_conectar", [e](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        // The identifier is copied into the closure, which may run on another thread. The menu is
        // refreshed before the result is examined, so a failed attempt updates it too.
        auto r = en_bloqueante<bool>("tvvyr_conectar", [id = *id]() { return conectar(id); });
        e->bandeja->refrescar();
        if (!r) return r.error();
        return Json(*r);
    });

    d.asincrono("tvvyr_desconectar", [e](puente::Llamada&) -> Resultado<Json> {
        auto r = en_bloqueante<Json>("tvvyr_desconectar", []() -> Resultado<Json> {
            if (auto d = desconectar(); !d) return d.error();
            return Json(nullptr);
        });
        // Rebuilt whether it worked or not: the TV may have gone all the same.
        e->bandeja->refrescar();
        return r;
    });

    // The wireless display's one-click toggle: off when it is on, else on to the everyday TV (or
    // the connect panel for the user to finish).
    d.asincrono("tvvyr_atajo", [e](puente::Llamada&) -> Resultado<Json> {
        auto r = en_bloqueante<std::string>("tvvyr_atajo", []() { return alternar_tv(); });
        e->bandeja->refrescar();
        if (!r) return r.error();
        return Json(*r);
    });

    d.asincrono("tvvyr_panel", [e](puente::Llamada& ll) -> Resultado<Json> {
        auto que = ll.argumento<std::string>("que");
        if (!que) return que.error();
        // `panel` takes the ports by reference; capturing `e` keeps them alive while the blocking
        // work runs.
        auto r = en_bloqueante<bool>("tvvyr_panel", [e, que = *que]() { return panel(que, e->aberturas); });
        if (!r) return r.error();
        return Json(*r);
    });

    d.asincrono("tvvyr_red_publica", [](puente::Llamada&) -> Resultado<Json> {
        const bool abierta = leer_ajustes().abierto_en_publicas;
        auto publica = en_bloqueante<bool>("tvvyr_red_publica", []() -> Resultado<bool> { return red_publica(); });
        Json j = Json::object();
        // A failed wait counts as "not public", so this command answers with both keys and never
        // with an error.
        j["publica"] = publica && *publica;
        j["abierta"] = abierta;
        return j;
    });
}

}  // namespace tvvyr
