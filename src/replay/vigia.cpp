/*
 * Runs the watchdog of one capture: a loop on the caller's thread that ticks until the capture's
 * stop flag or the stop token is set, then stops every audio thread it started. Each tick takes a
 * snapshot of the situation, has the functions in `vigia` turn it into a decision per audio
 * source, and starts, keeps or stops threads to match. Those functions keep no state of their own:
 * what must last between ticks is passed in by the loop's object. Slower jobs hang on the tick
 * number: following the target's monitor and process, and reporting capture and disk errors. The
 * blocking steps sit inside the tick, so a slow source start delays everything after it.
 */
#include "replay/vigia.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/sonido.hpp"
#include "plataforma/ventana_activa.hpp"
#include "replay/control.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"
#include "replay/video.hpp"

namespace replay {

namespace {

class Escritorio final : public ObjetivoCaptura {
public:
    // Fills in only the monitor. The other fields keep their defaults, and so does the rectangle
    // when there is no primary monitor.
    RespuestaObjetivo preguntar() override {
        RespuestaObjetivo r;
        if (auto m = plataforma::monitor_primario(plataforma::monitores()->lista())) r.monitor = m->area;
        return r;
    }
};

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name pass through
// untouched.
std::string minusculas(std::string_view t) {
    std::string r(t);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

}  // namespace

std::shared_ptr<ObjetivoCaptura> objetivo_escritorio() { return std::make_shared<Escritorio>(); }

// Text and moment change under one lock, so a reader holding it never pairs a new text with an old
// time. With a poisoned lock the notice is dropped.
void poner_aviso(Grabador& g, std::string texto) {
    auto a = g.aviso.bloquear();
    if (a.envenenado()) return;
    a->texto = std::move(texto);
    a->momento = nucleo::reloj::monotono();
}

// Measures the volume of the path's parent folder, so the path itself need not exist yet. When the
// space can't be read the answer is the largest number, so a "less than" test by the caller does
// not take the failure for a full disk.
std::uint64_t espacio_libre(const std::filesystem::path& ruta) {
    const auto carpeta = ruta.has_parent_path() ? ruta.parent_path() : ruta;
    std::error_code ec;
    const auto e = std::filesystem::space(carpeta, ec);
    if (ec || e.available == static_cast<std::uintmax_t>(-1)) return std::numeric_limits<std::uint64_t>::max();
    return e.available;
}

// The whole name must match, with or without ".exe": "Discord.exe" is accepted, "discord-helper"
// is not.
bool es_discord(std::string_view nombre) {
    const auto n = minusculas(nombre);
    for (const char* d : {"discord", "discordptb", "discordcanary"})
        if (n == d || n == std::string(d) + ".exe") return true;
    return false;
}

namespace vigia {

namespace {
// Failed starts allowed for one target; after the fifth it is not tried again unless a failure of
// another target replaces the record.
constexpr std::uint32_t kMaxVeces = 5;
constexpr auto kEsperaTrasFallo = std::chrono::seconds(10);
// Bounds each climb through parent processes, so a loop in the process list cannot hang the tick.
constexpr int kMaxPadres = 64;
// How long another window must stay in front before the game counts as covered; shorter switches
// change nothing.
constexpr auto kTapadoTras = std::chrono::milliseconds(300);
}  // namespace

// Depends on its arguments alone. `{}` is the answer for a source that has nothing to capture at
// the moment. For example, in desktop mode with own pid 7 and Discord at 40, the `Juego` source
// gets session mode with the roots 7 and 40.
Decision decidir(audio::FuenteAudio tipo, const Situacion& s) {
    using audio::FuenteAudio;
    // Everything but a tree is, on this host, one capture per other program that plays sound.
    switch (tipo) {
        case FuenteAudio::Juego:
            if (s.escritorio) {
                if (s.discord) return {Modo::Sesiones, 0, false, {s.pid_propio, *s.discord}};
                return {Modo::Sesiones, 0, false, {s.pid_propio}};
            }
            if (s.juego_encontrado) return {Modo::Unica, s.pid_juego, true, {}};
            return {};
        case FuenteAudio::Discord:
            if (s.discord) return {Modo::Unica, *s.discord, true, {}};
            return {};
        // The microphone has no process, so its target is 0 at every tick and a running capture is
        // left alone; the option carries the clean-microphone setting instead.
        case FuenteAudio::Micro: return {Modo::Unica, 0, s.micro_limpio, {}};
        case FuenteAudio::Resto:
            // In desktop mode the `Juego` source already takes the other programs, so this one
            // stays off rather than record them twice.
            if (!s.juego_encontrado || s.escritorio) return {};
            if (s.discord) return {Modo::Sesiones, 0, false, {s.pid_juego, *s.discord}};
            return {Modo::Sesiones, 0, false, {s.pid_juego}};
    }
    return {};
}

// Finds the top of Discord's process tree: the first Discord process whose parent is not Discord.
// With 120 (parent 100) listed before 100 (parent 1), 120 is passed over and 100 returned.
std::optional<std::uint32_t> proceso_discord(const std::vector<plataforma::Proceso>& lista) {
    std::unordered_map<std::uint32_t, const plataforma::Proceso*> por_pid;
    for (const auto& p : lista) por_pid.emplace(static_cast<std::uint32_t>(p.pid), &p);
    for (const auto& p : lista) {
        if (!es_discord(p.nombre)) continue;
        auto padre = por_pid.find(static_cast<std::uint32_t>(p.padre));
        // A parent missing from the list, or a process that is its own parent, also marks the top.
        if (padre == por_pid.end() || padre->second == &p || !es_discord(padre->second->nombre))
            return static_cast<std::uint32_t>(p.pid);
    }
    return std::nullopt;
}

// Three answers: true for covered, false for not covered, and nothing for "leave the flag as it
// is". `t` carries the timer and the last verdict from one call to the next.
std::optional<bool> revisar_tapado(Tapado& t, bool escritorio, bool directo, bool encontrado, std::uint32_t pid_juego,
                                   const std::optional<plataforma::VentanaDelante>& delante,
                                   const plataforma::Rectangulo& monitor, const std::vector<plataforma::Monitor>& monitores,
                                   const std::function<const std::vector<plataforma::Proceso>&()>& procesos,
                                   nucleo::reloj::Mono::time_point ahora) {
    if (escritorio) {
        t.desde.reset();
        return false;
    }
    if (!directo) {
        // After the stream ends, false is given once if a timer was running; later calls find it
        // cleared and answer nothing.
        if (!t.desde) return std::nullopt;
        t.desde.reset();
        return false;
    }
    // With no game or no usable front window there is nothing to judge, so both the timer and the
    // flag stay as they were.
    if (!encontrado || !delante || !delante->area) return std::nullopt;
    // A window on another monitor cannot cover the one being captured.
    if (monitor_de_ventana(monitores, *delante->area) != monitor) {
        t.desde.reset();
        return false;
    }
    const std::pair<std::uint32_t, std::uint32_t> par{delante->id, pid_juego};
    // The verdict is kept per window and game pid, so the process list is asked for only when one
    // of them changes, not at each tick.
    if (t.juzgada != par) {
        t.juzgada = par;
        t.es_juego = delante->pid == pid_juego;
        if (!t.es_juego && delante->pid != 0) {
            std::unordered_map<std::uint32_t, std::uint32_t> padres;
            for (const auto& p : procesos()) padres.emplace(static_cast<std::uint32_t>(p.pid), static_cast<std::uint32_t>(p.padre));
            std::uint32_t actual = delante->pid;
            // A window also belongs to the game when the game is an ancestor of its process:
            // window pid 30, parent 20, parent 10 matches game pid 10 on the second step.
            for (int i = 0; i < kMaxPadres && !t.es_juego; ++i) {
                auto it = padres.find(actual);
                if (it == padres.end() || it->second == 0 || it->second == actual) break;
                actual = it->second;
                t.es_juego = actual == pid_juego;
            }
        }
    }
    if (t.es_juego) {
        t.desde.reset();
        return false;
    }
    // The timer starts at the first sight of a foreign window. Seen at 0 ms, calls at 100 and 200
    // ms answer nothing and the one at 300 ms answers true.
    if (!t.desde) t.desde = ahora;
    if (ahora - *t.desde >= kTapadoTras) return true;
    return std::nullopt;
}

// A target other than the one that failed last may be tried at once. The same one must wait 10
// seconds after each failure and is refused once it has failed five times.
bool puede_intentar(const std::optional<FalloFuente>& f, std::uint32_t objetivo, nucleo::reloj::Mono::time_point ahora) {
    if (!f || f->pid != objetivo) return true;
    return f->veces < kMaxVeces && ahora - f->momento >= kEsperaTrasFallo;
}

// Counts consecutive records for the same target; a different one starts again at 1, and the old
// target's count is lost.
FalloFuente con_fallo(const std::optional<FalloFuente>& f, std::uint32_t objetivo, nucleo::reloj::Mono::time_point ahora) {
    return {ahora, objetivo, f && f->pid == objetivo ? f->veces + 1 : 1};
}

// Turns the pids that play sound into the pids to capture, dropping those that sit below another
// chosen one.
std::vector<std::uint32_t> procesos_a_capturar(const std::vector<std::uint32_t>& sesiones,
                                               const std::vector<std::uint32_t>& raices,
                                               const std::vector<plataforma::Proceso>& lista) {
    std::unordered_map<std::uint32_t, std::uint32_t> padres;
    for (const auto& p : lista) padres[static_cast<std::uint32_t>(p.pid)] = static_cast<std::uint32_t>(p.padre);
    std::unordered_set<std::uint32_t> ancestros;
    for (auto r : raices) {
        // Collects the ancestors of each root that are in the list. Root 50 with parent 20, whose
        // parent 1 has parent 0, gives 20 and 1; 0 is not listed and ends the climb. `vistos` ends
        // it if the parents form a loop.
        std::unordered_set<std::uint32_t> vistos{r};
        auto it = padres.find(r);
        for (int i = 0; i < kMaxPadres && it != padres.end() && vistos.insert(it->second).second; ++i) {
            if (!padres.count(it->second)) break;
            ancestros.insert(it->second);
            it = padres.find(it->second);
        }
    }
    audio::ProcesosDeSesiones recorrido(sesiones, raices, std::move(ancestros), std::move(padres));
    std::vector<audio::ProcesosDeSesiones::Siguiente> candidatos;
    while (auto s = recorrido.siguiente()) candidatos.push_back(std::move(*s));
    // All candidates must be gathered before any is dropped, since an ancestor may come after its
    // descendant. If 200 and 210 are both chosen and 210 has 200 among its ancestors, only 200 is
    // returned.
    std::unordered_set<std::uint32_t> elegidos;
    for (const auto& c : candidatos) elegidos.insert(c.pid);
    std::vector<std::uint32_t> r;
    for (const auto& c : candidatos) {
        const bool dentro_de_otro = std::any_of(c.ancestros.begin(), c.ancestros.end(), [&](std::uint32_t a) {
            // A candidate's own pid among its ancestors must not rule it out.
            return a != c.pid && elegidos.count(a);
        });
        if (!dentro_de_otro) r.push_back(c.pid);
    }
    return r;
}

}  // namespace vigia

namespace {

using audio::FuenteAudio;
using vigia::Decision;
using vigia::Modo;

// The tick counts below build on this: 10 ticks are about 1 second, 30 about 3 and 50 about 5, and
// longer when a tick blocks.
constexpr auto kTic = std::chrono::milliseconds(100);
constexpr auto kEsperaArranque = std::chrono::seconds(2);
constexpr std::uint64_t kMinimoLibre = 2'000'000'000;

// One program's capture. The flag is shared with the thread's request, so it stays valid for
// whichever of the two lasts longer.
struct Sesion {
    std::uint32_t pid = 0;
    std::shared_ptr<std::atomic<bool>> parar;
    nucleo::Hilo hilo;
};

// Holds either the single thread or the per-program sessions, not both: each mode stops the
// other's threads before it starts its own. `pid_actual` means something only while `en_marcha` is
// set.
struct FuenteVigilada {
    FuenteAudio tipo = FuenteAudio::Juego;
    bool en_marcha = false;
    std::uint32_t pid_actual = 0;
    std::optional<vigia::FalloFuente> fallo;
    std::shared_ptr<audio::BufferFuente> buffer;
    std::shared_ptr<std::atomic<bool>> parar_hilo;
    std::optional<nucleo::Hilo> hilo;
    std::vector<Sesion> sesiones;
};

void parar_fuente(FuenteVigilada& f) {
    if (!f.hilo) return;
    // The flag goes up before `parar`, because the thread's body ignores its stop token and has
    // only this flag to go by.
    if (f.parar_hilo) *f.parar_hilo = true;
    f.hilo->parar();
    f.hilo.reset();
}

// Stops the sessions whose pid is not in the list and keeps the rest running, in order. An empty
// list stops them all.
void conservar_sesiones(FuenteVigilada& f, const std::vector<std::uint32_t>& pids) {
    std::vector<Sesion> siguen;
    for (auto& s : f.sesiones) {
        if (std::find(pids.begin(), pids.end(), s.pid) != pids.end()) {
            siguen.push_back(std::move(s));
            continue;
        }
        *s.parar = true;
        s.hilo.parar();
    }
    f.sesiones = std::move(siguen);
}

class Vigia {
public:
    Vigia(Vigilancia v, std::stop_token parada)
        : v_(std::move(v)), parada_(std::move(parada)), g_(*v_.estado_grabador),
          sonido_(v_.sonido ? v_.sonido : plataforma::sonido()) {
        // The target's first answer is taken from the request, so the game's sound can start on
        // tick 0 instead of waiting for the first question.
        pid_juego_ = v_.primera.pid;
        encontrado_ = v_.primera.encontrado;
        for (auto& [tipo, buffer] : v_.fuentes) {
            FuenteVigilada f;
            f.tipo = tipo;
            f.buffer = buffer;
            fuentes_.push_back(std::move(f));
        }
        // The flag lives in the recorder's shared state, which outlives every capture.
        micro_silenciado_ = std::shared_ptr<const std::atomic<bool>>(std::shared_ptr<void>{}, &g_.micro_silenciado);
    }

