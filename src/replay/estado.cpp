/*
 * Carries orders from many threads to a single receiver, and turns the recorder's shared state
 * into a JSON record for the page. Senders append to a queue under a mutex, and the receiver takes
 * orders in arrival order. Status readers first take a snapshot that fills in the live figures,
 * then serialise it without holding a lock on the shared state. A poisoned lock is treated as an
 * empty slot, so a reading falls back to defaults instead of failing.
 */
#include "replay/estado.hpp"

#include <cmath>

#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "replay/camaras_escena.hpp"

namespace replay {

// JSON has no way to write NaN or infinity.
Json real_o_nulo(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

std::string frase_perdida(const PerdidaCuadros& p, bool terminada) {
    const std::string fps = std::to_string(p.fps), perdidos = std::to_string(p.perdidos), total = std::to_string(p.total);
    // Only the running form says "en 5 s": with fps 60, perdidos 20 and total 300 it reports 20 of
    // 300 in that window, while the finished form counts the whole recording.
    std::string r = terminada
        ? idioma::traducir("Este PC no llegó a {fps} imágenes por segundo: se perdieron {perdidos} de {total}.",
                           {{"fps", fps}, {"perdidos", perdidos}, {"total", total}})
        : idioma::traducir("Este PC no llega a {fps} imágenes por segundo: se han perdido {perdidos} de {total} en 5 s.",
                           {{"fps", fps}, {"perdidos", perdidos}, {"total", total}});
    r += ' ';
    r += p.grafica.empty()
        ? idioma::traducir("Ayudaría bajar las imágenes por segundo o la resolución.")
        : idioma::traducir("Ayudaría bajar las imágenes por segundo o la resolución, o comprimir con la gráfica ({grafica}).",
                           {{"grafica", p.grafica}});
    return r;
}

void Canal::enviar(OrdenGrabador o) {
    {
        std::lock_guard l(m_);
        // Without a receiver nothing would empty the queue, so the order is dropped here rather
        // than stored.
        if (sin_receptor_) return;
        cola_.push_back(std::move(o));
    }
    cv_.notify_one();
}

std::optional<OrdenGrabador> Canal::recibir() {
    std::unique_lock l(m_);
    cv_.wait(l, [&] { return !cola_.empty() || sin_emisores_; });
    // The wait ends with an empty queue only after closing, so orders queued before the close are
    // still delivered first.
    if (cola_.empty()) return std::nullopt;
    auto o = std::move(cola_.front());
    cola_.pop_front();
    return o;
}

Recibida Canal::recibir_durante(std::chrono::milliseconds limite) {
    std::unique_lock l(m_);
    cv_.wait_for(l, limite, [&] { return !cola_.empty() || sin_emisores_; });
    // An empty queue means either a timeout or a close, and the flag read under the same lock
    // tells which. If an order is still queued after the close, it is returned with cerrado false,
    // and a later call reports the close.
    if (cola_.empty()) return {std::nullopt, sin_emisores_};
    auto o = std::move(cola_.front());
    cola_.pop_front();
    return {std::move(o), false};
}

std::optional<OrdenGrabador> Canal::intentar_recibir() {
    std::lock_guard l(m_);
    if (cola_.empty()) return std::nullopt;
    auto o = std::move(cola_.front());
    cola_.pop_front();
    return o;
}

void Canal::cerrar_emisores() {
    {
        std::lock_guard l(m_);
        // Set under the mutex so that a receiver cannot test the flag, miss the notification and
        // then sleep on.
        sin_emisores_ = true;
    }
    cv_.notify_all();
}

void Canal::cerrar_receptor() {
    std::lock_guard l(m_);
    sin_receptor_ = true;
    cola_.clear();
}

// c_ is declared before cierre_, so it copies the pointer before the move empties c. Copies of the
// sender share one Cierre, whose destructor closes the channel.
Emisor::Emisor(std::shared_ptr<Canal> c) : c_(c), cierre_(std::make_shared<Cierre>(std::move(c))) {}

Grabador::Grabador() : camaras(escena::crear_lista_camaras()) {}

Grabador::~Grabador() {
    // This body runs before any member is destroyed, so the outputs are already marked as ended
    // when the thread members, declared last, are destroyed first.
    if (auto s = salidas_directo.bloquear(); !s.envenenado()) {
        for (const auto& salida : *s) salida->terminada->store(true);
        s->clear();
    }
    if (auto r = grabacion_directo.bloquear(); !r.envenenado() && r->canal) r->canal->cerrar();
}

void poner_hud_fuera_de_captura(Grabador& g, bool fuera) {
    // The exchange sets and compares in one step, so two threads setting the same value count a
    // single change.
    if (g.hud_fuera_de_captura.exchange(fuera) != fuera) g.cambios_hud_fuera.fetch_add(1);
}

EstadoGrabador copiar_estado(Grabador& g) {
    EstadoGrabador e;
    {
        auto guardia = g.estado.bloquear();
        if (!guardia.envenenado() && *guardia) e = **guardia;
    }
    if (e.grabando) {
        std::shared_ptr<MedidaAlmacen> almacen;
        {
            // Only the pointer is copied under this lock. The shared ownership keeps the store
            // alive while it is measured afterwards, and no two of these locks are held together.
            auto guardia = g.almacen_actual.bloquear();
            if (!guardia.envenenado()) almacen = *guardia;
        }
        std::uint64_t bytes = 0;
        if (almacen) bytes = almacen->bytes_muestras().value_or(0);
        // Decimal megabytes: 52,428,800 bytes give 52.4288.
        e.grabando->mb = static_cast<double>(bytes) / 1'000'000.0;
    }
    if (e.grabacion) {
        std::shared_ptr<nucleo::Cerrojo<ProgresoGrabacion>> celda;
        {
            auto guardia = g.grabacion_actual.bloquear();
            if (!guardia.envenenado()) celda = *guardia;
        }
        if (celda) {
            auto p = celda->bloquear();
            if (!p.envenenado()) {
                e.grabacion->segundos = p->segundos;
                e.grabacion->mb = static_cast<double>(p->bytes) / 1'000'000.0;
                e.grabacion->pausada = p->pausada;
            }
        }
    }
    // The atomic flag is the source, so this is right even when the status slot was empty.
    e.micro_silenciado = g.micro_silenciado.load();
    return e;
}

void escribir_estado(Json& o, const EstadoGrabador& e) {
    if (e.grabando) {
        const auto& c = *e.grabando;
        Json g = Json::object();
        g["juego"] = c.juego;
        g["nombre"] = c.nombre;
        g["desde"] = c.desde;
        g["segundos"] = c.segundos;
        g["pistas"] = c.pistas;
        g["codificador"] = c.codificador;
        g["formato"] = c.formato;
        g["mb"] = real_o_nulo(c.mb);
        o["grabando"] = std::move(g);
    } else {
        o["grabando"] = nullptr;
    }
    if (e.grabacion) {
        const auto& c = *e.grabacion;
        Json g = Json::object();
        g["nombre"] = c.nombre;
        g["ruta"] = c.ruta;
        g["segundos"] = real_o_nulo(c.segundos);
        g["mb"] = real_o_nulo(c.mb);
        g["pausada"] = c.pausada;
        o["grabacion"] = std::move(g);
    } else {
        o["grabacion"] = nullptr;
    }
    o["perdida"] = e.perdida ? Json(frase_perdida(*e.perdida, false)) : Json(nullptr);
    o["error"] = e.error ? Json(idioma::motivo(*e.error)) : Json(nullptr);
    o["tecla_ocupada"] = e.tecla_ocupada;
    o["tecla_grabar_ocupada"] = e.tecla_grabar_ocupada;
    o["tecla_pausa_ocupada"] = e.tecla_pausa_ocupada;
    o["tecla_escena_ocupada"] = e.tecla_escena_ocupada;
    o["tecla_micro_ocupada"] = e.tecla_micro_ocupada;
    o["tecla_marca_ocupada"] = e.tecla_marca_ocupada;
    o["micro_silenciado"] = e.micro_silenciado;
    o["teclas_escena_ocupadas"] = e.teclas_escena_ocupadas;
    o["ultimo_clip"] = e.ultimo_clip;
    o["probando"] = e.probando;
}

void enviar_orden(Grabador& g, OrdenGrabador o) {
    // The guard is held through the send so that the sender cannot be replaced midway; sending
    // never waits for room in the queue.
    auto guardia = g.emisor.bloquear();
    if (guardia.envenenado() || !*guardia) return;
    (*guardia)->enviar(std::move(o));
}

void pedir_captura(Grabador& g, bool activo) {
    if (g.captura_pedida.exchange(activo) == activo) return;
    if (activo) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch());
        // Stored before the order is queued, so whoever handles it finds the time in place.
        // Switching off leaves the old time.
        g.captura_pedida_ms.store(ms.count());
    }
    enviar_orden(g, orden::Revisar{});
    avisar_interfaz();
}

void avisar_interfaz() { nucleo::emitir("replayvyr", nullptr); }

void sincronizar_conexiones(Grabador& g) {
    std::function<void()> f;
    // The function is copied and the lock released before the call, so it can run long or use this
    // slot itself.
    if (auto h = g.sincronizar_conexiones.bloquear(); !h.envenenado()) f = *h;
    if (f) f();
}

}  // namespace replay
