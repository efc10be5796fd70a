/*
 * Holds the stream's alerts between their arrival and their drawing. encolar filters, cleans and
 * merges incoming alerts into a waiting queue, and texto_alerta takes them out one at a time,
 * returning the text and opacity for the current moment. No timer runs here: an alert expires and
 * the next one starts only when texto_alerta is called. The queue, the alert on screen and the
 * memory of past ids and followers share one lock, and vaciar_cola resets them for a new stream.
 */
#include "replay/alertas.hpp"

#include <utility>

#include <algorithm>

#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"

namespace replay::alertas {

namespace {

constexpr std::size_t kMaxNombre = 40;

bool es_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

ajustes::Alertas ajustes_alertas(Grabador& g) {
    ajustes::Alertas r;
    // Without a running stream, or without scenes, the result is a default-constructed record.
    if (!g.directo_activo.load()) return r;
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return r;
    r.seguidores = (*e)->alertas_seguidores;
    r.suscripciones = (*e)->alertas_suscripciones;
    r.segundos = (*e)->alertas_segundos;
    return r;
}

std::string limpiar_nombre(std::string_view nombre) {
    std::string r;
    std::size_t i = 0, tomados = 0;
    // The limit counts code points, not bytes, so a multi-byte character is never cut. Control
    // characters are dropped without using up the limit; trimming comes last, so the result may be
    // shorter.
    while (i < nombre.size() && tomados < kMaxNombre) {
        const char32_t c = nucleo::utf8::siguiente(nombre, i);
        if (es_control(c)) continue;
        nucleo::utf8::agregar(r, c);
        ++tomados;
    }
    return std::string(nucleo::texto::recortar(r));
}

void encolar(Grabador& g, Alerta a) {
    // The settings are read before the queue's lock, never both at once.
    const auto ajustes = ajustes_alertas(g);
    if (a.tipo == seguidor ? !ajustes.seguidores : !ajustes.suscripciones) return;
    a.nombre = limpiar_nombre(a.nombre);

    auto cola = g.cola_alertas.bloquear();
    if (cola.envenenado()) return;
    if (!a.id.empty()) {
        // An event delivered again with the same id is ignored while that id is still among the
        // most recent ones. Alerts without an id skip this check.
        for (const auto& id : cola->recientes)
            if (id == a.id) return;
        cola->recientes.push_back(a.id);
        if (cola->recientes.size() > kMaxRecientes) cola->recientes.pop_front();
    }
    if (a.tipo == seguidor) {
        if (!a.usuario.empty()) {
            std::string clave = a.plataforma + ":" + a.usuario;
            if (cola->seguidores.size() > kMaxSeguidores) cola->seguidores.clear();
            // The platform is part of the key, so the same user id on twitch and on kick counts as
            // two followers. A second follow by one user on one platform stops here.
            if (!cola->seguidores.insert(std::move(clave)).second) return;
        }
        // A burst of follows while alerts queue up shows as one alert with the count.
        if (cola->esperando.size() > 2) {
            // Starts at the newest waiting alert and joins the first follow from the same
            // platform. A count of 1 becomes 2, which turns the title plural, and the name is
            // cleared because it no longer stands for everyone.
            for (auto it = cola->esperando.rbegin(); it != cola->esperando.rend(); ++it) {
                if (it->tipo == seguidor && it->plataforma == a.plataforma) {
                    ++it->cantidad;
                    it->nombre.clear();
                    return;
                }
            }
        }
    }
    if (cola->esperando.size() >= kMaxEsperando) return;
    cola->esperando.push_back(std::move(a));
}

void vaciar_cola(Grabador& g) {
    auto cola = g.cola_alertas.bloquear();
    // A fresh stream starts from a clean queue even after a holder failed.
    if (cola.envenenado()) g.cola_alertas.sanar();
    auto& c = *cola;
    c.esperando.clear();
    c.en_pantalla.reset();
    c.recientes.clear();
    c.seguidores.clear();
}

std::string titulo_alerta(const Alerta& a) {
    const std::string n = std::to_string(a.cantidad);
    // The count changes the wording from 2 up. A new subscription ignores it, and for a renewal it
    // is the number of months.
    const bool varias = a.cantidad >= 2;
    switch (a.tipo) {
        case seguidor:
            return varias ? idioma::traducir("{n} seguidores nuevos", {{"n", n}}) : idioma::traducir("Nuevo seguidor");
        case suscripcion:
            return idioma::traducir("Nueva suscripción");
        case renovacion:
            return varias ? idioma::traducir("{n} meses de suscripción", {{"n", n}}) : idioma::traducir("Suscripción renovada");
        default:
            return varias ? idioma::traducir("{n} suscripciones regaladas", {{"n", n}})
                          : idioma::traducir("Suscripción regalada");
    }
}

std::optional<Mostrada> texto_alerta(Grabador& g, const directo::Escenas& escenas) {
    const auto con_alertas = [](const std::vector<directo::Escena>& lista) {
        return std::any_of(lista.begin(), lista.end(), [](const directo::Escena& e) {
            return std::any_of(e.capas.begin(), e.capas.end(), [](const directo::CapaEscena& c) { return c.tipo == "alertas" && c.on; });
        });
    };
    // Without an enabled "alertas" layer in either list the queue is not touched, so waiting
    // alerts stay for when a layer is switched on.
    if (!con_alertas(escenas.propias) && !con_alertas(escenas.copias)) return std::nullopt;
    // A setting of 0 shows alerts for 3 seconds and one of 60 for 20.
    const auto d = std::clamp<std::uint32_t>(escenas.alertas_segundos, 3, 20);
    const auto ahora = nucleo::reloj::monotono();

    auto cola = g.cola_alertas.bloquear();
    if (cola.envenenado()) return std::nullopt;
    auto& c = *cola;
    // Expiry is checked before the next alert is taken, so one call can retire an alert and start
    // its successor.
    if (c.en_pantalla && ahora - c.desde >= std::chrono::seconds(d)) c.en_pantalla.reset();
    if (!c.en_pantalla && !c.esperando.empty()) {
        c.en_pantalla = std::move(c.esperando.front());
        c.esperando.pop_front();
        c.desde = ahora;
    }
    if (!c.en_pantalla) return std::nullopt;
    const double t = std::chrono::duration<double>(ahora - c.desde).count();
    const Alerta& a = *c.en_pantalla;
    Mostrada m;
    m.plataforma = a.plataforma;
    m.titulo = titulo_alerta(a);
    m.nombre = a.tipo == regalo && a.nombre.empty() ? idioma::traducir("Anónimo") : a.nombre;
    // Fades in and out over a quarter of a second. With d = 5, t = 0.1 gives 0.4, t = 2 gives 1
    // and t = 4.9 gives 0.4 again.
    m.opacidad = std::clamp(std::min(4 * t, 4 * (static_cast<double>(d) - t)), 0.0, 1.0);
    return m;
}

void poner_prueba(Grabador& g) {
    auto cola = g.cola_alertas.bloquear();
    if (cola.envenenado()) return;
    Alerta a;
    a.nombre = "Kestrun";
    // The counter cycles through a follow, a subscription and a gift of five. Tests enter the
    // queue directly, so encolar's duplicate check does not swallow a repeated one.
    switch (cola->pruebas++ % 3) {
        case 0: a.plataforma = "twitch"; a.tipo = seguidor; break;
        case 1: a.plataforma = "kick"; a.tipo = suscripcion; break;
        default: a.plataforma = "twitch"; a.tipo = regalo; a.cantidad = 5; break;
    }
    cola->esperando.push_back(std::move(a));
}

}  // namespace replay::alertas