    void correr() {
        for (std::uint64_t n = 0; !parado(); ++n) {
            tic(n);
            if (!nucleo::reloj::esperar(parada_, kTic)) break;
        }
        // No source thread is left running when this returns, whichever way the loop ended.
        for (auto& f : fuentes_) {
            parar_fuente(f);
            conservar_sesiones(f, {});
        }
        // A covered mark must not outlive the recorder's capture; the interface is told only if it
        // was set.
        if (v_.grabador && g_.juego_tapado.exchange(false)) avisar_interfaz();
    }

private:
    // Either signal ends the loop: the flag shared with the capture or the token of the thread
    // that runs this.
    bool parado() const { return v_.parar->load() || parada_.stop_requested(); }

    void tic(std::uint64_t n) {
        // Tick 0 is skipped because the constructor already holds the first answer.
        if (n % 30 == 0 && n != 0 && v_.objetivo) {
            const auto r = v_.objetivo->preguntar();
            v_.celdas->monitor = clave_monitor(r.monitor);
            // The monitor is followed in any case, but when no game is found the last pid stays,
            // so the audio keeps its target.
            if (r.encontrado) {
                pid_juego_ = r.pid;
                encontrado_ = true;
            }
        }
        // Forces a fresh process list for this tick; `procesos()` reads it on first use and the
        // rest of the tick shares it.
        lista_.reset();
        vigia::Situacion s;
        s.escritorio = v_.escritorio;
        s.juego_encontrado = encontrado_;
        s.pid_juego = pid_juego_;
        s.micro_limpio = v_.micro_limpio;
        s.pid_propio = static_cast<std::uint32_t>(plataforma::pid_propio());
        // Looked up only when Discord has a source of its own. Without one `discord` stays empty,
        // so it is not among the roots the other sources leave out.
        if (std::any_of(fuentes_.begin(), fuentes_.end(), [](const auto& f) { return f.tipo == FuenteAudio::Discord; }))
            s.discord = vigia::proceso_discord(procesos());
        for (auto& f : fuentes_) {
            // Starting a source may block for up to 2 seconds, so a stop is looked for before each
            // one.
            if (parado()) return;
            const Decision d = vigia::decidir(f.tipo, s);
            if (d.modo == Modo::Sesiones) sesiones(f, d);
            else unica(f, d);
        }
        if (v_.grabador) revisar_tapado();
        if (n % 10 == 0) estado_captura(n);
    }

