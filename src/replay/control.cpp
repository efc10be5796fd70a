/*
 * Runs the control loop that decides what is captured, when a recording starts or stops, and when
 * a clip is cut. hilo_control passes one order at a time to Control::orden, which updates what is
 * wanted (open games, recording target, test mode) and mostly ends in reevaluar. That method
 * compares the wanted target with the running capture, then keeps it, lets it linger or replaces
 * it, and finally starts a pending recording. Throughout, an empty target string means the desktop
 * and an absent one means nothing. State shared with other threads sits in Grabador, behind
 * atomics and lockable cells that are checked for poisoning before use.
 */
#include "replay/control.hpp"

#include <algorithm>
#include <unordered_set>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"
#include "replay/calculo.hpp"
#include "replay/carpeta.hpp"
#include "replay/clip.hpp"
#include "plataforma/notificaciones.hpp"
#include "replay/registro.hpp"
#include "replay/marcas.hpp"
#include "replay/escena_video.hpp"
#include "replay/vigia.hpp"

namespace replay {

namespace {

// How long a closed game's store stays available for clips after its capture stops.
constexpr auto kGracia = std::chrono::seconds(45);
// Wait between checks while a lost capture lingers, so its 45 s limit is noticed about 5 s late at
// worst.
constexpr auto kEsperaGracia = std::chrono::seconds(5);
constexpr auto kEsperaNormal = std::chrono::seconds(60);
// A remote capture request that is not renewed within this time lapses in tiempo_agotado.
constexpr std::int64_t kPeticionRemotaMs = 10'000;

// Adapter that lets Control start captures through an interface. It keeps only a reference, so the
// Grabador must outlive it.
class DelGrabador final : public Capturas {
public:
    explicit DelGrabador(Grabador& g) : g_(g) {}
    nucleo::Resultado<std::unique_ptr<CapturaEnMarcha>> arrancar(const ArranqueCaptura& a,
                                                                std::shared_ptr<ObjetivoCaptura> objetivo) override {
        return arrancar_grabador(g_, a, std::move(objetivo));
    }

private:
    Grabador& g_;
};

// Changes only A to Z and leaves other bytes alone, so UTF-8 text stays valid. Folder and process
// paths both go through it, which is what makes their prefix comparison ignore ASCII case.
std::string minusculas_ascii(std::string_view t) {
    std::string r(t);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Gives an empty rectangle when there is no primary monitor; arrancar then falls back to
// 1920x1080.
plataforma::Rectangulo primario() {
    if (auto m = plataforma::monitor_primario(plataforma::monitores()->lista())) return m->area;
    return {};
}

// Finds a game by its folder: a process belongs to it when its executable path starts with
// carpeta_. The folder must already be in the form carpeta_comparable gives, because it is
// compared as it stands.
class DeJuego final : public ObjetivoCaptura {
public:
    explicit DeJuego(std::string carpeta) : carpeta_(std::move(carpeta)) {}
    RespuestaObjetivo preguntar() override {
        RespuestaObjetivo r;
        r.monitor = primario();
        std::unordered_set<std::uint32_t> suyos;
        std::uint32_t menor = 0;
        for (const auto& p : plataforma::procesos()->listar()) {
            if (!p.ruta) continue;
            auto ruta = minusculas_ascii(p.ruta->generic_string());
            // The folder's final slash matters here: "c:/juegos/foo/" does not match
            // "c:/juegos/foo2/x.exe".
            if (!ruta.starts_with(carpeta_)) continue;
            const auto pid = static_cast<std::uint32_t>(p.pid);
            suyos.insert(pid);
            // The lowest pid is the fallback while the game has no usable window, so the answer
            // does not depend on the order of the process list. Zero means none has been seen yet.
            if (menor == 0 || pid < menor) menor = pid;
        }
        if (suyos.empty()) return r;
        r.encontrado = true;
        r.pid = menor;
        // A game can run several processes, so the owner of its largest window is preferred to the
        // lowest pid. The area can be dereferenced because ventana_del_juego skips windows without
        // one.
        if (auto v = plataforma::lista_ventanas()->ventanas())
            if (auto w = ventana_del_juego(*v, suyos)) {
                r.pid = w->pid;
                r.monitor = monitor_de_ventana(plataforma::monitores()->lista(), *w->area);
            }
        return r;
    }

private:
    std::string carpeta_;
};

// Follows the window in front and remembers the last good answer in r_, which is repeated whenever
// there is no usable foreground window.
class PrimerPlano final : public ObjetivoCaptura {
public:
    PrimerPlano(bool seguir, plataforma::Rectangulo fijo) : seguir_(seguir), fijo_(fijo) { r_.monitor = fijo; }
    RespuestaObjetivo preguntar() override {
        const auto v = plataforma::lista_ventanas()->delante();
        // Windows of this same process are ignored, so bringing the program to the front does not
        // move the target to itself.
        if (v && v->pid != 0 && v->pid != static_cast<std::uint32_t>(plataforma::pid_propio())) {
            r_.encontrado = true;
            r_.pid = v->pid;
            // When following, the monitor under the window is used, or the primary one if the
            // window has no area; otherwise the monitor stays the fixed one.
            r_.monitor = seguir_ && v->area ? monitor_de_ventana(plataforma::monitores()->lista(), *v->area)
                         : seguir_       ? primario()
                                         : fijo_;
        }
        return r_;
    }

private:
    bool seguir_;
    plataforma::Rectangulo fijo_;
    RespuestaObjetivo r_;
};

// Replays an answer already obtained once, then forwards to the real target. arrancar picks the
// output size from that answer, so the capture's first question gets the same process and monitor
// the size was chosen for.
class PrimeroGuardado final : public ObjetivoCaptura {
public:
    PrimeroGuardado(std::shared_ptr<ObjetivoCaptura> o, RespuestaObjetivo r) : o_(std::move(o)), r_(r) {}
    RespuestaObjetivo preguntar() override {
        if (!dada_) {
            dada_ = true;
            return r_;
        }
        return o_->preguntar();
    }

private:
    std::shared_ptr<ObjetivoCaptura> o_;
    RespuestaObjetivo r_;
    bool dada_ = false;
};

// The line is passed as an argument and not as the format, so braces inside it are printed as they
// are.
void anotar(const std::string& linea) {
    registrar(linea);
    nucleo::diag("replayvyr", "{}", linea);
}

// The result is dropped on purpose: a notification that cannot be shown must not stop the control
// thread.
void notificar(const std::string& texto) { (void)plataforma::notificaciones()->mostrar("Replayvyr", texto); }

bool contiene(const std::vector<std::string>& v, const std::string& x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

// Waits 1.5 s for the new capture to report its encoder or an error, then copies that to the
// shared state. It has a thread of its own so that the control loop does not wait.
void hilo_datos(Grabador& g, std::shared_ptr<CeldasVideo> celdas, std::string juego, std::optional<std::uint64_t> desde) {
    nucleo::reloj::dormir(std::chrono::milliseconds(1500));
    std::string nombre, formato;
    {
        // Each cell is copied under its own lock and released before the state is written, so no
        // two of these locks are held together.
        auto e = celdas->estado.bloquear();
        if (!e.envenenado()) {
            nombre = e->codificador;
            if (e->codec) formato = e->codec == codificador::Codec::Av1 ? "av1" : e->codec == codificador::Codec::Hevc ? "hevc" : "h264";
        }
    }
    std::optional<nucleo::Fallo> error;
    {
        auto f = celdas->error_final.bloquear();
        if (!f.envenenado()) error = *f;
    }
    escribir_en_estado(g, [&](EstadoGrabador& e) {
        // Game and start time must both match, since the capture may have been replaced during the
        // wait, even by another one of the same game. A capture without a buffer passes no start
        // time and so skips this.
        if (e.grabando && e.grabando->juego == juego && desde && *desde == e.grabando->desde) {
            e.grabando->codificador = nombre;
            e.grabando->formato = formato;
        }
        if (error) e.error = error;
    });
    avisar_interfaz();
}

std::shared_ptr<Capturas> capturas_del_grabador(Grabador& g) { return std::make_shared<DelGrabador>(g); }

// Brings a folder to the form DeJuego compares with: "C:\Juegos\Foo" becomes "c:/juegos/foo/". A
// slash already at the end is not doubled.
std::string carpeta_comparable(std::string_view carpeta) {
    std::string r = minusculas_ascii(carpeta);
    std::replace(r.begin(), r.end(), '\\', '/');
    if (!r.ends_with('/')) r.push_back('/');
    return r;
}

// Picks the largest visible, unowned window of the given processes. The maximum starts at -1 so
// that even a window of zero area can be chosen, and on a tie the first one listed stays.
std::optional<plataforma::VentanaSuperior> ventana_del_juego(const std::vector<plataforma::VentanaSuperior>& ventanas,
                                                            const std::unordered_set<std::uint32_t>& pids) {
    std::optional<plataforma::VentanaSuperior> mejor;
    std::int64_t mayor = -1;
    for (const auto& w : ventanas) {
        if (!w.visible || w.con_dueno || !w.area || !pids.count(w.pid)) continue;
        // Widened to 64 bits before multiplying, so the product of two large sides does not
        // overflow.
        const std::int64_t a = std::int64_t{w.area->ancho} * w.area->alto;
        if (a > mayor) {
            mayor = a;
            mejor = w;
        }
    }
    return mejor;
}

// Chooses the monitor that shares the most area with the window. With two 1920-wide monitors side
// by side, a window from x 1800 to 2200 and 600 high covers 120 x 600 = 72000 on the first and 280
// x 600 = 168000 on the second, which wins.
plataforma::Rectangulo monitor_de_ventana(const std::vector<plataforma::Monitor>& monitores,
                                          const plataforma::Rectangulo& v) {
    std::int64_t mayor = 0;
    std::optional<plataforma::Rectangulo> r;
    for (const auto& m : monitores) {
        const auto& a = m.area;
        const std::int64_t ancho = std::min(a.derecha(), v.derecha()) - std::max<std::int64_t>(a.x, v.x);
        const std::int64_t alto = std::min(a.abajo(), v.abajo()) - std::max<std::int64_t>(a.y, v.y);
        // Both sides must be positive: for a monitor placed diagonally away both are negative, and
        // their product alone would look like a real overlap.
        if (ancho > 0 && alto > 0 && ancho * alto > mayor) {
            mayor = ancho * alto;
            r = a;
        }
    }
    // A window that touches no monitor is given the primary one, or an empty rectangle if there is
    // none.
    if (r) return *r;
    if (auto p = plataforma::monitor_primario(monitores)) return p->area;
    return {};
}

std::shared_ptr<ObjetivoCaptura> objetivo_juego(std::string carpeta) { return std::make_shared<DeJuego>(std::move(carpeta)); }

std::shared_ptr<ObjetivoCaptura> objetivo_primer_plano(bool seguir, plataforma::Rectangulo fijo) {
    return std::make_shared<PrimerPlano>(seguir, fijo);
}

std::shared_ptr<ObjetivoCaptura> primero_guardado(std::shared_ptr<ObjetivoCaptura> objetivo, RespuestaObjetivo primera) {
    return std::make_shared<PrimeroGuardado>(std::move(objetivo), primera);
}

// Chooses the buffer's target. Test mode wins and means the desktop; without an allowed list the
// first open game is taken. With open games a and b and a list holding only b, the answer is b; a
// list that is present but empty allows none.
std::optional<std::string> objetivo_buffer(const Ajustes& a, const std::vector<std::string>& juegos, bool probando) {
    if (probando) return std::string{};
    if (!a.activo || juegos.empty()) return std::nullopt;
    if (!a.juegos) return juegos.front();
    for (const auto& j : juegos)
        if (contiene(*a.juegos, j)) return j;
    return std::nullopt;
}

Control::Control(std::shared_ptr<BibliotecaGrabador> biblioteca, std::shared_ptr<Capturas> capturas, Grabador& g)
    : biblioteca_(std::move(biblioteca)), capturas_(std::move(capturas)), g_(g), ajustes_(leer_ajustes()) {}

// After a Salir order both calls find nothing left to stop; they matter when the loop ends because
// the channel was closed.
Control::~Control() {
    parar_grabacion();
    parar_captura_activa();
}

// A game's own length replaces the general one, and either is capped at two hours: 9000 becomes
// 7200.
std::uint32_t Control::segundos_de(const std::string& objetivo) const {
    auto it = ajustes_.por_juego.find(objetivo);
    return std::min<std::uint32_t>(7200, it != ajustes_.por_juego.end() ? it->second : ajustes_.segundos);
}

// Returns false only for Salir, which ends the loop. Branches that leave the wanted target alone
// return early; the others fall through to reevaluar.
bool Control::orden(OrdenGrabador o) {
    if (auto* j = std::get_if<orden::Juegos>(&o)) {
        // The new list must be in place before the exchange below. The old flag equals
        // juegos_.empty() exactly when the state flips, so going from one open game to two does
        // not synchronise anything.
        juegos_ = std::move(j->juegos);
        // The on-screen chat goes over a game: it comes and goes with the first and last one.
        if (g_.juego_abierto.exchange(!juegos_.empty()) == juegos_.empty()) sincronizar_conexiones(g_);
        // Closing a game forgets that the user stopped its recording, so automatic recording
        // applies again the next time it opens.
        std::erase_if(parados_, [&](const std::string& p) { return !contiene(juegos_, p); });
        // A recorded game that closed ends its recording.
        if (objetivo_grabacion_ && !objetivo_grabacion_->empty() && !contiene(juegos_, *objetivo_grabacion_))
            parar_grabacion();
    } else if (std::holds_alternative<orden::AjustesCambiados>(o)) {
        Ajustes nuevas = leer_ajustes();
        for (std::size_t i = 0; i < 4; ++i) g_.volumenes_audio[i] = std::min<std::uint32_t>(nuevas.volumen[i], 200);
        const Ajustes antes = std::exchange(ajustes_, std::move(nuevas));
        // Only marks the restart; reevaluar carries it out and clears the mark, possibly much
        // later if a recording is running.
        if (antes != ajustes_) reiniciar_ = true;
        // Compares with the length the running capture was started with, not with the previous
        // settings.
        if (activa_ && !activa_->sin_buffer && segundos_de(activa_->objetivo) != activa_->segundos) reiniciar_ = true;
    } else if (auto* p = std::get_if<orden::Probar>(&o)) {
        probando_ = p->activo;
        escribir_en_estado(g_, [&](EstadoGrabador& e) { e.probando = probando_; });
    } else if (auto* s = std::get_if<orden::Salir>(&o)) {
        // Everything is stopped before the reply, so whoever waits for it continues only after the
        // recording and the capture have ended.
        parar_grabacion();
        parar_captura_activa();
        if (s->respuesta) {
            {
                std::lock_guard l(s->respuesta->m);
                // Set under the mutex so that a waiter testing the flag cannot miss the
                // notification that follows.
                s->respuesta->respondida = true;
            }
            s->respuesta->cv.notify_all();
        }
        return false;
    } else if (std::holds_alternative<orden::ClipYa>(o)) {
        clip_ya();
        return true;
    } else if (std::holds_alternative<orden::PocoDisco>(o)) {
        notificar(idioma::traducir("Queda poco disco: la grabación se parará sola antes de que se llene."));
        return true;
    } else if (std::holds_alternative<orden::Grabar>(o)) {
        grabar();
    } else if (std::holds_alternative<orden::Parar>(o)) {
        if (!grabacion_) return true;
        parar_por_el_usuario();
    } else if (std::holds_alternative<orden::Pausar>(o)) {
        pausar();
        return true;
    } else if (std::holds_alternative<orden::Marcar>(o)) {
        marcar();
        return true;
    } else if (!std::holds_alternative<orden::Revisar>(o)) {
        return true;
    }
    reevaluar();
    return true;
}

// Runs when no order came within espera(). It handles the two things that expire by time alone: a
// remote request and the grace of a lost capture.
void Control::tiempo_agotado() {
    if (g_.captura_pedida.load()) {
        const auto ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                               nucleo::reloj::ahora().time_since_epoch())
                               .count();
        if (ahora - g_.captura_pedida_ms.load() > kPeticionRemotaMs) {
            g_.captura_pedida = false;
            reevaluar();
            return;
        }
    }
    if (activa_ && activa_->perdida) reevaluar();
}

std::chrono::milliseconds Control::espera() const { return activa_ && activa_->perdida ? kEsperaGracia : kEsperaNormal; }

// Brings the capture into line with what is wanted. It may first pick a game to record
// automatically, then works out the target, keeps the current capture if it still serves, and
// otherwise stops it before starting the next.
void Control::reevaluar() {
    if (ajustes_.grabar_siempre && !objetivo_grabacion_ && !grabacion_ && !probando_)
        for (const auto& j : juegos_)
            if (contiene(ajustes_.grabar_siempre_juegos, j) && !contiene(parados_, j) && biblioteca_->juego(j)) {
                objetivo_grabacion_ = j;
                break;
            }
    const auto buffer = objetivo_buffer(ajustes_, juegos_, probando_);
    std::optional<std::string> directo;
    if (g_.directo_activo.load() || g_.captura_pedida.load()) {
        // A stream or a remote viewer gets the first open game the library knows, or the desktop
        // if there is none.
        directo = std::string{};
        for (const auto& j : juegos_)
            if (biblioteca_->juego(j)) {
                directo = j;
                break;
            }
    }
    // A recording has priority over the buffer, and the buffer over a stream or viewer, so opening
    // another game does not pull the capture away from what is being recorded.
    const std::optional<std::string> quiere = objetivo_grabacion_ ? objetivo_grabacion_ : buffer ? buffer : directo;
    const bool para_grabar = objetivo_grabacion_ && activa_ && activa_->objetivo == *objetivo_grabacion_;

    // The capture stays if it is alive, has the right target, and no restart is due or a recording
    // holds it back. One without a buffer also needs a stream, a viewer or a recording to justify
    // it. An absent target never equals the desktop's empty string.
    if (activa_ && !activa_->perdida && quiere == activa_->objetivo &&
        (!reiniciar_ || grabacion_) && !(activa_->sin_buffer && !directo && !para_grabar)) {
        // A restart the settings ask for waits until the recording ends.
        empezar_si_toca();
        return;
    }
    if (!quiere && activa_ && !activa_->sin_buffer && !activa_->objetivo.empty() && !contiene(juegos_, activa_->objetivo)) {
        // The game is gone: its capture stops, its store stays so the last moments can still be clipped.
        if (!activa_->perdida) {
            parar_captura(*activa_->captura);
            activa_->perdida = true;
            activa_->plazo = nucleo::reloj::monotono() + kGracia;
        }
        // Until the deadline the stopped capture is kept for clips: lost at 100 s, it goes at the
        // first check from 145 s on. If the game returns sooner, perdida rules out keeping it, so
        // it is replaced by a fresh capture.
        if (nucleo::reloj::monotono() < activa_->plazo) return;
    }
    parar_captura_activa();
    reiniciar_ = false;
    if (quiere) arrancar(*quiere, buffer);
    // Called even if arrancar started nothing, so that a recording that cannot begin is reported
    // and its target cleared.
    empezar_si_toca();
}

void Control::parar_captura_activa() {
    if (!activa_) return;
    // The recording's writer reads this capture's store: it ends first.
    if (grabacion_) {
        grabacion_terminada(g_, std::move(*grabacion_), activa_->captura ? activa_->captura.get() : nullptr);
        grabacion_.reset();
        objetivo_grabacion_.reset();
    }
    activa_.reset();  // its threads stop and join with the handle
    g_.captura_escritorio = false;
    {
        auto s = g_.almacen_actual.bloquear();
        if (!s.envenenado()) s->reset();
    }
    escribir_en_estado(g_, [](EstadoGrabador& e) { e.grabando.reset(); });
}

// Starts a capture of the target and leaves activa_ empty on failure. The caller must have stopped
// the previous one already.
void Control::arrancar(const std::string& objetivo, const std::optional<std::string>& buffer) {
    std::shared_ptr<ObjetivoCaptura> obj;
    std::string nombre;
    if (objetivo.empty()) {
        obj = objetivo_escritorio();
        nombre = idioma::traducir("Escritorio");
    } else {
        auto j = biblioteca_->juego(objetivo);
        if (!j) return;
        nombre = j->nombre;
        obj = objetivo_juego(carpeta_comparable(j->carpeta));
    }
    // If the buffer wants something else, or nothing, the capture runs only for a recording,
    // stream or viewer: it gets 0 seconds and is marked sin_buffer.
    const bool con_buffer = buffer && *buffer == objetivo;
    const std::uint32_t segundos = con_buffer ? segundos_de(objetivo) : 0;

    const RespuestaObjetivo primera = obj->preguntar();
    std::uint32_t w = 1920, h = 1080;
    if (primera.monitor.ancho > 0 && primera.monitor.alto > 0) {
        w = static_cast<std::uint32_t>(primera.monitor.ancho);
        h = static_cast<std::uint32_t>(primera.monitor.alto);
    }
    const auto [ancho, alto] = tamano_salida(ajustes_.resolucion, w, h);
    const std::string formato = formato_efectivo(ajustes_);

    ArranqueCaptura a;
    auto& p = a.peticion;
    const std::string cod = codificador_elegido(ajustes_.codificador);
    if (cod == "cpu") {
        p.tipo_codificador = 2;
    } else if (cod.starts_with("gpu:")) {
        p.tipo_codificador = 1;
        // The text after "gpu:" is read as hexadecimal, so "gpu:1a2b" gives 6699.
        p.adaptador = std::strtoull(cod.c_str() + 4, nullptr, 16);
    }
    const auto qp = qp_de_ajustes(ajustes_);
    p.qp_constante = qp.has_value();
    if (qp) p.qp = *qp;
    p.ancho = ancho;
    p.alto = alto;
    // Raised to at least 1 before the bitrate is worked out from it.
    p.fps = std::max<std::uint32_t>(ajustes_.fps, 1);
    p.bitrate = bitrate_de_ajustes(ajustes_, ancho, alto, p.fps, formato);
    p.grabador = true;
    p.codec = video::codec_de_texto(formato == "auto" ? "h264" : formato);
    if (ajustes_.audio_juego) a.fuentes.push_back(0);
    if (ajustes_.audio_discord) a.fuentes.push_back(1);
    if (ajustes_.audio_micro) a.fuentes.push_back(2);
    if (ajustes_.audio_resto && !objetivo.empty()) a.fuentes.push_back(3);
    if (ajustes_.en_disco) a.carpeta_temporal = carpeta_grabaciones(ajustes_) / ".temporal";
    a.segundos = segundos;
    a.mezclar = !ajustes_.pistas_separadas;
    a.escritorio = objetivo.empty();
    a.micro_limpio = ajustes_.micro_limpio;

    auto h_captura = capturas_->arrancar(a, primero_guardado(obj, primera));
    if (!h_captura) {
        anotar("no empieza: " + h_captura.mensaje());
        // Besides informing the interface, this error is what empezar_si_toca reads to explain why
        // a recording could not begin.
        escribir_en_estado(g_, [&](EstadoGrabador& e) { e.error = h_captura.error(); });
        avisar_interfaz();
        return;
    }
    auto captura = std::move(*h_captura);
    g_.captura_escritorio = a.escritorio;
    // The shared store is published only for buffered captures; otherwise it stays as
    // parar_captura_activa left it.
    if (con_buffer) {
        auto s = g_.almacen_actual.bloquear();
        if (!s.envenenado()) *s = captura->celdas->almacen;
    }
    std::optional<std::uint64_t> desde;
    escribir_en_estado(g_, [&](EstadoGrabador& e) {
        e.error.reset();
        if (!con_buffer) {
            e.grabando.reset();
            return;
        }
        EstadoCaptura c;
        c.juego = objetivo;
        c.nombre = nombre;
        c.desde = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
        // Kept outside the state as well, so that hilo_datos can later tell whether this capture
        // is still the one shown.
        desde = c.desde;
        c.segundos = segundos;
        c.pistas = captura->pistas;
        e.grabando = std::move(c);
    });
    // Taken before captura is moved into activa_. The thread holds its own share, so the cells
    // outlive the capture if it ends first.
    const auto celdas = captura->celdas;
    activa_ = Activa{objetivo, nombre, std::move(captura), segundos, !con_buffer, false, {}};
    // Finished threads are dropped at each start, so the list does not grow with every restart.
    std::erase_if(datos_, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
    datos_.emplace_back("replayvyr-datos", [&g = g_, celdas, objetivo, desde](std::stop_token) {
        hilo_datos(g, celdas, objetivo, desde);
    });
    avisar_interfaz();
}

namespace {

// A clip saved during the stream is replayed to the viewers when the replay is on and some running
// output shows a scene with a visible replay element.
bool repetir_en_directo(Grabador& g) {
    if (!g.directo_activo.load() || !g.repeticion_en_escena.load()) return false;
    for (const auto& q : directo::calidades_pedidas(g)) {
        const auto s = video::escena_en_uso(g, video::escena_de_salida(g, q));
        if (!s) continue;
        if (std::any_of(s->definicion.elementos.begin(), s->definicion.elementos.end(),
                        [](const ajustes::Elemento& el) { return el.on && el.tipo == "repeticion"; }))
            return true;
    }
    return false;
}

}  // namespace

// While a replay is on screen the same order stops it instead of saving a clip. A capture in its
// grace period still counts, so the end of a game just closed can be saved.
void Control::clip_ya() {
    if (g_.repeticion_activa.load()) {
        g_.parar_repeticion = true;
        return;
    }
    if (g_.directo_activo.load() && !g_.clips_en_directo.load()) {
        notificar(idioma::traducir("Mientras emites no se guardan clips: lo tienes apagado en los ajustes de Replayvyr"));
        return;
    }
    if (!activa_ || activa_->sin_buffer || !activa_->captura || !activa_->captura->celdas) {
        notificar(idioma::traducir("Replayvyr no está grabando: enciéndelo y abre un juego"));
        return;
    }
    // The request carries what the clip thread needs, so that thread does not touch Control's
    // members, which may change while it works.
    PedidoClip p;
    p.nombre = limpiar_nombre(activa_->nombre);
    p.carpeta = carpeta_grabaciones(ajustes_) / p.nombre;
    p.pistas = activa_->captura->pistas;
    p.almacen = activa_->captura->celdas->almacen;
    p.tipos_audio = activa_->captura->tipos_audio;
    p.juego = activa_->nombre;
    p.segundos = activa_->segundos;
    p.mkv = ajustes_.contenedor == "mkv";
    p.repetir = repetir_en_directo(g_);
    // Never waited for by the orders; only joined when the control thread ends.
    std::erase_if(clips_, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
    clips_.emplace_back("replayvyr-clip", [&g = g_, p = std::move(p)](std::stop_token) mutable { hilo_clip(g, std::move(p)); });
}

// Works as a toggle: a running or pending recording is stopped. Otherwise it only sets the target,
// and the reevaluar that follows in orden starts the recording.
void Control::grabar() {
    if (grabacion_ || objetivo_grabacion_) {
        parar_por_el_usuario();
        return;
    }
    if (activa_ && !activa_->perdida) {
        // A live capture is recorded whatever its target, so there is no need to restart it.
        objetivo_grabacion_ = activa_->objetivo;
        return;
    }
    objetivo_grabacion_ = std::string{};
    for (const auto& j : juegos_)
        if (biblioteca_->juego(j)) {
            objetivo_grabacion_ = j;
            break;
        }
}

void Control::parar_grabacion() {
    if (grabacion_) {
        // A capture made only for the recording ends with it (unless a stream or a viewer keeps
        // it); a buffer's goes on, and its encoder hands over the frames it still holds as the
        // next ones come.
        const bool con_ella = activa_ && activa_->sin_buffer && activa_->captura && !g_.directo_activo.load() &&
                              !g_.captura_pedida.load();
        grabacion_terminada(g_, std::move(*grabacion_), con_ella ? activa_->captura.get() : nullptr);
        grabacion_.reset();
    }
    // Cleared even when no recording was running, which cancels one that was still pending.
    objetivo_grabacion_.reset();
}

// Remembers a game whose recording was stopped by hand or could not start, so automatic recording
// leaves it alone while it stays open. It reads objetivo_grabacion_, so it must run before that is
// cleared.
void Control::anotar_parado() {
    if (objetivo_grabacion_ && !objetivo_grabacion_->empty() && contiene(juegos_, *objetivo_grabacion_) &&
        !contiene(parados_, *objetivo_grabacion_))
        parados_.push_back(*objetivo_grabacion_);
}

void Control::parar_por_el_usuario() {
    anotar_parado();
    parar_grabacion();
}

// Starts the pending recording if the capture is live and on its target. It does nothing without a
// target or with a recording already running.
void Control::empezar_si_toca() {
    if (!objetivo_grabacion_ || grabacion_) return;
    // Noting the game as stopped keeps automatic recording from trying, and notifying, again at
    // every reevaluar.
    auto no_empieza = [&](const nucleo::Fallo& error) {
        notificar(idioma::traducir("No se pudo empezar a grabar. {error}", {{"error", idioma::motivo(error)}}));
        anotar_parado();
        objetivo_grabacion_.reset();
        avisar_interfaz();
    };
    if (!activa_ || activa_->perdida || activa_->objetivo != *objetivo_grabacion_ || !activa_->captura ||
        !activa_->captura->celdas) {
        // The reason is the error arrancar left in the state, or a default one if there is none.
        nucleo::Fallo error;
        {
            auto e = g_.estado.bloquear();
            if (!e.envenenado() && *e && (*e)->error) error = *(*e)->error;
        }
        no_empieza(error);
        return;
    }
    const bool mkv = ajustes_.contenedor == "mkv";
    const std::string fecha = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H-%M-%S");
    auto ruta = reservar_grabacion(carpeta_grabaciones(ajustes_), activa_->nombre, fecha, mkv);
    if (!ruta) {
        no_empieza(ruta.error());
        return;
    }
    PedidoGrabacion p;
    p.ruta = *ruta;
    p.pistas = activa_->captura->pistas;
    p.almacen = activa_->captura->celdas->almacen;
    p.tipos_audio = activa_->captura->tipos_audio;
    p.pedir_clave = activa_->captura->celdas->pedir_clave;
    p.entregado_hasta = activa_->captura->celdas->entregado_hasta;
    p.mkv = mkv;
    auto r = empezar_grabacion(g_, std::move(p), activa_->nombre);
    if (!r) {
        // Refused here rather than reported later as an empty recording that was "saved".
        std::error_code ec;
        // The reserved file is removed. The error_code form does not throw, so a failed removal
        // does not hide the real reason.
        std::filesystem::remove(*ruta, ec);
        no_empieza(r.error());
        return;
    }
    {
        const auto& celdas = activa_->captura->celdas;
        // This pointer aims at the counters but shares ownership of the whole cells object,
        // keeping it alive as long as the recording holds it.
        r->contadores = std::shared_ptr<const ContadoresVideo>(celdas, &celdas->contadores);
        const auto k = contar_cuadros(celdas->contadores);
        // The counters belong to the capture, which may have been running long before. These
        // values mark the starting point: with 5000 frames now and 5600 later, 600 fall within the
        // recording.
        r->total_antes = k.total;
        r->perdidos_antes = k.perdidos;
        r->fps = std::max<std::uint32_t>(ajustes_.fps, 1);
    }
    {
        auto s = g_.grabacion_actual.bloquear();
        if (!s.envenenado()) *s = r->progreso;
    }
    escribir_en_estado(g_, [&](EstadoGrabador& e) {
        EstadoGrabacion eg;
        eg.nombre = activa_->nombre;
        eg.ruta = ruta->string();
        e.grabacion = std::move(eg);
    });
    notificar(idioma::traducir("Grabando {juego}. Pulsa {tecla} para parar.",
                               {{"juego", activa_->nombre}, {"tecla", ajustes_.tecla_grabar.texto}}));
    // Moved last, because the steps above still read from r.
    grabacion_ = std::move(*r);
    avisar_interfaz();
}

// Flips a flag shared with the recording and leaves the capture alone, so the buffer keeps filling
// during a pause.
void Control::pausar() {
    if (!grabacion_) return;
    const bool pausada = !grabacion_->pausa->load();
    grabacion_->pausa->store(pausada);
    if (pausada)
        notificar(idioma::traducir("Grabación de {juego} en pausa. Pulsa {tecla} para seguir.",
                                   {{"juego", grabacion_->nombre}, {"tecla", ajustes_.tecla_pausa.texto}}));
    else
        notificar(idioma::traducir("Sigue la grabación de {juego}.", {{"juego", grabacion_->nombre}}));
    avisar_interfaz();
}

void Control::marcar() {
    if (!grabacion_) {
        poner_aviso(g_, idioma::traducir("No estás grabando: no hay dónde poner el marcador"));
        return;
    }
    double t = 0;
    {
        auto pr = grabacion_->progreso->bloquear();
        // If the progress cell is poisoned, t stays 0 and the marker goes at the beginning.
        if (!pr.envenenado()) t = pr->capturados;
    }
    auto n = poner_marca(grabacion_->ruta, t);
    if (n)
        poner_aviso(g_, idioma::traducir("Marcador {n} ({tiempo})", {{"n", std::to_string(*n)}, {"tiempo", formato_tiempo(t)}}));
    else
        poner_aviso(g_, idioma::traducir("No se pudo poner el marcador ({error})", {{"error", idioma::motivo(n.error())}}));
}

std::optional<std::filesystem::path> Control::ruta_grabacion() const {
    if (!grabacion_) return std::nullopt;
    return grabacion_->ruta;
}

// An empty string means the desktop is being captured; no value means there is no capture.
std::optional<std::string> Control::objetivo_capturado() const {
    if (!activa_) return std::nullopt;
    return activa_->objetivo;
}
bool Control::en_gracia() const { return activa_ && activa_->perdida; }
std::uint32_t Control::segundos_capturados() const { return activa_ ? activa_->segundos : 0; }

// Control is used only from this thread, so its own members need no lock. Leaving by either return
// destroys it, which ends any recording and capture still running.
void hilo_control(Grabador& g, Receptor receptor, std::shared_ptr<BibliotecaGrabador> biblioteca, std::shared_ptr<Capturas> capturas) {
    Control c(std::move(biblioteca), std::move(capturas), g);
    for (;;) {
        // The wait is asked for on each turn, so it shortens from 60 s to 5 s as soon as a capture
        // is lost.
        auto o = receptor.recibir_durante(c.espera());
        if (o.cerrado) return;
        if (!o.orden) {
            c.tiempo_agotado();
            continue;
        }
        if (!c.orden(std::move(*o.orden))) return;
    }
}

}  // namespace replay
