/*
 * Hands video and sound to the queues of a running stream and keeps that stream's state. repartir
 * offers a message to the recording's queue and to the outputs that want its quality; after a lost
 * video frame a queue gets no more video until a key frame. quitar_salida takes an output out and,
 * after the last one, ends the stream and settles its summary. The rest picks the scene in use
 * and, from it, the gain of the stream's sound. The state lives in Grabador, whose parts are
 * locked separately.
 */
#include "replay/directo_registro.hpp"

#include <algorithm>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/escena.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"
#include "replay/video.hpp"

namespace replay {

std::int64_t ahora_ms() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
    return std::max<std::int64_t>(ms, 0);
}

}  // namespace replay

namespace replay::directo {

// Does not wait for room: a full or closed queue refuses the message and the caller decides what
// the loss means. The lock is released before the wake-up, so the woken reader does not run
// straight into it.
bool CanalDirecto::intentar_enviar(MensajeDirecto m) {
    {
        std::lock_guard l(m_);
        if (cerrado_ || cola_.size() >= capacidad_) return false;
        cola_.push_back(std::move(m));
    }
    cv_.notify_one();
    return true;
}

// Closing ends the wait but not the reading: messages still queued are handed out first. An empty
// result means the wait ran out or the queue is closed and drained; agotado tells the two apart.
std::optional<MensajeDirecto> CanalDirecto::recibir(std::chrono::milliseconds espera) {
    std::unique_lock l(m_);
    cv_.wait_for(l, espera, [&] { return cerrado_ || !cola_.empty(); });
    if (cola_.empty()) return std::nullopt;
    auto m = std::move(cola_.front());
    cola_.pop_front();
    return m;
}

void CanalDirecto::cerrar() {
    {
        std::lock_guard l(m_);
        cerrado_ = true;
    }
    cv_.notify_all();
}

std::size_t CanalDirecto::pendientes() {
    std::lock_guard l(m_);
    return cola_.size();
}

bool CanalDirecto::agotado() {
    std::lock_guard l(m_);
    return cerrado_ && cola_.empty();
}

// Without a filter the message goes to outputs of whatever quality, as sound does. The lock on
// grabacion_directo ends before the one on salidas_directo begins.
void repartir(Grabador& g, const std::optional<CalidadPedida>& filtro, const MensajeDirecto& m) {
    const auto* video = std::get_if<Video>(&m);
    const bool clave = video && video->clave;
    {
        auto r = g.grabacion_directo.bloquear();
        if (!r.envenenado() && r->canal && (!filtro || r->calidad == filtro)) {
            // While resincronizar is set, video other than key frames is held back, since it may
            // build on frames that were not queued; other messages still go in. A refused frame
            // sets it, an accepted one clears it.
            if (!video || clave || !r->resincronizar) {
                const bool dentro = r->canal->intentar_enviar(m);
                if (video) r->resincronizar = !dentro;
            }
        }
    }
    auto s = g.salidas_directo.bloquear();
    if (s.envenenado()) return;
    for (const auto& salida : *s) {
        if (salida->terminada->load() || (filtro && salida->calidad != *filtro)) continue;
        // Frames skipped while waiting count as lost, like a frame the queue refused; refused
        // sound is not counted.
        if (video && !clave && salida->esperando_clave) {
            ++salida->contadores.perdidos;
            continue;
        }
        if (salida->canal && salida->canal->intentar_enviar(m)) {
            ++salida->entregados;
            if (video) salida->esperando_clave = false;
        } else if (video) {
            salida->esperando_clave = true;
            ++salida->contadores.perdidos;
        }
    }
}

std::optional<Cabecera> ultima_cabecera(Grabador& g, const CalidadPedida& c) {
    auto l = g.cabeceras_directo.bloquear();
    if (l.envenenado()) return std::nullopt;
    for (const auto& [calidad, cabecera] : *l)
        if (calidad == c) return cabecera;
    return std::nullopt;
}

// The header is queued before the output joins the list, so it lies ahead of whatever repartir
// sends, and the output then starts at a key frame. It is looked up before salidas_directo is
// locked, so the two locks are not nested.
void anadir_salida(Grabador& g, std::shared_ptr<SalidaDirecto> s) {
    const auto cabecera = ultima_cabecera(g, s->calidad);
    auto l = g.salidas_directo.bloquear();
    if (l.envenenado()) return;
    if (cabecera) {
        if (s->canal && s->canal->intentar_enviar(*cabecera)) ++s->entregados;
        s->esperando_clave = true;
    }
    l->push_back(std::move(s));
}

std::vector<CalidadPedida> calidades_pedidas(Grabador& g) {
    std::vector<CalidadPedida> r;
    auto s = g.salidas_directo.bloquear();
    if (s.envenenado()) return r;
    for (const auto& salida : *s)
        if (!salida->terminada->load() && std::find(r.begin(), r.end(), salida->calidad) == r.end())
            r.push_back(salida->calidad);
    return r;
}

std::vector<std::pair<std::string, std::uint64_t>> salidas_de(Grabador& g, const CalidadPedida& c) {
    std::vector<std::pair<std::string, std::uint64_t>> r;
    auto s = g.salidas_directo.bloquear();
    if (s.envenenado()) return r;
    for (const auto& salida : *s)
        if (!salida->terminada->load() && salida->calidad == c) r.emplace_back(salida->plataforma, salida->id);
    return r;
}

// Keeps the recording on its quality while an unfinished output still asks for it; else moves it
// to the one calidad_mayor gives, or closes it when there is none. cabeceras_directo is locked
// here with grabacion_directo held, so the two must not be taken in the opposite order elsewhere.
void ajustar_calidad(Grabador& g) {
    const auto pedidas = calidades_pedidas(g);
    auto r = g.grabacion_directo.bloquear();
    if (r.envenenado() || !r->canal) return;
    if (r->calidad && std::find(pedidas.begin(), pedidas.end(), *r->calidad) != pedidas.end()) return;
    const auto mayor = video::calidad_mayor(pedidas);
    if (!mayor) {
        r->canal->cerrar();
        *r = {};
        return;
    }
    // Until the new quality's header is in, its frames would be unreadable.
    const auto cabecera = ultima_cabecera(g, *mayor);
    r->resincronizar = !cabecera || !r->canal->intentar_enviar(*cabecera);
    r->calidad = *mayor;
}

// Works in stages with separate locks: drop the output, close its destination's state, then adjust
// or end the stream. When platform and id match nothing, no state is closed but the later stages
// still run.
void quitar_salida(Grabador& g, const std::string& plataforma, std::uint64_t id, const std::optional<nucleo::Fallo>& error) {
    std::shared_ptr<EstadisticasSalida> estadisticas;
    bool quedan = false;
    {
        auto s = g.salidas_directo.bloquear();
        if (!s.envenenado()) {
            std::erase_if(*s, [&](const std::shared_ptr<SalidaDirecto>& salida) {
                if (salida->plataforma != plataforma || salida->id != id) return false;
                // Keeps the counters alive, because the output itself may be destroyed once it
                // leaves the list; they are read further down.
                if (!estadisticas) estadisticas = salida->estadisticas;
                salida->terminada->store(true);
                return true;
            });
            quedan = !s->empty();
        }
    }
    std::vector<EstadoDestino> destinos;
    {
        auto l = g.destinos_directo.bloquear();
        if (!l.envenenado()) {
            bool cerrado = false;
            for (const auto& d : *l) {
                auto e = d->bloquear();
                if (!cerrado && e->plataforma == plataforma && e->salida == id) {
                    cerrado = true;
                    // Adds the stretch now ending to the earlier ones: 30000 ms so far and a start
                    // 8000 ms ago give 38000. A clock set back adds 0 instead of taking time away.
                    if (e->activo && e->desde > 0) e->activo_ms += std::max<std::int64_t>(ahora_ms() - e->desde, 0);
                    if (estadisticas) {
                        e->enviadas = estadisticas->enviadas.load();
                        e->perdidas = estadisticas->perdidas.load();
                    }
                    e->activo = false;
                    e->fase.clear();
                    e->kbps = 0;
                    e->aviso.reset();
                    if (error) e->error = *error;
                }
                destinos.push_back(*e);
            }
        }
    }
    // With no output left, the exchange lets a single caller end the stream, so a repeated call
    // does not replace the summary.
    if (quedan) {
        ajustar_calidad(g);
    } else if (g.directo_activo.exchange(false)) {
        ResumenDirecto resumen;
        resumen.fin = static_cast<std::uint64_t>(ahora_ms());
        const auto desde = g.directo_desde->load();
        const bool envio = std::any_of(destinos.begin(), destinos.end(), [](const EstadoDestino& d) { return d.enviadas > 0; });
        if (desde > 0 && envio) {
            resumen.segundos = static_cast<std::uint64_t>(std::max<std::int64_t>(ahora_ms() - desde, 0) / 1000);
            for (const auto& d : destinos) {
                if (d.enviadas == 0) continue;
                resumen.destinos.push_back({d.plataforma, d.nombre, static_cast<std::uint64_t>(d.activo_ms / 1000), d.enviadas,
                                            d.perdidas, d.cortes, d.pico,
                                            d.error.mensaje.empty() ? std::nullopt : std::optional<nucleo::Fallo>(d.error)});
            }
        }
        // A stream that never went on the air has nothing to sum up: its destinations keep their
        // reason.
        if (auto r = g.resumen_directo.bloquear(); !r.envenenado()) {
            if (desde > 0 && envio) *r = std::move(resumen);
            else r->reset();
        }
        if (auto r = g.grabacion_directo.bloquear(); !r.envenenado()) {
            if (r->canal) r->canal->cerrar();
            *r = {};
        }
        if (auto c = g.cabeceras_directo.bloquear(); !c.envenenado()) c->clear();
        enviar_orden(g, orden::Revisar{});
    }
    sincronizar_conexiones(g);
    avisar_interfaz();
}

Resultado<void> cambiar_escena(Grabador& g, const std::optional<std::string>& nombre) {
    {
        auto e = g.escenas_directo.bloquear();
        if (e.envenenado() || !*e) return nucleo::fallo(idioma::traducir("sin escenas"));
    }
    const auto orden = escena::orden_escenas(escena::normalizar_escenas(ajustes::leer_directo().escenas));
    if (orden.empty()) return nucleo::fallo(idioma::traducir("sin escenas"));
    std::string elegida;
    if (nombre) {
        if (std::find(orden.begin(), orden.end(), *nombre) == orden.end()) return nucleo::fallo(idioma::traducir("escena desconocida"));
        elegida = *nombre;
    } else {
        const auto actual = video::escena_elegida(g);
        const auto it = std::find(orden.begin(), orden.end(), actual);
        // A scene missing from the order counts as the first: with A, B, C it leads to B, while C
        // leads back to A. A single scene leads to itself.
        if (it == orden.end()) elegida = orden.size() > 1 ? orden[1] : orden[0];
        else elegida = std::next(it) == orden.end() ? orden.front() : *std::next(it);
    }
    if (auto n = g.escena_directo.bloquear(); !n.envenenado()) *n = elegida;
    // The countdown of a pause card starts again with the next frame.
    if (auto c = g.cambio_escena.bloquear(); !c.envenenado()) c->desde_ms = 0;
    ++g.cambios_escena;
    avisar_interfaz();
    return {};
}

}  // namespace replay::directo