    void revisar_tapado() {
        const bool directo = g_.directo_activo.load();
        std::optional<plataforma::VentanaDelante> delante;
        std::vector<plataforma::Monitor> monitores;
        // Windows and monitors are read only when they can matter; in the other cases the check
        // below returns before it looks at them.
        if (directo && encontrado_ && !v_.escritorio) {
            delante = plataforma::lista_ventanas()->delante();
            monitores = plataforma::monitores()->lista();
        }
        const auto v = vigia::revisar_tapado(
            tapado_, v_.escritorio, directo, encontrado_, pid_juego_, delante, monitor_de_clave(v_.celdas->monitor), monitores,
            [this]() -> const std::vector<plataforma::Proceso>& { return procesos(); }, nucleo::reloj::monotono());
        // `exchange` gives back the old value, so the interface is told of changes and not of
        // every tick.
        if (v && g_.juego_tapado.exchange(*v) != *v) avisar_interfaz();
    }

    // The reference is good until the next tick drops the list.
    const std::vector<plataforma::Proceso>& procesos() {
        if (!lista_) lista_ = plataforma::procesos()->listar();
        return *lista_;
    }

    audio::PeticionFuente peticion(const FuenteVigilada& f, std::uint32_t pid, bool opcion,
                                   std::shared_ptr<std::atomic<bool>> parar) const {
        audio::PeticionFuente p;
        p.micro = f.tipo == FuenteAudio::Micro;
        p.opcion = opcion;
        p.pid = pid;
        p.tipo = f.tipo;
        p.buffer = f.buffer;
        p.parar = std::move(parar);
        p.inicio = v_.inicio;
        p.micro_silenciado = micro_silenciado_;
        p.sonido = sonido_;
        return p;
    }

