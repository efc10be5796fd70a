/*
 * Runs the capture that TVs watch, from choosing a monitor and format to publishing fragments into
 * the shared emission. `captura` makes one `Ejecucion` per run and acts on the `Fin` it returns:
 * leave, wait for a visit, or start again with other parameters. Within a run, a loop moves
 * samples from the instance to `tramos_`, then through the writers to `c_.emision`, and once a
 * second checks viewers, codec and bit rate. The web server's side talks to the run through
 * `Compartido`, by atomics and locked cells. `argumentos_reales` ties all this to the recorder;
 * `Ejecucion` itself sees just the `InstanciaTv` interface and the callbacks and mailboxes in its
 * arguments.
 */
#include "replay/captura_tv.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/wifi.hpp"
#include "replay/audio_salida.hpp"
#include "replay/calculo.hpp"
#include "replay/config_video.hpp"
#include "replay/control.hpp"
#include "replay/eleccion_codificador.hpp"
#include "replay/estado.hpp"
#include "replay/fragmentos_tv.hpp"
#include "replay/tramos.hpp"
#include "replay/video.hpp"
#include "tvvyr/codificadores.hpp"
#include "tvvyr/monitores.hpp"
#include "tvvyr/web/emision.hpp"
#include "tvvyr/web/servidor.hpp"

namespace replay {

// Stops at the first source without a format instead of skipping it, so name i still belongs to
// source i. Three names with formats {yes, none, yes} give one name, not two.
std::vector<std::string> pistas_con_formato(const std::vector<std::string>& nombres,
                                            const std::vector<std::optional<std::vector<std::uint8_t>>>& formatos) {
    std::vector<std::string> r;
    const std::size_t n = std::min(nombres.size(), formatos.size());
    for (std::size_t i = 0; i < n && formatos[i]; ++i) r.push_back(nombres[i]);
    return r;
}

// Takes the two locks one after the other, never both together. A missing cell or a poisoned lock
// leaves its field empty; `preparar_escritores` takes an empty `video` as "not yet" and asks again
// on the next turn.
DatosCodificador datos_codificador(CapturaEnMarcha& c) {
    DatosCodificador d;
    if (c.celdas) {
        auto s = c.celdas->salida.bloquear();
        if (!s.envenenado()) d.video = s->descripcion;
    }
    if (c.tipos_audio) {
        auto f = c.tipos_audio->bloquear();
        if (!f.envenenado()) d.pistas = pistas_con_formato(c.pistas, *f);
    }
    return d;
}

}  // namespace replay

