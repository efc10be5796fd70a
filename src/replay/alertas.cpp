#include "replay/alertas.hpp"

#include <utility>

#include "nucleo/contexto.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "replay/estado.hpp"

namespace replay::alertas {

namespace {

constexpr std::size_t kMaxNombre = 40;

bool es_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

struct Cola {
    nucleo::Cerrojo<ColaAlertas> c;
};

}  // namespace

nucleo::Cerrojo<ColaAlertas>& cola_alertas() { return nucleo::contexto().pieza<Cola>().c; }

ajustes::Alertas ajustes_alertas() {
    ajustes::Alertas r;
    auto& g = grabador();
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
    while (i < nombre.size() && tomados < kMaxNombre) {
        const char32_t c = nucleo::utf8::siguiente(nombre, i);
        if (es_control(c)) continue;
        nucleo::utf8::agregar(r, c);
        ++tomados;
    }
    return std::string(nucleo::texto::recortar(r));
}

void encolar(Alerta a) {
    // The settings are read before the queue's lock, never both at once.
    const auto ajustes = ajustes_alertas();
    if (a.tipo == seguidor ? !ajustes.seguidores : !ajustes.suscripciones) return;
    a.nombre = limpiar_nombre(a.nombre);

    auto cola = cola_alertas().bloquear();
    if (cola.envenenado()) return;
    if (!a.id.empty()) {
        for (const auto& id : cola->recientes)
            if (id == a.id) return;
        cola->recientes.push_back(a.id);
        if (cola->recientes.size() > kMaxRecientes) cola->recientes.pop_front();
    }
    if (a.tipo == seguidor) {
        if (!a.usuario.empty()) {
            std::string clave = a.plataforma + ":" + a.usuario;
            if (cola->seguidores.size() > kMaxSeguidores) cola->seguidores.clear();
            if (!cola->seguidores.insert(std::move(clave)).second) return;
        }
        // A burst of follows while alerts queue up shows as one alert with the count.
        if (cola->esperando.size() > 2) {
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

void vaciar_cola() {
    auto cola = cola_alertas().bloquear();
    // A fresh stream starts from a clean queue even after a holder failed.
    if (cola.envenenado()) cola_alertas().sanar();
    auto& c = *cola;
    c.esperando.clear();
    c.recientes.clear();
    c.seguidores.clear();
}

void poner_prueba() {
    auto cola = cola_alertas().bloquear();
    if (cola.envenenado()) return;
    Alerta a;
    a.nombre = "Kestrun";
    switch (cola->pruebas++ % 3) {
        case 0: a.plataforma = "twitch"; a.tipo = seguidor; break;
        case 1: a.plataforma = "kick"; a.tipo = suscripcion; break;
        default: a.plataforma = "twitch"; a.tipo = regalo; a.cantidad = 5; break;
    }
    cola->esperando.push_back(std::move(a));
}

}  // namespace replay::alertas