    // Brings the source to one thread on the decided target, or to none. A running thread on the
    // same target is left untouched.
    void unica(FuenteVigilada& f, const Decision& d) {
        conservar_sesiones(f, {});
        // A thread that ended on its own is collected and marked as stopped, so the code below may
        // start it again in this same tick. This is not counted as a failure.
        if (f.hilo && !f.hilo->en_marcha()) {
            parar_fuente(f);
            f.en_marcha = false;
        }
        if (d.modo == Modo::Apagada) {
            if (f.en_marcha) parar_fuente(f);
            f.en_marcha = false;
            return;
        }
        if (f.en_marcha && f.pid_actual == d.objetivo) return;
        const auto ahora = nucleo::reloj::monotono();
        // Checked before the old thread is stopped: while the new target is held back, a capture
        // of the previous one goes on.
        if (!vigia::puede_intentar(f.fallo, d.objetivo, ahora)) return;
        parar_fuente(f);
        f.en_marcha = true;
        f.pid_actual = d.objetivo;
        f.parar_hilo = std::make_shared<std::atomic<bool>>(false);
        auto aviso = std::make_shared<audio::AvisoFallo>();
        try {
            // The request is built here, on the watchdog's thread, and copied into the lambda, so
            // the new thread does not touch `f`.
            f.hilo.emplace("replayvyr-fuente", [p = peticion(f, d.objetivo, d.opcion, f.parar_hilo), aviso](std::stop_token) {
                audio::hilo_fuente(p, aviso);
            });
        } catch (const std::system_error& e) {
            // No thread, no message: counted as a failed start, under the same back-off.
            registrar(std::string("fuente sin hilo: ") + e.what());
            aviso->enviar();
        }
        // True means that a failure was reported, by the thread or by the handler above. Silence
        // for the whole wait counts as a good start.
        if (aviso->esperar(kEsperaArranque)) {
            f.fallo = vigia::con_fallo(f.fallo, d.objetivo, nucleo::reloj::monotono());
            f.en_marcha = false;
            parar_fuente(f);
        }
    }

