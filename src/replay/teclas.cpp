/*
 * Turns key presses, mouse buttons and gamepad combinations into orders for the recorder.
 * Teclas::correr starts three listener threads that only put messages in a shared Cola, and its
 * own loop takes them one by one and acts on them in atender. The hook and gamepad listeners read
 * what to look for from Tablas, which registrar_teclas fills from the settings. avisar_teclas puts
 * a message in the same queue to have the keys registered again.
 */
#include "replay/teclas.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/teclas_globales.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/mando.hpp"
#include "replay/registro.hpp"
#include "replay/vigia.hpp"

namespace replay {

namespace teclas {

namespace {

// Packs a key into one word so it can be swapped atomically: modifiers from bit 16, key code
// below. Modifiers 3 with code 0x78 give 0x30078. A word of 0 means no key.
std::uint32_t palabra(const Tecla& t) { return ((t.mods & 0xF) << 16) | (t.vk & 0xFFFF); }

// The position is the action's number everywhere: in the registration ids, the bits of `abajo`,
// the flags in registrar_teclas and the cases in atender. They must change together.
std::array<const Tecla*, kAcciones> teclas_de(const Ajustes& a) {
    return {&a.tecla, &a.tecla_grabar, &a.tecla_pausa, &a.tecla_escena, &a.tecla_micro, &a.tecla_marca};
}

}  // namespace

// The scenes' own keys come before those of their elements, each in scene order. registrar_teclas
// registers them in this order, so a scene has first claim on a key that an element also uses.
std::vector<std::pair<Tecla, AtajoEscena>> atajos_de_escenas(const ajustes::Escenas& crudo) {
    const ajustes::Escenas e = escena::normalizar_escenas(crudo);
    const auto orden = escena::orden_escenas(e);
    std::vector<std::pair<Tecla, AtajoEscena>> r;
    for (const auto& id : orden)
        if (auto it = e.teclas.find(id); it != e.teclas.end()) r.push_back({it->second, {id, std::nullopt}});
    for (const auto& id : orden) {
        const auto s = std::find_if(e.propias.begin(), e.propias.end(), [&](const auto& p) { return p.id == id; });
        // The order may name scenes that are not in `propias`; those have no elements to look
        // through here.
        if (s == e.propias.end()) continue;
        for (std::size_t i = 0; i < s->elementos.size(); ++i)
            if (const auto& t = s->elementos[i].tecla) r.push_back({*t, {id, i}});
    }
    return r;
}

void Cola::enviar(Mensaje m) {
    {
        std::lock_guard g(m_);
        cola_.push_back(m);
    }
    cv_.notify_one();
}

std::optional<Mensaje> Cola::recibir(std::stop_token parada) {
    std::unique_lock g(m_);
    // A stop request does not discard messages: nothing is returned only once the queue is empty,
    // so the loop in correr finishes what was sent.
    if (!cv_.wait(g, parada, [&] { return !cola_.empty(); })) return std::nullopt;
    auto m = cola_.front();
    cola_.pop_front();
    return m;
}

void Tablas::poner_mando(std::uint16_t combinacion) {
    {
        // The value is atomic, yet it is stored under the mutex: otherwise esperar_mando could
        // read 0, miss the notice and go to sleep with a combination already set.
        std::lock_guard g(m_mando_);
        mando_clip.store(combinacion);
    }
    cv_mando_.notify_all();
}

bool Tablas::esperar_mando(std::stop_token parada) {
    std::unique_lock l(m_mando_);
    return cv_mando_.wait(l, parada, [&] { return mando_clip.load() != 0; });
}

// Gives the action that an event triggers, if any. A mouse button can only trigger action 0. For
// keys, `abajo` holds one bit per action while its key is down, so a held key acts once.
std::optional<unsigned> gancho(Tablas& t, const plataforma::EventoEntrada& e,
                               const std::function<std::uint32_t()>& modificadores) {
    using plataforma::TipoEntrada;
    if (e.tipo == TipoEntrada::boton) {
        const std::uint32_t b = t.boton_clip.load();
        if (b != 0 && e.codigo == b) return 0u;
        return std::nullopt;
    }
    std::optional<unsigned> r;
    std::optional<std::uint32_t> mods;
    // Goes on after a match, because several actions may share a key with different modifiers and
    // each needs its own bit kept up to date.
    for (unsigned i = 0; i < kAcciones; ++i) {
        const std::uint32_t p = t.acciones[i].load();
        if (p == 0 || (p & 0xFFFF) != e.codigo) continue;
        const std::uint32_t bit = 1u << i;
        // A release clears the bit whatever the modifiers are, since they may have been let go
        // first.
        if (e.tipo == TipoEntrada::tecla_arriba) {
            t.abajo.fetch_and(~bit);
            continue;
        }
        if (t.abajo.fetch_or(bit) & bit) continue;  // a repeat while held
        // Asked at most once per event, and only when a watched key has just gone down.
        if (!mods) mods = modificadores();
        // The modifiers must match exactly: a key stored with 2 does not act while 3 are held. The
        // bit is already set by then, so changing modifiers during the hold does not trigger it
        // either. The lowest action wins.
        if (*mods == (p >> 16) && !r) r = i;
    }
    return r;
}

bool Antirrebote::pasa(unsigned accion, nucleo::reloj::Mono::time_point ahora) {
    if (accion >= kAcciones) return false;
    auto& u = ultima_[accion];
    // The time is stored only for a press that passes, so refused ones do not lengthen the wait.
    if (u && ahora - *u < kAntirrebote) return false;
    u = ahora;
    return true;
}

void Antirrebote::olvidar() { ultima_ = {}; }

bool SondeoMando::paso(std::uint16_t combinacion, const std::function<std::optional<std::uint16_t>(unsigned)>& leer) {
    ++paso_;
    bool clip = false;
    for (unsigned i = 0; i < previos_.size(); ++i) {
        std::optional<std::uint16_t> ahora;
        // A connected pad is read at every step, an empty slot only at steps 1, 67, 133 and so on.
        // With the 30 ms wait in correr, a new pad is noticed within about two seconds.
        if (previos_[i] || paso_ % 66 == 1) ahora = leer(i);
        const std::uint16_t antes = previos_[i].value_or(0);
        const std::uint16_t hoy = ahora.value_or(0);
        // Acts when the combination becomes complete, not while it is held. For 0x0300, going from
        // 0x0100 to 0x0300 acts and staying there does not; other buttons held as well do not
        // prevent it.
        if (combinacion != 0 && (hoy & combinacion) == combinacion && (antes & combinacion) != combinacion) clip = true;
        previos_[i] = ahora;
    }
    return clip;
}

Teclas::Teclas(Grabador& g, std::shared_ptr<plataforma::TeclasGlobales> atajos,
               std::shared_ptr<plataforma::EntradaGlobal> entrada, std::shared_ptr<plataforma::Mandos> mandos)
    : g_(g), atajos_(std::move(atajos)), entrada_(std::move(entrada)), mandos_(std::move(mandos)) {}

Teclas::~Teclas() = default;

// Can run again whenever the settings change: each id is released before it is registered anew, so
// a key does not clash with its own earlier registration.
void Teclas::registrar_teclas() {
    const Ajustes a = leer_ajustes();
    const auto lista = teclas_de(a);
    std::array<bool, kAcciones> tomadas{};
    for (unsigned i = 0; i < kAcciones; ++i) {
        const int id = kIdAcciones + static_cast<int>(i);
        const Tecla& t = *lista[i];
        atajos_->soltar(id);
        bool tomada = false;
        if (t.vk != 0) tomada = atajos_->registrar(id, t.mods & 0xF, t.vk).toma == plataforma::Toma::rechazado;
        tomadas[i] = tomada;
        // A key another program holds is not watched either: its presses are that program's.
        tablas_->acciones[i].store(t.vk != 0 && !tomada ? palabra(t) : 0);
    }
    // The bits belong to action numbers whose keys may just have changed; a stale one would
    // swallow the first press of the new key.
    tablas_->abajo.store(0);
    // The old scene ids go first, because numbering starts again from kIdEscenas.
    for (const auto& [id, atajo] : atajos_escenas_) atajos_->soltar(id);
    atajos_escenas_.clear();
    int siguiente = kIdEscenas;
    for (auto& [t, atajo] : atajos_de_escenas(ajustes::leer_directo().escenas)) {
        const int id = siguiente++;
        // A key another program holds, or one of the six, simply does not act.
        if (atajos_->registrar(id, t.mods & 0xF, t.vk).toma == plataforma::Toma::aceptado)
            atajos_escenas_.emplace(id, std::move(atajo));
    }
    tablas_->boton_clip.store(a.clip_raton <= 2 ? a.clip_raton : 0);
    // Also wakes the gamepad thread if it was waiting for a combination.
    tablas_->poner_mando(a.clip_mando);
    escribir_en_estado(g_, [&](EstadoGrabador& e) {
        e.tecla_ocupada = tomadas[0];
        e.tecla_grabar_ocupada = tomadas[1];
        e.tecla_pausa_ocupada = tomadas[2];
        e.tecla_escena_ocupada = tomadas[3];
        e.tecla_micro_ocupada = tomadas[4];
        e.tecla_marca_ocupada = tomadas[5];
    });
}

void Teclas::pulsar(unsigned accion) { cola_->enviar({Mensaje::Tipo::accion, accion}); }

void Teclas::atender(const Mensaje& m) {
    if (m.tipo == Mensaje::Tipo::registrar) {
        registrar_teclas();
        return;
    }
    if (m.tipo == Mensaje::Tipo::atajo) {
        // The message may have been queued before the keys were registered again; an id that is
        // gone is ignored.
        const auto it = atajos_escenas_.find(static_cast<int>(m.indice));
        if (it == atajos_escenas_.end()) return;
        if (!it->second.elemento) {
            // A scene's own key puts it on the air; off the air there is nothing to switch.
            if (g_.directo_activo.load()) (void)directo::cambiar_escena(g_, it->second.escena);
            return;
        }
        // Finished threads are cleared out before one is added, so the list does not grow with
        // every press. The shortcut is copied into the thread because a new registration may empty
        // the map meanwhile.
        std::erase_if(cortos_, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
        cortos_.emplace_back("replayvyr-fuente-tecla", [&g = g_, a = it->second](std::stop_token) {
            alternar_elemento(g, a.escena, *a.elemento);
        });
        return;
    }
    // One press can arrive both as a registered shortcut and through the hook; the debounce lets a
    // single one through.
    if (m.indice >= kAcciones || !antirrebote_.pasa(m.indice, nucleo::reloj::monotono())) return;
    switch (m.indice) {
    case 0: enviar_orden(g_, orden::ClipYa{}); break;
    case 1: enviar_orden(g_, orden::Grabar{}); break;
    case 2: enviar_orden(g_, orden::Pausar{}); break;
    case 3:
        // The scene key only acts on a running live stream.
        if (g_.directo_activo.load()) (void)directo::cambiar_escena(g_, std::nullopt);
        break;
    case 4: {
        std::erase_if(cortos_, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
        // Runs on a thread of its own so the loop can go on taking keys.
        cortos_.emplace_back("replayvyr-micro-tecla", [&g = g_](std::stop_token) { aviso_micro(g); });
        break;
    }
    case 5: enviar_orden(g_, orden::Marcar{}); break;
    default: break;
    }
}

void Teclas::correr(std::stop_token parada) {
    {
        // The queue is published before the keys are read, so a change of settings during the
        // start is queued and handled instead of lost.
        auto c = g_.cola_teclas.bloquear();
        if (!c.envenenado()) *c = cola_;
    }
    registrar_teclas();
    antirrebote_.olvidar();

    std::vector<nucleo::Hilo> oyentes;
    // The listeners hold their own shared pointers to the queue and the sources. A listener that
    // fails logs it and ends alone; the others keep working.
    oyentes.emplace_back("replayvyr-atajos", [atajos = atajos_, cola = cola_](std::stop_token p) {
        auto r = atajos->escuchar(p, [&](int id) {
            if (id >= kIdAcciones && id < kIdAcciones + static_cast<int>(kAcciones))
                cola->enviar({Mensaje::Tipo::accion, static_cast<unsigned>(id - kIdAcciones)});
            else if (id >= kIdEscenas)
                cola->enviar({Mensaje::Tipo::atajo, static_cast<unsigned>(id)});
        });
        if (!r) nucleo::diag("replayvyr", "atajos: {}", r.mensaje());
    });
    oyentes.emplace_back("replayvyr-ganchos", [entrada = entrada_, tablas = tablas_, cola = cola_](std::stop_token p) {
        auto r = entrada->escuchar(p, [&](const plataforma::EventoEntrada& e) {
            if (auto i = gancho(*tablas, e, [&] { return entrada->modificadores(); }))
                cola->enviar({Mensaje::Tipo::accion, *i});
        });
        if (!r) {
            nucleo::diag("replayvyr", "teclas desde abajo: {}", r.mensaje());
            replay::registrar(fmt::format("teclas desde abajo: {}", r.mensaje()));
        }
    });
    oyentes.emplace_back("replayvyr-mando", [mandos = mandos_, tablas = tablas_, cola = cola_](std::stop_token p) {
        SondeoMando sondeo;
        std::vector<plataforma::EstadoMando> estados;
        auto leer = [&](unsigned i) -> std::optional<std::uint16_t> {
            if (i >= estados.size()) return std::nullopt;
            return mascara_mando(estados[i]);
        };
        while (!p.stop_requested()) {
            const std::uint16_t combinacion = tablas->mando_clip.load();
            // With no combination set the thread sleeps instead of polling, until poner_mando sets
            // one or a stop is requested.
            if (combinacion == 0) {
                if (!tablas->esperar_mando(p)) return;
                continue;
            }
            if (!nucleo::reloj::esperar(p, std::chrono::milliseconds(30))) return;
            estados = mandos->estados();
            if (sondeo.paso(combinacion, leer)) cola->enviar({Mensaje::Tipo::accion, 0});
        }
    });

    while (auto m = cola_->recibir(parada)) atender(*m);

    // The listeners stop before the keys are released and the queue is withdrawn.
    for (auto& h : oyentes) h.parar();
    for (unsigned i = 0; i < kAcciones; ++i) atajos_->soltar(kIdAcciones + static_cast<int>(i));
    for (const auto& [id, atajo] : atajos_escenas_) atajos_->soltar(id);
    atajos_escenas_.clear();
    auto c = g_.cola_teclas.bloquear();
    // Withdrawn only if it is still this object's queue, so one that another loop has published
    // since stays in place.
    if (!c.envenenado() && *c == cola_) c->reset();
}

}  // namespace teclas

void aviso_micro(Grabador& g) {
    if (!leer_ajustes().audio_micro) {
        poner_aviso(g, idioma::traducir("El micro está apagado en Replayvyr"));
        return;
    }
    bool antes = g.micro_silenciado.load();
    // A failed exchange reloads `antes`, so two toggles at once both count. Afterwards `antes` is
    // the state before the flip: true means the microphone was muted and is now on, the one case
    // announced here.
    while (!g.micro_silenciado.compare_exchange_weak(antes, !antes)) {
    }
    if (antes) poner_aviso(g, idioma::traducir("Micro encendido"));
}

void avisar_teclas(Grabador& g) {
    std::shared_ptr<teclas::Cola> c;
    {
        auto guardia = g.cola_teclas.bloquear();
        if (guardia.envenenado()) return;
        // Copied under the guard and used outside it, so sending does not hold the recorder's
        // lock. It is null when no key loop is running, and then there is nobody to tell.
        c = *guardia;
    }
    if (c) c->enviar({teclas::Mensaje::Tipo::registrar, 0});
}

}  // namespace replay
