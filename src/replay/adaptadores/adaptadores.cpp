/*
 * Answers other areas' questions about the recorder, either from its shared state or from the
 * saved settings. Replay lengths go through the settings file: they are read afresh on each call
 * and saved with guardar_ajustes. The streaming and HUD answers are taken from atomics and from
 * short locks on the live recorder, so one HUD answer gathers values read at slightly different
 * moments.
 */
#include "replay/adaptadores/adaptadores.hpp"

#include <limits>

#include "replay/ajustes.hpp"
#include "replay/directo_registro.hpp"
#include "replay/escena_video.hpp"
#include "replay/estado.hpp"
#include "replay/vigia.hpp"

namespace replay::adaptadores {

perfiles_sesion::DuracionReplay::Duracion ReplayDelJuego::duracion_replay(const std::string& id) {
    const auto a = replay::leer_ajustes();
    Duracion d;
    // Without an entry for the game, juego stays unset, and the caller still gets the general
    // length beside it.
    if (auto it = a.por_juego.find(id); it != a.por_juego.end()) d.juego = it->second;
    d.general = a.segundos;
    return d;
}

nucleo::Resultado<void> ReplayDelJuego::guardar_duracion_replay(const std::string& id, std::optional<std::uint32_t> segundos) {
    // The whole record is loaded because guardar_ajustes rewrites the whole file; changing one
    // entry must keep the rest.
    auto a = replay::leer_ajustes();
    if (segundos) a.por_juego[id] = *segundos;
    else a.por_juego.erase(id);
    auto r = replay::guardar_ajustes(*g_, std::move(a));
    if (!r) return r.error();
    return {};
}

bool DirectoDelGrabador::directo_activo() { return g_->directo_activo.load(); }

bool GrabadorParaHud::hud_fuera_de_captura() { return g_->hud_fuera_de_captura.load(std::memory_order_acquire); }

hud::EstadoReplay GrabadorParaHud::estado_replay(bool libre) {
    replay::Grabador& g = *g_;
    hud::EstadoReplay e;
    const EstadoGrabador copia = copiar_estado(g);
    if (copia.grabacion) {
        hud::EstadoReplay::Grabacion r;
        r.segundos = copia.grabacion->segundos;
        r.pausada = copia.grabacion->pausada;
        if (libre) {
            const std::uint64_t bytes = espacio_libre(copia.grabacion->ruta);
            // The largest 64-bit value marks an unknown amount of free space, so libre stays unset
            // rather than showing an absurd figure.
            if (bytes != std::numeric_limits<std::uint64_t>::max()) r.libre = bytes;
        }
        e.grabacion = r;
    }
    e.micro_silenciado = g.micro_silenciado.load();
    if (auto a = g.aviso.bloquear(); !a.envenenado() && a->texto) {
        e.aviso = a->texto;
        e.aviso_momento = a->momento;
    }
    e.directo = g.directo_activo.load();
    if (e.directo) {
        std::vector<std::shared_ptr<nucleo::Cerrojo<directo::EstadoDestino>>> destinos;
        // Copying the shared pointers lets the list's lock go before each destination is locked,
        // and keeps the destinations alive during the loop.
        if (auto d = g.destinos_directo.bloquear(); !d.envenenado()) destinos = *d;
        for (const auto& d : destinos) {
            auto s = d->bloquear();
            if (s.envenenado() || !s->activo) continue;
            hud::DestinoDirecto h;
            h.plataforma = s->nombre.empty() ? s->plataforma : s->nombre;
            h.estado = s->fase;
            h.salud = s->salud;
            h.desde = s->desde;
            h.fin = s->acaba;
            h.retraso_hasta = s->empieza;
            e.destinos.push_back(std::move(h));
        }
        e.avisos_subida = g.aviso_subida.load();
        const std::string actual = audio::escena_actual(g);
        if (!actual.empty())
            if (auto escena = video::escena_en_uso(g, actual))
                e.escena = escena->definicion.nombre.empty() ? escena->nombre : escena->definicion.nombre;
    }
    return e;
}

}  // namespace replay::adaptadores