    // Matches the sessions to the programs playing now: the ones gone are stopped, the ones still
    // there kept, the new ones started. If the sound entries can't be read the list is empty and
    // all sessions stop.
    void sesiones(FuenteVigilada& f, const Decision& d) {
        parar_fuente(f);
        f.en_marcha = false;
        std::vector<std::uint32_t> con_sonido;
        if (auto e = sonido_->entradas()) {
            // A program with several streams is listed once, and entries without a pid are passed
            // over.
            for (const auto& en : *e)
                if (en.propiedades.pid && *en.propiedades.pid != 0 &&
                    std::find(con_sonido.begin(), con_sonido.end(), *en.propiedades.pid) == con_sonido.end())
                    con_sonido.push_back(*en.propiedades.pid);
        }
        // With nobody playing, the process list is not read for this.
        const auto lista = con_sonido.empty() ? std::vector<std::uint32_t>{}
                                              : vigia::procesos_a_capturar(con_sonido, d.raices, procesos());
        // A program's capture that ended on its own (the sound server went away under it) is
        // started again while the program still plays.
        std::erase_if(f.sesiones, [](Sesion& s) { return !s.hilo.en_marcha(); });
        conservar_sesiones(f, lista);
        for (auto pid : lista) {
            if (std::any_of(f.sesiones.begin(), f.sesiones.end(), [&](const Sesion& s) { return s.pid == pid; })) continue;
            auto parar = std::make_shared<std::atomic<bool>>(false);
            try {
                nucleo::Hilo h("replayvyr-fuente", [p = peticion(f, pid, true, parar)](std::stop_token) { audio::hilo_sesion(p); });
                f.sesiones.push_back({pid, parar, std::move(h)});
            } catch (const std::system_error&) {
                // Tried again on the next tick.
            }
        }
    }

