/*
 * Runs the tick loop that turns the sources' shared buffers into encoded tracks. hilo_audio
 * repeats runs; each run, in correr, opens one encoder per track and calls Mezclador::tic until
 * the stop flag or an error. A tick chooses an end frame k, takes the frames from v_ up to k out
 * of every line, applies volumes, sums and encodes them, then moves v_ to k. Source threads fill
 * the same lines, so a buffer is touched only under its lock, which is released before gains and
 * encoding. A failure in the live stream's encoder does not end the run.
 */
#include "replay/audio_mezcla.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace replay::audio {

namespace {

constexpr std::int64_t kMaxAtraso = 480'000;  // 10 s of frames
// How long past the delay the mix waits for a source that has delivered lately: some servers
// hand a monitor's sound over in bursts of up to two seconds, all of it late.
constexpr std::int64_t kEsperaRafaga = 144'000;  // 3 s of frames
// Gain change per frame: a full 0 to 1 fade takes 960 frames, 20 ms, so a volume change does not
// click.
constexpr float kPasoVolumen = 1.0f / 960.0f;
constexpr float kPasoDirecto = 1.0f / 2400.0f;  // a full fade of the stream's sound in 50 ms
constexpr int kFallosSeguidos = 5;
constexpr auto kRunCorto = std::chrono::seconds(10);

class PistaAv final : public PistaAac {
public:
    explicit PistaAv(std::unique_ptr<editor::CodificadorAac> c) : c_(std::move(c)) {}
    nucleo::Resultado<void> codificar(std::span<const std::int16_t> pcm, std::int64_t tiempo,
                                      almacen::AlmacenCompartido& almacen, std::uint8_t pista) override {
        return editor::codificar_audio(*c_, pcm, tiempo, almacen, pista);
    }
    nucleo::Resultado<void> codificar_directo(std::span<const std::int16_t> pcm, std::int64_t tiempo, Grabador& g) override {
        return editor::codificar_audio_con(*c_, pcm, tiempo, [&](std::span<const std::uint8_t> b, std::int64_t t, std::int64_t) {
            enviar_audio_directo(g, b, t);
        });
    }
    std::optional<std::vector<std::uint8_t>> descripcion() override { return editor::descripcion_aac(*c_); }

private:
    std::unique_ptr<editor::CodificadorAac> c_;
};

class FabricaAv final : public FabricaAac {
public:
    nucleo::Resultado<std::unique_ptr<PistaAac>> crear() override {
        auto c = editor::crear_codificador_aac();
        if (!c) return c.error();
        return std::unique_ptr<PistaAac>(std::make_unique<PistaAv>(std::move(*c)));
    }
};

// Raises the stored peak and never lowers it. A failed exchange reloads actual, so the comparison
// is repeated against whatever another thread has just written.
void subir_nivel(std::atomic<std::uint32_t>& nivel, std::uint32_t valor) {
    std::uint32_t actual = nivel.load();
    while (actual < valor && !nivel.compare_exchange_weak(actual, valor)) {
    }
}

// A peak of 1.0 becomes 10'000. The negated test also sends NaN to 0, and huge values saturate
// because converting them to 32 bits would be undefined.
std::uint32_t a_nivel(float pico) {
    const double v = static_cast<double>(pico) * 10'000.0;
    if (!(v > 0)) return 0;
    if (v > 4'294'967'040.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Sums of several sources can exceed full scale; they are clipped here instead of wrapping around.
std::int16_t a_16(float f) {
    const float v = std::clamp(f, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

}  // namespace

std::shared_ptr<FabricaAac> fabrica_aac() { return std::make_shared<FabricaAv>(); }

// Empty lines do not count, so a silent process cannot hold the mix back. A poisoned lock leaves
// minimo unchanged.
std::int64_t fin_comun(std::int64_t minimo, BufferFuente& buffer) {
    auto g = buffer.bloquear();
    if (g.envenenado()) return minimo;
    for (const auto& l : *g)
        if (!l.muestras.empty()) minimo = std::min(minimo, l.fin());
    return minimo;
}

// Unlike fin_comun, an emptied line still counts while its end is after desde: its source may just
// be between bursts.
std::int64_t fin_de_vivas(std::int64_t minimo, BufferFuente& buffer, std::int64_t desde) {
    auto g = buffer.bloquear();
    if (g.envenenado()) return minimo;
    for (const auto& l : *g)
        if (l.fin() > desde) minimo = std::min(minimo, l.fin());
    return minimo;
}

// Gains start at the current volumes, so a run does not open with a fade. Only a reference to a is
// kept, so it must outlive the mixer.
Mezclador::Mezclador(const ArranqueAudio& a, std::vector<std::unique_ptr<PistaAac>> codificadores, std::int64_t ahora,
                     std::optional<std::int64_t> desde)
    : a_(a), cod_(std::move(codificadores)), fabrica_(a.aac ? a.aac : fabrica_aac()) {
    for (std::size_t i = 0; i < 4; ++i) ganancias_[i] = a_.grabador->volumenes_audio[i].load() / 100.0f;
    v_ = std::max<std::int64_t>(0, a_cuadros(desde ? *desde : ahora - a_.retraso));
}

// Mixes the frames from v_ to the chosen end k. Lines give up their samples as they are read, so a
// tick that fails cannot be repeated with the same sound.
nucleo::Resultado<void> Mezclador::tic(std::int64_t ahora) {
    const std::int64_t k0 = a_cuadros(ahora - a_.retraso);
    std::int64_t k = k0;
    if (a_.cola && !a_.pistas.empty()) {
        // Low latency follows the sources' own data when all of them have delivered.
        std::int64_t e = std::numeric_limits<std::int64_t>::max();
        for (const auto& pista : a_.pistas)
            for (const auto& f : pista) e = fin_comun(e, *f.buffer);
        // Stops 48 frames (1 ms) short of the earliest end, but never before k0 nor past the
        // present. At 1 s with a 100 ms delay k0 is 43'200; if the earliest line ends at 47'000, k
        // is 46'952.
        if (e != std::numeric_limits<std::int64_t>::max()) k = std::max(k0, std::min(a_cuadros(ahora), e - 48));
    } else {
        // Sound that comes late is still mixed at its time: the block waits for every source that
        // delivered within the last seconds, up to a bound, so a burst loses nothing.
        std::int64_t e = std::numeric_limits<std::int64_t>::max();
        for (const auto& pista : a_.pistas)
            for (const auto& f : pista) e = fin_de_vivas(e, *f.buffer, k0 - kEsperaRafaga);
        // With k0 at 468'000 and a line ending at 400'000, k is 400'000. If that source delivers
        // no more, the mix stays there until k0 reaches 544'000; then the line stops counting and
        // k jumps to k0.
        k = std::max(k0 - kEsperaRafaga, std::min(k0, e));
    }
    if (k <= v_) return nucleo::hecho();
    // After a long stall only the last 10 s are mixed; older frames are skipped, which bounds the
    // size of the block.
    if (v_ < k - kMaxAtraso) v_ = k - kMaxAtraso;
    const std::int64_t d = k - v_;
    const std::size_t n = static_cast<std::size_t>(d) * 2;
    // Computed from the frame position rather than added up tick by tick, so rounding does not
    // accumulate.
    const std::int64_t tiempo = v_ * kTicksSegundo / kFrecuencia;

    const bool en_directo = a_.grabador->directo_activo.load();
    if (en_directo && !directo_) {
        // Without an encoder this tick the stream just lacks this block; the next tick tries again.
        if (auto c = fabrica_->crear()) directo_ = std::move(*c);
    } else if (!en_directo && directo_) {
        directo_.reset();
    }
    if (directo_) mezcla_directo_.assign(n, 0.0f);

    for (std::size_t pista = 0; pista < cod_.size() && pista < a_.pistas.size(); ++pista) {
        mezcla_.assign(n, 0.0f);
        for (const auto& fuente : a_.pistas[pista]) {
            bloque_.assign(n, 0.0f);
            {
                auto g = fuente.buffer->bloquear();
                if (!g.envenenado()) {
                    for (auto& l : *g) {
                        // Sound that arrived after its time was mixed is dropped: with v_ at 1000
                        // and the line starting at 900, 200 floats go. A line left empty moves up
                        // to v_.
                        if (l.inicio < v_) {
                            const auto tirar = static_cast<std::size_t>(
                                std::min<std::int64_t>(static_cast<std::int64_t>(l.muestras.size()), (v_ - l.inicio) * 2));
                            l.muestras.erase(l.muestras.begin(), l.muestras.begin() + static_cast<std::ptrdiff_t>(tirar));
                            l.inicio = l.muestras.empty() ? v_ : l.inicio + static_cast<std::int64_t>(tirar / 2);
                        }
                        // Frames of silence before this line's sound. With v_ at 1000, d at 960
                        // and the line at 1200, x is 200, so up to 760 frames are added from
                        // bloque_[400] on. A line that starts at or after k is left for a later
                        // tick.
                        const std::int64_t x = std::max<std::int64_t>(0, l.inicio - v_);
                        if (x < d) {
                            const std::int64_t t =
                                std::min<std::int64_t>(static_cast<std::int64_t>(l.muestras.size() / 2), d - x);
                            auto it = l.muestras.begin();
                            // Added rather than assigned, because a source has one line per
                            // process and they may sound together.
                            for (std::int64_t i = 0; i < t * 2; ++i, ++it) bloque_[static_cast<std::size_t>(x * 2 + i)] += *it;
                            l.muestras.erase(l.muestras.begin(), it);
                            l.inicio += t;
                        }
                    }
                    // An emptied line is kept while the mix may still wait for it.
                    g->erase(std::remove_if(g->begin(), g->end(),
                                            [&](const LineaSonido& l) {
                                                // The same bound as in fin_de_vivas, so a line is
                                                // erased only when the mix has stopped waiting for
                                                // it. Low latency ignores empty lines and can erase
                                                // them at once.
                                                return l.muestras.empty() && (a_.cola || l.fin() <= k0 - kEsperaRafaga);
                                            }),
                             g->end());
                }
            }
            // The enum's value indexes the volumes, gains and levels alike, so its numbering must
            // match those arrays.
            const auto i = static_cast<std::size_t>(fuente.tipo);
            const float objetivo = a_.grabador->volumenes_audio[i].load() / 100.0f;
            float& gan = ganancias_[i];
            float pico = 0;
            for (std::size_t s = 0; s + 1 < n; s += 2) {
                // The gain moves once per frame, equally for both channels, and min and max stop
                // it exactly at the target.
                if (gan < objetivo) gan = std::min(objetivo, gan + kPasoVolumen);
                else if (gan > objetivo) gan = std::max(objetivo, gan - kPasoVolumen);
                bloque_[s] *= gan;
                bloque_[s + 1] *= gan;
                pico = std::max({pico, std::fabs(bloque_[s]), std::fabs(bloque_[s + 1])});
            }
            if (d > 0) subir_nivel(a_.grabador->niveles_audio[i], a_nivel(pico));
            for (std::size_t s = 0; s < n; ++s) mezcla_[s] += bloque_[s];
        }
        // The tracks are summed as floats before clipping, so the stream's mix is clipped just
        // once, after its own gain.
        if (directo_)
            for (std::size_t s = 0; s < n; ++s) mezcla_directo_[s] += mezcla_[s];
        pcm_.resize(n);
        for (std::size_t s = 0; s < n; ++s) pcm_[s] = a_16(mezcla_[s]);
        if (pista == 0 && a_.cola) {
            auto g = a_.cola->bloquear();
            if (!g.envenenado()) {
                // The queue drops its oldest block when full, so a slow or absent reader cannot
                // make it grow.
                if (g->size() >= kMaxBloquesPcm) g->pop_front();
                g->push_back(BloquePcm{v_, pcm_});
            }
        }
        // On failure v_ stays put and the error ends the run; hilo_audio then starts another with
        // new encoders.
        if (auto r = cod_[pista]->codificar(pcm_, tiempo, *a_.almacen, static_cast<std::uint8_t>(pista + 1)); !r)
            return r;
    }
    if (directo_) mezclar_directo(n, tiempo);
    v_ = k;
    return nucleo::hecho();
}

// Fades and encodes the summed tracks for the live stream. The gain carries over between ticks, so
// a change that needs 2400 frames continues smoothly across blocks.
void Mezclador::mezclar_directo(std::size_t n, std::int64_t tiempo) {
    const float objetivo = ganancia_directo(*a_.grabador);
    float& gan = ganancia_directo_;
    pcm_directo_.resize(n);
    for (std::size_t s = 0; s + 1 < n; s += 2) {
        if (gan < objetivo) gan = std::min(objetivo, gan + kPasoDirecto);
        else if (gan > objetivo) gan = std::max(objetivo, gan - kPasoDirecto);
        pcm_directo_[s] = a_16(mezcla_directo_[s] * gan);
        pcm_directo_[s + 1] = a_16(mezcla_directo_[s + 1] * gan);
    }
    // The stream's encoder failing never ends the run: the next tick makes a new one.
    if (!directo_->codificar_directo(pcm_directo_, tiempo, *a_.grabador)) directo_.reset();
}

namespace {

// One run: its encoders, then ticks until the stop flag or the first failure. The first run mixes
// from the capture's start: its sources keep their sound however long the encoders took to open,
// and the picture starts there too. A later run, and the low-latency mix, go on from now.
nucleo::Resultado<void> correr(const ArranqueAudio& a, FabricaAac& fabrica, bool primera) {
    std::vector<std::unique_ptr<PistaAac>> cod;
    for (std::size_t i = 0; i < a.pistas.size(); ++i) {
        auto c = fabrica.crear();
        if (!c) return c.error();
        cod.push_back(std::move(*c));
    }
    // Rebuilt on each run, since the encoders are new; entry n describes track n and is empty if
    // its format could not be read.
    if (a.info_codecs) {
        auto g = a.info_codecs->bloquear();
        if (!g.envenenado()) {
            g->clear();
            for (auto& c : cod) g->push_back(c->descripcion());
        }
    }
    // Later runs start at now minus the delay, and whatever the lines hold from before that is
    // dropped by the first tick that mixes.
    Mezclador m(a, std::move(cod), tiempo_mf() - a.inicio, primera && !a.cola ? std::optional<std::int64_t>(0) : std::nullopt);
    const auto periodo = std::chrono::milliseconds(a.cola ? 2 : 20);
    while (!a.parar->load()) {
        nucleo::reloj::dormir(periodo);
        if (auto r = m.tic(tiempo_mf() - a.inicio); !r) return r;
    }
    return nucleo::hecho();
}

}  // namespace

// Restarts correr after each failure. Success means the stop flag was set, so it ends the thread.
void hilo_audio(const ArranqueAudio& a) {
    auto fabrica = a.aac ? a.aac : fabrica_aac();
    int fallos = 0;
    for (bool primera = true; !a.parar->load(); primera = false) {
        const auto comienzo = nucleo::reloj::monotono();
        auto r = correr(a, *fabrica, primera);
        if (r) return;
        const auto linea = "audio: " + r.mensaje();
        nucleo::diag("replayvyr", "{}", linea);
        registrar(linea);
        // A run that lasted 10 s or more clears the count, so only quick failures in a row add up
        // to the limit.
        fallos = nucleo::reloj::monotono() - comienzo < kRunCorto ? fallos + 1 : 0;
        if (a.error_audio) {
            auto g = a.error_audio->bloquear();
            if (!g.envenenado()) *g = fmt::format("{} ({})", idioma::traducir("No se pudo grabar el sonido"), r.mensaje());
        }
        if (fallos >= kFallosSeguidos) return;
        // Waits 3 s before the next run, in 100 ms steps so that a stop request is noticed
        // quickly.
        for (int paso = 0; paso < 30 && !a.parar->load(); ++paso) nucleo::reloj::dormir(std::chrono::milliseconds(100));
    }
}

}  // namespace replay::audio