namespace replay {

std::string nombre_servidor(std::string_view id) {
    if (id == "twitch") return "Twitch";
    if (id == "youtube") return "YouTube";
    if (id == "kick") return "Kick";
    if (id == "tiktok") return "TikTok";
    return idioma::traducir("Otro servidor");
}

void avisar_directo_parado(Grabador& g, const std::string& plataforma, std::uint64_t id, const nucleo::Fallo& motivo) {
    const auto linea = "directo " + plataforma + ": " + motivo.mensaje;
    registrar(linea);
    nucleo::diag("replayvyr", "{}", linea);
    directo::quitar_salida(g, plataforma, id, motivo);
    auto cuerpo = idioma::traducir("Se ha parado el directo en {plataforma}.");
    // 12 is the length of {plataforma}; a translation without that mark is shown as it is.
    if (auto i = cuerpo.find("{plataforma}"); i != std::string::npos) cuerpo.replace(i, 12, nombre_servidor(plataforma));
    // A notice that cannot be shown changes nothing for the stream.
    (void)::plataforma::notificaciones()->mostrar("Replayvyr", cuerpo);
}

}  // namespace replay

namespace replay::video {

namespace {

// The pointer leads into e, so the caller must keep e locked while using it. Own scenes win over
// copies with the same name.
const directo::Escena* buscar(const directo::Escenas& e, const std::string& nombre) {
    for (const auto* lista : {&e.propias, &e.copias})
        for (const auto& s : *lista)
            if (s.nombre == nombre) return &s;
    return nullptr;
}

std::string elegida_en(const directo::Escenas& e, const std::string& elegido) {
    if (buscar(e, elegido)) return elegido;
    return e.propias.empty() ? std::string{} : e.propias.front().nombre;
}

std::string nombre_elegido(Grabador& g) {
    auto n = g.escena_directo.bloquear();
    return n.envenenado() ? std::string{} : *n;
}

}  // namespace

std::string escena_pausa(Grabador& g) {
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return {};
    return (*e)->pausa;
}

std::string escena_elegida(Grabador& g) {
    const auto elegido = nombre_elegido(g);
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return {};
    return elegida_en(**e, elegido);
}

// True when the pause scene has to stand in: the game is covered, privacy is on, and the chosen
// scene, itself not the pause, has a visible pantalla layer. The helpers lock escenas_directo
// themselves, so the lock is let go around them and the scene is looked up again by name.
bool escena_con_pantalla(Grabador& g) {
    if (!g.juego_tapado.load()) return false;
    {
        auto e = g.escenas_directo.bloquear();
        if (!e.envenenado() && *e && !(*e)->privacidad) return false;
    }
    const auto elegida = escena_elegida(g);
    const auto pausa = escena_pausa(g);
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return false;
    const auto it = std::find_if((*e)->propias.begin(), (*e)->propias.end(),
                                 [&](const directo::Escena& s) { return s.nombre == elegida; });
    if (it == (*e)->propias.end()) return false;
    const bool pantalla = std::any_of(it->capas.begin(), it->capas.end(),
                                      [](const directo::CapaEscena& c) { return c.on && c.tipo == "pantalla"; });
    return pantalla && pausa != elegida;
}

}  // namespace replay::video

namespace replay::audio {

std::string escena_actual(Grabador& g) {
    return video::escena_con_pantalla(g) ? video::escena_pausa(g) : video::escena_elegida(g);
}

// With silencio on, the sound is cut in the pause scene and when no scene is in use. A covered
// game in a scene with a visible pantalla layer counts as the pause, so it gives 0 too.
float ganancia_directo(Grabador& g) {
    const auto actual = escena_actual(g);
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e || !(*e)->silencio) return 1.0f;
    return actual.empty() || actual == (*e)->pausa ? 0.0f : 1.0f;
}

// The bytes are copied once into a shared read-only block, so the caller may reuse its buffer and
// the queued messages point to the same data.
void enviar_audio_directo(Grabador& g, std::span<const std::uint8_t> bytes, std::int64_t tiempo) {
    directo::Sonido s;
    s.datos = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    s.tiempo = tiempo;
    directo::repartir(g, std::nullopt, s);
}

}  // namespace replay::audio