    // Publishes the capture's and the disk's errors, writing to the shared state only when one of
    // them has changed.
    void estado_captura(std::uint64_t n) {
        bool cambiado = false;
        std::optional<std::string> error;
        bool hubo_salida = false;
        {
            auto s = v_.celdas->salida.bloquear();
            hubo_salida = !s.envenenado() && s->descripcion.has_value();
        }
        {
            auto e = v_.celdas->estado.bloquear();
            if (!e.envenenado()) {
                // An output description means the encoder has delivered a sample, so an earlier
                // error is over and is cleared at its source.
                if (hubo_salida) e->ultimo_error.reset();
                else error = e->ultimo_error;
            }
        }
        // Compared with the error last shown, so one that lasts is logged once. Its disappearance
        // is a change too, and takes the message down.
        if (error != error_mostrado_) {
            if (error) {
                registrar("captura parada: " + *error);
                poner_aviso(g_, idioma::traducir("Replayvyr se ha parado: lo vuelvo a encender"));
            }
            error_mostrado_ = error;
            cambiado = true;
        }
        // Once set, the disk sentence stays for the rest of the capture and this block no longer
        // runs, so the user is warned once.
        if (!frase_disco_) {
            // The store's reason is the system's words or ours in the source language: said
            // through the tables, as the whole sentence is, in the language of each reading.
            std::optional<nucleo::Fallo> motivo;
            {
                auto a = v_.celdas->almacen->cerrojo.bloquear();
                if (!a.envenenado() && a->error) motivo = nucleo::fallo(*a->error);
            }
            // The store's own error goes first; the free space is measured only without one, and
            // only on every 50th tick.
            if (!motivo && n % 50 == 0 && v_.carpeta_temporal && espacio_libre(*v_.carpeta_temporal) < kMinimoLibre)
                motivo = nucleo::fallo_traducible("queda menos de 2 GB libres", {});
            if (motivo) {
                registrar("lo último en el disco: " + motivo->mensaje);
                nucleo::diag("replayvyr", "lo último en el disco: {}", motivo->mensaje);
                auto frase = nucleo::fallo_traducible("No puedo seguir guardando lo último en el disco ({motivo})", {},
                                                      {{"motivo", std::move(*motivo)}});
                poner_aviso(g_, idioma::motivo(frase));
                frase_disco_ = std::move(frase);
                cambiado = true;
            }
        }
        if (!cambiado) return;
        escribir_en_estado(g_, [&](EstadoGrabador& e) {
            // A capture error hides the disk sentence, which comes back when the error clears.
            // With neither, the state's error becomes empty.
            if (error_mostrado_)
                e.error = nucleo::fallo_traducible("{frase} ({detalle})", {},
                                                   {{"frase", nucleo::fallo_traducible("La captura de pantalla se ha parado: la vuelvo a encender", {})},
                                                    {"detalle", nucleo::fallo(*error_mostrado_)}});
            else e.error = frase_disco_;
        });
    }

    // Must stay the first member: the constructor moves the request in here, and `g_` and
    // `sonido_` are then initialised from it.
    Vigilancia v_;
    std::stop_token parada_;
    Grabador& g_;
    std::shared_ptr<plataforma::Sonido> sonido_;
    std::shared_ptr<const std::atomic<bool>> micro_silenciado_;
    std::vector<FuenteVigilada> fuentes_;
    std::optional<std::vector<plataforma::Proceso>> lista_;
    std::uint32_t pid_juego_ = 0;
    bool encontrado_ = false;
    std::optional<std::string> error_mostrado_;
    std::optional<nucleo::Fallo> frase_disco_;
    vigia::Tapado tapado_;
};

}  // namespace

void vigilar(Vigilancia v, std::stop_token parada) {
    // A capture stopped before its watchdog got going returns here, with no source started.
    if (v.parar->load()) return;
    Vigia(std::move(v), std::move(parada)).correr();
}

}  // namespace replay