namespace tvvyr::web {

using replay::codificador::Codec;
using namespace std::chrono_literals;

namespace {

// Good checks in a row before the bit rate rises. `cada_segundo` makes at most one check a second.
constexpr std::uint32_t kBuenosParaSubir = 20;
// Set at each drop and lowered by one per check. A drop needs a value below 2, so the next can
// come at the fifth check after the last one (5, 4, 3, 2, 1).
constexpr std::uint32_t kEnfriamiento = 5;
constexpr std::uint32_t kTardeBuena = 500;  // ms

}  // namespace

// Any quality without a branch here gets 1080 at 30 fps and 10 Mbit/s. AV1 wins when both codec
// flags are set.
ParametrosTv parametros_tv(std::string_view calidad, std::string_view sonido, std::uint32_t mw, std::uint32_t mh,
                           bool av1, bool hevc) {
    // No usable monitor size: 1920×1080 stands in, so the products below are never taken from
    // zero.
    if (mw == 0 || mh == 0) {
        mw = 1920;
        mh = 1080;
    }
    ParametrosTv p;
    std::string resolucion = "1080";
    p.fps = 30;
    p.bitrate = 10'000'000;
    if (calidad == "baja") {
        resolucion = "720";
        p.bitrate = 5'000'000;
    } else if (calidad == "alta") {
        p.fps = 60;
        p.bitrate = 20'000'000;
    } else if (calidad == "muy_alta") {
        resolucion = "nativa";
    }
    std::tie(p.ancho, p.alto) = replay::tamano_salida(resolucion, mw, mh);
    if (calidad == "muy_alta") {
        // The rate follows the output size, then is clamped. 3440×1440 at 60 fps gives 35,665,920
        // and stays; 1920×1080 at 60 gives 14,929,920 and is raised to 30,000,000.
        p.fps = p.alto > 1440 ? 30 : 60;
        const double b = double(p.ancho) * double(p.alto) * double(p.fps) * 0.12;
        p.bitrate = static_cast<std::uint32_t>(std::clamp(b, 30'000'000.0, 45'000'000.0));
    }
    p.codec = av1 ? Codec::Av1 : hevc ? Codec::Hevc : Codec::H264;
    // Same picture in fewer bits: 20,000,000 becomes 12,000,000 for AV1 and 14,000,000 for HEVC.
    if (p.codec == Codec::Av1) p.bitrate = p.bitrate / 10 * 6;
    else if (p.codec == Codec::Hevc) p.bitrate = p.bitrate / 10 * 7;
    // The three flags are independent tests on one word: "pc" sends no sound, "juego" limits it to
    // the game, "solo_tv" also mutes the computer. An unknown word sends the whole computer's
    // sound and mutes nothing.
    p.sonido = sonido != "pc";
    p.todo_el_pc = sonido != "juego";
    p.silenciar = sonido == "solo_tv";
    // 100 ns ticks, truncated: 333,333 at 30 fps and 166,666 at 60.
    p.duracion = 10'000'000 / p.fps;
    return p;
}

// Empty only when the system lists no monitor. A device name that is no longer there falls back to
// the primary one, or to the first in the list when none is marked primary.
std::optional<plataforma::Rectangulo> monitor_elegido(std::string_view monitor) {
    const auto lista = plataforma::monitores()->lista();
    if (lista.empty()) return std::nullopt;
    auto primario = std::find_if(lista.begin(), lista.end(), [](const plataforma::Monitor& m) { return m.primario; });
    const plataforma::Rectangulo principal = primario != lista.end() ? primario->area : lista.front().area;
    if (monitor.empty() || monitor == "juego") return principal;
    for (const auto& m : tvvyr::listar_monitores(lista))
        if (m.dispositivo == monitor) {
            // The monitor under the rectangle's centre, as a monitor handle would be found.
            const std::int64_t cx = (m.izquierda + m.derecha) / 2, cy = (m.arriba + m.abajo) / 2;
            // Left and top edges are inside, right and bottom outside, so a centre on the border
            // of two adjoining monitors matches one of them.
            for (const auto& x : lista)
                if (cx >= x.area.x && cx < x.area.derecha() && cy >= x.area.y && cy < x.area.abajo()) return x.area;
            return principal;
        }
    return principal;
}

Adaptacion crear_adaptacion(std::uint32_t objetivo) { return {objetivo, objetivo, 0, 0}; }

// One check's verdict: the new rate, or nothing when it stays. Late checks cut a quarter, down to
// two fifths of the target: 10,000,000 goes to 7,500,000, 5,625,000, 4,218,750 and then 4,000,000.
// Good checks add a tenth, up to the target.
std::optional<std::uint32_t> paso_bitrate(Adaptacion& a, std::uint32_t tarde_max_ms, std::uint32_t tardes) {
    // The value before this check's decrement is the one the drop below compares.
    const std::uint32_t enfriar = a.enfriar;
    if (a.enfriar > 0) --a.enfriar;
    std::uint32_t nuevo = a.actual;
    if (tardes == 0 && tarde_max_ms <= kTardeBuena) {
        if (++a.buenos >= kBuenosParaSubir && a.actual < a.objetivo) {
            nuevo = static_cast<std::uint32_t>(std::min<std::uint64_t>(a.objetivo, std::uint64_t(a.actual) / 10 * 11));
            // Back to 10 and not 0: after the first rise, ten more good checks are enough for the
            // next one.
            a.buenos = 10;
        }
    } else {
        // A late check during the cooldown still cancels the good ones counted, even though the
        // rate does not drop.
        a.buenos = 0;
        if (enfriar < 2) {
            nuevo = std::max(a.actual / 4 * 3, a.objetivo / 5 * 2);
            a.enfriar = kEnfriamiento;
        }
    }
    if (nuevo == a.actual) return std::nullopt;
    a.actual = nuevo;
    return nuevo;
}

// Nothing means "no opinion" (no viewer in the last 5 s, or a poisoned lock), and the caller then
// keeps its codec. HEVC is asked about only when AV1 fails, so at most one flag is true, the same
// form as the pair `cada_segundo` compares it with.
std::optional<CodecEspectadores> codec_de_espectadores(Compartido& c) {
    std::vector<std::string> ips;
    {
        const auto ahora = nucleo::reloj::monotono();
        auto e = c.espectadores.bloquear();
        if (e.envenenado()) return std::nullopt;
        for (const auto& [ip, cuando] : *e)
            if (ahora - cuando < 5s) ips.push_back(ip);
    }
    if (ips.empty()) return std::nullopt;
    CodecEspectadores r;
    r.av1 = pueden_todas(ips, c.soporta_av1);
    if (!r.av1) r.hevc = pueden_todas(ips, c.soporta_hevc);
    return r;
}

// Cuts silent stereo frames off both ends; a block that is all silence gives no packet. The header
// holds the frame count (32 bits) and the first kept frame's position (64 bits), little-endian
// like the samples. A block of 480 frames starting at 1000 with 3 silent ones first gives count
// 477, position 1003 and 12 + 477·4 = 1920 bytes.
std::optional<std::vector<std::uint8_t>> paquete_sonido(const replay::audio::BloquePcm& b) {
    const std::size_t cuadros = b.muestras.size() / 2;
    auto mudo = [&](std::size_t i) { return b.muestras[2 * i] == 0 && b.muestras[2 * i + 1] == 0; };
    std::size_t desde = 0, hasta = cuadros;
    while (desde < hasta && mudo(desde)) ++desde;
    while (hasta > desde && mudo(hasta - 1)) --hasta;
    if (desde == hasta) return std::nullopt;
    const std::uint32_t n = static_cast<std::uint32_t>(hasta - desde);
    // A negative start counts as 0, since the position travels unsigned.
    const std::uint64_t pos = std::uint64_t(std::max<std::int64_t>(b.inicio, 0)) + desde;
    std::vector<std::uint8_t> r;
    r.reserve(12 + std::size_t(n) * 4);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(n);
    u32(static_cast<std::uint32_t>(pos));
    u32(static_cast<std::uint32_t>(pos >> 32));
    for (std::size_t i = 2 * desde; i < 2 * hasta; ++i) {
        const auto v = static_cast<std::uint16_t>(b.muestras[i]);
        r.push_back(static_cast<std::uint8_t>(v));
        r.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return r;
}

// The text and the end mark change under one lock, so a reader holding it never sees one without
// the other. `avisar` runs once the lock is released.
void poner_error(Compartido& c, nucleo::Fallo texto) {
    {
        std::lock_guard l(c.emision.cerrojo);
        c.emision.error = std::move(texto);
        c.emision.acabada = true;
    }
    avisar(c.emision);
}

// Does nothing unless this capture did the muting, so a computer the user had already muted stays
// muted. The mark is cleared even if unmuting fails.
void devolver_sonido(const SalidaPc& s, bool silenciada_por_nosotros) {
    if (!silenciada_por_nosotros) return;
    if (s.silenciar) (void)s.silenciar(false);
    if (s.marca) s.marca(false);
}

namespace {

// `captura` leaves on terminar, waits for a new visit on pausa, and runs again at once on reinicio
// unless a stop was asked.
enum class Fin { terminar, pausa, reinicio };

// The two writers of a run and the state of its A/V fragments.
struct Escritores {
    replay::fmp4::EscritorMemoria av;
    replay::fmp4::EscritorMemoria imagen;
    std::vector<std::uint8_t> datos;  // the codec parameters they were made from
    // Samples the A/V writer has yet to publish: sound goes in as it comes, video once its
    // duration is known.
    std::vector<replay::almacen::Muestra> pendientes;
    std::optional<replay::almacen::Muestra> retenida;  // the last video sample, waiting for its duration
    bool publicado = false;
};

// Our sentence with the detail after it (the system's words as given, ours through the tables),
// kept with its template for the pages that read it later.
nucleo::Fallo con_detalle(const char* frase, const std::string& detalle) {
    return nucleo::fallo_traducible("{frase} ({detalle})", {},
                                    {{"frase", nucleo::fallo_traducible(frase, {})}, {"detalle", nucleo::fallo(detalle)}});
}

// One run with one set of parameters. Size, frame rate and codec are fixed for its lifetime, so
// changing them means returning `Fin::reinicio` and building another object; only the bit rate
// moves while it runs. It keeps references to the arguments and the shared state, and both must
// outlive it.
class Ejecucion {
public:
    Ejecucion(ArgumentosCaptura& a, Compartido& c) : a_(a), c_(c) {}

    Fin correr() {
        const auto area = monitor_elegido(a_.monitor);
        const std::uint32_t mw = area && area->ancho > 0 ? std::uint32_t(area->ancho) : 0;
        const std::uint32_t mh = area && area->alto > 0 ? std::uint32_t(area->alto) : 0;
        // The codec flags are those `cada_segundo` stored before asking for a restart; this is how
        // a run learns what its predecessor decided.
        p_ = parametros_tv(a_.calidad, a_.sonido, mw, mh, c_.av1_activo.load(), c_.hevc_activo.load());
        p_.seguir = a_.monitor == "juego";
        // Set for good once a TV asked for short intervals; the new encoder opens with them.
        if (a_.gop_corto && c_.estado && c_.estado->claves_cortas.load()) a_.gop_corto->store(1);
        auto inst = a_.arrancar({p_, area.value_or(plataforma::Rectangulo{0, 0, 1920, 1080})});
        if (!inst) {
            poner_error(c_, con_detalle("No se ha podido coger la pantalla", inst.mensaje()));
            return Fin::terminar;
        }
        inst_ = std::move(*inst);
        c_.wifi_24.store(a_.wifi_24 ? a_.wifi_24() : false);
        if (p_.silenciar && a_.salida.silenciar) {
            // The call returns the previous state. Only a computer that was not muted counts as
            // ours to unmute later; on failure nothing is owed.
            auto antes = a_.salida.silenciar(true);
            if (antes && !*antes) {
                silenciada_ = true;
                if (a_.salida.marca) a_.salida.marca(true);
            }
        }
        const Fin fin = bucle();
        // The capture is released before the sound comes back. The exchange clears the flag, so
        // the destructor does not give it back a second time.
        inst_.reset();
        devolver_sonido(a_.salida, std::exchange(silenciada_, false));
        return fin;
    }

    // Ends with the sound given back, whatever the way out.
    ~Ejecucion() {
        inst_.reset();
        if (silenciada_) devolver_sonido(a_.salida, std::exchange(silenciada_, false));
    }

private:
    Fin bucle() {
        adaptacion_ = crear_adaptacion(p_.bitrate);
        if (a_.bitrate_nuevo) a_.bitrate_nuevo->store(p_.bitrate);
        c_.bitrate.store(p_.bitrate);
        c_.justa.store(false);
        inicio_ = nucleo::reloj::monotono();
        revisado_ = inicio_;
        tramos_ = replay::crear_tramos(p_.sonido ? 1 : 0);
        (void)inst_->tomar();
        // The order within a turn matters: a failed instance ends the run before anything else,
        // the per-second checks may end it before new samples are taken, and the writers are
        // prepared before publishing needs them.
        while (!c_.parar.load()) {
            puentear_claves();
            if (auto e = inst_->error()) {
                poner_error(c_, *e);
                return Fin::terminar;
            }
            const auto ahora = nucleo::reloj::monotono();
            if (ahora - revisado_ >= 1s) {
                revisado_ = ahora;
                if (auto f = cada_segundo(ahora)) return *f;
            }
            replay::tramos::anadir(tramos_, inst_->tomar());
            if (!esc_) {
                if (auto f = preparar_escritores()) return *f;
            }
            publicar();
            nucleo::reloj::dormir(1ms);
        }
        return Fin::terminar;
    }

    // The TV server's key-frame flags reach the recorder's encoder through its mailboxes.
    void puentear_claves() {
        if (!c_.estado) return;
        // The exchange consumes the request, so one request fills the mailbox once. Without a
        // mailbox the flag is left untouched.
        if (a_.pedir_clave && c_.estado->clave_pedida.exchange(false)) a_.pedir_clave->store(true);
        if (a_.gop_corto && c_.estado->claves_cortas.load()) a_.gop_corto->store(1);
    }

    // Nothing means "carry on". The checks go from pausing to restarting to adjusting the rate,
    // and the first that ends the run hides the later ones. Each restart empties the emission's
    // store first, because the next run publishes its own initial segments.
    std::optional<Fin> cada_segundo(nucleo::reloj::Mono::time_point ahora) {
        const auto visita = ultima_visita(c_);
        // The first 30 s of a run are exempt, which gives a viewer time to make its first visit.
        if (ahora - inicio_ > 30s && (!visita || ahora - *visita > 30s)) return Fin::pausa;
        if (c_.reiniciar.exchange(false)) {
            vaciar_almacen(c_.emision);
            return Fin::reinicio;
        }
        if (esc_) {
            const auto d = inst_->datos();
            // The published initial segment was built from the old parameters, so samples made
            // with new ones need new writers.
            if (d.video && *d.video != esc_->datos) {
                vaciar_almacen(c_.emision);
                return Fin::reinicio;
            }
        }
        if (auto pueden = codec_de_espectadores(c_)) {
            // A processor encoding AV1 or HEVC live cannot keep the frame rate the TV is sent.
            const CodecEspectadores grafica = a_.codecs_de_la_grafica ? a_.codecs_de_la_grafica() : CodecEspectadores{};
            if (pueden->av1 && !grafica.av1) {
                // HEVC was not asked about while AV1 was possible, so it has to be asked now that
                // AV1 is ruled out.
                pueden->av1 = false;
                pueden->hevc = pueden_todas_hevc();
            }
            if (pueden->hevc && !grafica.hevc) pueden->hevc = false;
            const CodecEspectadores actual{p_.codec == Codec::Av1, p_.codec == Codec::Hevc};
            // When a viewer that can play HEVC but not AV1 joins an AV1 run, {false, true} meets
            // {true, false}: the flags are stored and the next run opens in HEVC, provided the
            // graphics card encodes it.
            if (*pueden != actual) {
                vaciar_almacen(c_.emision);
                c_.hevc_activo.store(pueden->hevc);
                c_.av1_activo.store(pueden->av1);
                return Fin::reinicio;
            }
        }
        if (visita && ahora - *visita < 5s) {
            // Reading also resets the counters, so each check judges only the lateness reported
            // since the previous one.
            const std::uint32_t tarde = c_.tarde_max_ms.exchange(0), tardes = c_.tardes.exchange(0);
            if (const auto nuevo = paso_bitrate(adaptacion_, tarde, tardes)) {
                if (a_.bitrate_nuevo) a_.bitrate_nuevo->store(*nuevo);
                c_.bitrate.store(*nuevo);
                c_.justa.store(*nuevo < adaptacion_.objetivo);
            }
        }
        return std::nullopt;
    }

    // False with no recent viewer: "all of them" must not hold for an empty list.
    bool pueden_todas_hevc() {
        std::vector<std::string> ips;
        const auto ahora = nucleo::reloj::monotono();
        {
            auto e = c_.espectadores.bloquear();
            if (e.envenenado()) return false;
            for (const auto& [ip, cuando] : *e)
                if (ahora - cuando < 5s) ips.push_back(ip);
        }
        return !ips.empty() && pueden_todas(ips, c_.soporta_hevc);
    }

    // Called on every turn until `esc_` exists. Nothing is returned both when it must wait and
    // when it succeeds; only a description that fails with a key frame at hand ends the run.
    std::optional<Fin> preparar_escritores() {
        const auto d = inst_->datos();
        if (!d.video) return std::nullopt;
        // Points into `tramos_.muestras`, so that list must not change until the track has been
        // built. `publicar` leaves the samples there while there are no writers, which is how a
        // key frame can be found here.
        const replay::almacen::Muestra* clave = nullptr;
        for (const auto& m : tramos_.muestras)
            if (m.pista == 0 && m.clave) {
                clave = &m;
                break;
            }
        auto pista = replay::mkv::pista_desde_descripcion(*d.video, clave);
        // An encoder without a global header gives its parameter sets with its first key frame.
        if (!pista && !clave) return std::nullopt;
        if (!pista) {
            poner_error(c_, con_detalle("No se ha podido preparar el vídeo para la TV", pista.mensaje()));
            return Fin::terminar;
        }
        const std::vector<std::string> pistas = p_.sonido ? d.pistas : std::vector<std::string>{};
        // Two streams from one track: one with the sound tracks, one with the picture alone.
        esc_.emplace(Escritores{segmento_inicial(*pista, pistas), segmento_inicial(*pista, {}), *d.video, {}, {}, false});
        {
            std::lock_guard l(c_.emision.cerrojo);
            auto& e = c_.emision;
            e.codecs = cadena_codecs(pista->codec, pista->privado, !pistas.empty());
            e.alto = pista->alto;
            e.codificador = inst_->nombre_codificador();
            // Taking the bytes out leaves the writer's output empty, so the first fragment does
            // not carry the initial segment again.
            e.inicio = std::make_shared<const std::vector<std::uint8_t>>(esc_->av.salida.sacar());
            e.codecs_imagen = cadena_codecs(pista->codec, pista->privado, false);
            e.inicio_imagen = std::make_shared<const std::vector<std::uint8_t>>(esc_->imagen.salida.sacar());
            e.pcm = p_.sonido;
            // Seconds from ticks: at 30 fps `dur` is 0.0333333 and `extra`, three frames, about
            // 0.1.
            e.dur = double(p_.duracion) / 1e7;
            e.extra = 3.0 * double(p_.duracion) / 1e7;
        }
        avisar(c_.emision);
        return std::nullopt;
    }

    // Each video sample goes out twice: at once in the picture stream, and in the A/V stream when
    // the next one fixes its duration. With V1 at 0, sound A1 and V2 at 333,333, V1 is held, A1
    // waits, and V2 gives V1 a length of 333,333 and takes its place.
    void publicar() {
        auto lote = std::exchange(tramos_.muestras, {});
        if (!esc_) {
            // Nothing can be written before the codec is known: what came stays for the writers.
            tramos_.muestras = std::move(lote);
            return;
        }
        auto& w = *esc_;
        for (auto& m : lote) {
            if (m.pista >= 1) {
                w.pendientes.push_back(std::move(m));
                continue;
            }
            {
                replay::almacen::Muestra sola = m;
                // The real length is unknown until the next frame, so four frames' worth is
                // declared: 1,333,332 ticks at 30 fps.
                sola.duracion = 4 * p_.duracion;
                // When writing fails, whatever reached the output is taken out and dropped, or it
                // would end up at the front of the next fragment.
                if (replay::fmp4::escribir_fragmento(w.imagen, std::span(&sola, 1))) {
                    auto bytes = w.imagen.salida.sacar();
                    if (!bytes.empty()) replay::fmp4::publicar_trozo(c_.emision, kSoloVideo, std::move(bytes), m.clave != 0);
                } else {
                    (void)w.imagen.salida.sacar();
                }
            }
            if (w.retenida) {
                // At least one tick, even if two frames carry the same time or go backwards.
                w.retenida->duracion = std::max<std::int64_t>(m.tiempo - w.retenida->tiempo, 1);
                // What waits is published before a key frame joins the list, so the key frame
                // comes first in the next batch.
                if (w.retenida->clave) publicar_pendientes(c_, w.av, w.pendientes, w.publicado);
                w.pendientes.push_back(std::move(*w.retenida));
            }
            w.retenida = std::move(m);
        }
        publicar_pendientes(c_, w.av, w.pendientes, w.publicado);
        // This test must come first: `sonido_crudo` of the real instance uses its queue without
        // checking that there is one.
        if (inst_->con_sonido_crudo())
            for (const auto& b : inst_->sonido_crudo())
                if (auto bytes = paquete_sonido(b)) replay::fmp4::publicar_trozo(c_.emision, kSonido, std::move(*bytes), true);
    }

    ArgumentosCaptura& a_;
    Compartido& c_;
    ParametrosTv p_;
    std::unique_ptr<InstanciaTv> inst_;
    // True only while this run owes the computer its sound.
    bool silenciada_ = false;
    Adaptacion adaptacion_;
    nucleo::reloj::Mono::time_point inicio_, revisado_;
    replay::Tramos tramos_;
    std::optional<Escritores> esc_;
};

}  // namespace

// The arguments are held by value here for all the runs, which refer to them.
void captura(ArgumentosCaptura a) {
    if (!a.compartido) return;
    Compartido& c = *a.compartido;
    for (bool primera = true;; primera = false) {
        // Every run after the first gets a new number, whether it follows a restart or a pause.
        if (!primera && c.estado) c.numero.store(nuevo_numero(*c.estado));
        Fin fin;
        {
            // The inner block destroys the run before any waiting, so a paused capture holds
            // neither the encoder nor the muted sound.
            Ejecucion e(a, c);
            fin = e.correr();
        }
        if (fin == Fin::reinicio && !c.parar.load()) continue;
        if (fin != Fin::pausa) break;
        vaciar_almacen(c.emision);
        const auto desde = nucleo::reloj::monotono();
        c.en_espera.store(true);
        avisar(c.emision);
        bool volver = false;
        while (!c.parar.load()) {
            // Only a visit made since the pause began wakes it; the old one that led to the pause
            // does not count.
            if (const auto v = ultima_visita(c); v && *v >= desde) {
                volver = true;
                break;
            }
            nucleo::reloj::dormir(100ms);
        }
        c.en_espera.store(false);
        if (!volver) break;
    }
    {
        // Reached by every way out of the loop, so readers see the end after a plain stop too and
        // not just after an error.
        std::lock_guard l(c.emision.cerrojo);
        c.emision.acabada = true;
    }
    avisar(c.emision);
}

namespace {

class InstanciaReal final : public InstanciaTv {
public:
    explicit InstanciaReal(std::unique_ptr<replay::CapturaEnMarcha> h) : h_(std::move(h)) {}
    // Destroying the instance is what stops the recorder's capture; `inst_.reset()` relies on it.
    ~InstanciaReal() override {
        if (h_) replay::parar_captura(*h_);
    }
    std::optional<nucleo::Fallo> error() override {
        auto e = h_->celdas->error_final.bloquear();
        if (e.envenenado()) return std::nullopt;
        return *e;
    }
    // Samples are taken out of the store, so each is delivered once. A poisoned lock reads as an
    // empty batch.
    std::vector<replay::almacen::Muestra> tomar() override {
        auto a = h_->celdas->almacen->cerrojo.bloquear();
        if (a.envenenado()) return {};
        return replay::almacen::sacar_muestras(*a);
    }
    replay::DatosCodificador datos() override { return replay::datos_codificador(*h_); }
    std::string nombre_codificador() override {
        auto e = h_->celdas->estado.bloquear();
        return e.envenenado() ? std::string() : e->codificador;
    }
    bool con_sonido_crudo() override { return h_->audio_tv != nullptr; }
    std::vector<replay::audio::BloquePcm> sonido_crudo() override {
        auto q = h_->audio_tv->bloquear();
        if (q.envenenado()) return {};
        // The blocks are moved and the queue cleared under the same lock, so none added in between
        // can be lost.
        std::vector<replay::audio::BloquePcm> r(std::make_move_iterator(q->begin()), std::make_move_iterator(q->end()));
        q->clear();
        return r;
    }

private:
    std::unique_ptr<replay::CapturaEnMarcha> h_;
};

}  // namespace

// The callbacks capture the recorder by reference and the mailboxes point into it, so it must
// outlive the capture that uses these arguments.
ArgumentosCaptura argumentos_reales(replay::Grabador& g) {
    ArgumentosCaptura a;
    a.arrancar = [&g](const PedidoInstancia& pi) -> nucleo::Resultado<std::unique_ptr<InstanciaTv>> {
        replay::ArranqueCaptura ar;
        ar.peticion.ancho = pi.p.ancho;
        ar.peticion.alto = pi.p.alto;
        ar.peticion.fps = pi.p.fps;
        ar.peticion.bitrate = pi.p.bitrate;
        ar.peticion.codec = pi.p.codec;
        ar.peticion.tv = true;
        ar.peticion.grabador = false;
        // One source at most, which is why the run creates one sound track; `escritorio` widens it
        // from the game to the whole computer.
        if (pi.p.sonido) ar.fuentes = {static_cast<std::uint8_t>(replay::audio::FuenteAudio::Juego)};
        ar.segundos = 4;
        ar.escritorio = pi.p.todo_el_pc;
        auto h = replay::arrancar_grabador(g, ar, replay::objetivo_primer_plano(pi.p.seguir, pi.monitor));
        if (!h) return h.error();
        return std::unique_ptr<InstanciaTv>(std::make_unique<InstanciaReal>(std::move(*h)));
    };
    a.salida.silenciar = [](bool s) { return replay::audio::salida_por_defecto(s); };
    a.salida.marca = [&g](bool s) { replay::audio::silenciar_pc(g, s); };
    a.bitrate_nuevo = &g.bitrate_tv;
    a.pedir_clave = &g.pedir_clave_tv;
    a.gop_corto = &replay::editor::gop_corto;
    a.wifi_24 = wifi_24_ghz;
    a.codecs_de_la_grafica = [] {
        CodecEspectadores r;
        // The automatic choice never names the processor's encoders.
        for (const auto& [codec, nombre] : tvvyr::codecs_de_codificador("")) {
            r.av1 |= codec == "av1";
            r.hevc |= codec == "hevc";
        }
        return r;
    };
    return a;
}

// Both ends included: 2412 MHz is channel 1 and 2484 MHz channel 14.
bool frecuencia_24_ghz(std::uint32_t mhz) { return mhz >= 2412 && mhz <= 2484; }

// One connection in that band is enough; with no Wi-Fi frequencies listed the answer is false.
bool wifi_24_ghz() {
    const auto f = plataforma::frecuencias_wifi();
    return std::any_of(f.begin(), f.end(), frecuencia_24_ghz);
}

}  // namespace tvvyr::web
