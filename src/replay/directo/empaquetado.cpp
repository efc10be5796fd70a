/*
 * Turns the encoder's headers, video frames and sound packets into the RTMP tags of one continuous
 * stream. tomar puts each packet on the stream's clock and into a queue sorted by time, siguiente
 * releases the head once the other kind has caught up or waiting has lasted too long, and preparar
 * builds its tags, preceded by any headers still owed. nueva_conexion must run for each new
 * connection so that those headers are owed again. Salud stands apart: it turns periodic counts of
 * bytes, backlog and frames into a level from 0 to 2 and a likely cause.
 */
#include "replay/directo/empaquetado.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "replay/directo/rtmp.hpp"

namespace replay::directo {

namespace {

constexpr std::int64_t retraso_mezcla = 1500;  // ms a frame may wait for audio
// Above this many queued entries the head leaves without waiting for the other kind.
constexpr std::size_t tope_mezcla = 600;
constexpr std::int64_t audio_callado = 2000;

// Times below 0 become 0, and those past 32 bits, about 49.7 days, stay at the maximum instead of
// wrapping.
std::uint32_t tiempo_rtmp(std::int64_t t) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, 0xFFFFFFFF)); }

// First character in the highest byte: "av01" gives 0x61763031. Shorter texts are padded with
// zeros.
std::uint32_t cuatro_cc(const std::string& s) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(i < s.size() ? s[i] : 0);
    return v;
}

// Size and rate are not compared: a change in those alone does not make the video header due
// again.
bool misma_cabecera(const Cabecera& a, const Cabecera& b) { return a.etiqueta == b.etiqueta && a.privado == b.privado; }

}  // namespace

bool Empaquetado::mejorado() const { return config_ && (config_->etiqueta == "hvc1" || config_->etiqueta == "av01"); }

// The configuration, the clock offset and the last sent time survive, so the stream's time goes on
// and the outage is counted in huecos_.
void Empaquetado::nueva_conexion() {
    cabecera_debida_ = true;
    esperando_clave_ = true;
    ultimo_audio_.reset();
    metadatos_enviados_ = false;
    audio_debido_ = true;
}

// True means a video frame was lost, as in tomar. A header is not a loss, but it announces an
// encoder with a new clock, so the offset is worked out again at the next key frame.
bool Empaquetado::tomar_sin_conexion(const MensajeDirecto& m) {
    if (const auto* h = std::get_if<Cabecera>(&m)) {
        // Compared before config_ is replaced. A header already owed stays owed even if the new
        // one is equal.
        cabecera_debida_ = !config_ || !misma_cabecera(*config_, *h) || cabecera_debida_;
        config_ = *h;
        base_pendiente_ = true;
        esperando_clave_ = true;
        return false;
    }
    return std::holds_alternative<Video>(m);
}

bool Empaquetado::tomar(const MensajeDirecto& m, std::size_t pendientes, std::int64_t ahora_ms) {
    if (std::holds_alternative<Cabecera>(m)) return tomar_sin_conexion(m);
    auto encolar = [&](std::int64_t t, bool video, bool clave) {
        EntradaCola e{t, m, video, clave};
        // upper_bound places an entry after those of equal time, so ties keep their order of
        // arrival.
        const auto pos = std::upper_bound(cola_.begin(), cola_.end(), t,
                                          [](std::int64_t x, const EntradaCola& y) { return x < y.tiempo; });
        cola_.insert(pos, std::move(e));
    };
    if (const auto* v = std::get_if<Video>(&m)) {
        const std::int64_t t = v->tiempo / 10'000;
        // Six times the frame rate, 360 at 60 fps. Past it, frames are dropped up to the next key
        // frame, since the ones between depend on a missing picture; key frames pass regardless of
        // the backlog.
        const std::size_t limite = config_ ? 6u * config_->fps : 360u;
        if (pendientes > limite && !v->clave) {
            esperando_clave_ = true;
            return true;
        }
        if (esperando_clave_ && !v->clave) return true;
        // Only a key frame gets here while esperando_clave_ is set. With the last sent video at
        // 5000 and a new clock at 200, the offset is 4801 and the frame falls at 5001 before
        // snapping to the grid.
        if (esperando_clave_ && base_pendiente_) {
            // The next tick after the last frame sent: a new encoder's clock is not a gap.
            desfase_ = (ultimo_video_ > 0 ? ultimo_video_ + 1 : 0) - t;
            // Entries and maxima on the old offset cannot be compared with the new times, so they
            // go.
            cola_.clear();
            video_max_.reset();
            audio_max_.reset();
            ultimo_audio_.reset();
            base_pendiente_ = false;
        }
        const std::int64_t en = en_rejilla(t + desfase_);
        encolar(en, true, v->clave);
        video_max_ = std::max(video_max_.value_or(en), en);
        esperando_clave_ = false;
        return false;
    }
    const auto& a = std::get<Sonido>(m);
    // Sound has no place before the clock is set. Once video past time 0 has been sent, it keeps
    // flowing while the picture waits for a key frame. Discarded sound returns false, as it is no
    // lost frame.
    if (base_pendiente_ || (esperando_clave_ && ultimo_video_ == 0)) return false;
    const std::int64_t en = a.tiempo / 10'000 + desfase_;
    // Leaves out sound from before the stream's zero and keeps sound times strictly rising.
    if (en < 0 || (ultimo_audio_ && en <= *ultimo_audio_)) return false;
    encolar(en, false, false);
    ultimo_audio_ = en;
    audio_max_ = std::max(audio_max_.value_or(en), en);
    llegada_audio_ = ahora_ms;
    return false;
}

std::int64_t Empaquetado::en_rejilla(std::int64_t ms) {
    // A server and its viewers read frame times at the stream's rate: a time between two ticks
    // can land on the tick of the frame before, which they take for a frame that goes back.
    const std::int64_t fps = config_ ? config_->fps : 0;
    std::int64_t r = ms;
    if (fps > 0) {
        auto a_ms = [&](std::int64_t k) { return (k * 2000 / fps + 1) / 2; };
        // Doubling, adding one and halving rounds to the nearest tick in integers. At 60 fps, 40
        // ms gives k = 2, which is 33 ms; if 33 was already used, k moves on to 3, which is 50 ms.
        std::int64_t k = (ms * fps * 2 / 1000 + 1) / 2;
        if (ultimo_encolado_) {
            // Starts close to the last queued tick, so a time far behind it does not step through
            // all those between.
            k = std::max(k, *ultimo_encolado_ * fps / 1000);
            while (a_ms(k) <= *ultimo_encolado_) ++k;
        }
        r = a_ms(k);
    } else if (ultimo_encolado_ && r <= *ultimo_encolado_) {
        r = *ultimo_encolado_ + 1;
    }
    ultimo_encolado_ = r;
    return r;
}

std::optional<EntradaCola> Empaquetado::siguiente(std::int64_t ahora_ms) {
    if (cola_.empty()) return std::nullopt;
    const std::int64_t v = video_max_.value_or(0);
    const std::int64_t a = audio_max_.value_or(0);
    const bool sin_audio = !audio_max_ || ahora_ms - llegada_audio_ >= audio_callado;
    // Up to this time both kinds have arrived, so nothing earlier is expected. A frame at 1000
    // with sound at 980 waits until sound reaches 1000, falls silent for 2 s, or the newest time
    // passes 2500.
    const std::int64_t linea = sin_audio ? v : std::min(a, v);
    const auto& cabeza = cola_.front();
    if (cabeza.tiempo > linea && cabeza.tiempo >= std::max(v, a) - retraso_mezcla && cola_.size() <= tope_mezcla)
        return std::nullopt;
    auto e = std::move(cola_.front());
    cola_.pop_front();
    return e;
}

// Needs config_ set; preparar checks it before calling.
std::vector<std::uint8_t> Empaquetado::metadatos() const {
    std::vector<std::uint8_t> d = comando_amf({ValorAmf::de_texto("@setDataFrame"), ValorAmf::de_texto("onMetaData")});
    const auto& c = *config_;
    const double codec = mejorado() ? static_cast<double>(cuatro_cc(c.etiqueta)) : 7.0;
    const std::vector<PropiedadAmf> campos{
        {"width", ValorAmf::de_numero(c.ancho)},
        {"height", ValorAmf::de_numero(c.alto)},
        {"framerate", ValorAmf::de_numero(c.fps)},
        {"videocodecid", ValorAmf::de_numero(codec)},
        {"videodatarate", ValorAmf::de_numero(bitrate_ / 1000.0)},
        {"audiocodecid", ValorAmf::de_numero(10)},
        {"audiodatarate", ValorAmf::de_numero(160)},
        {"audiosamplerate", ValorAmf::de_numero(48000)},
        {"audiosamplesize", ValorAmf::de_numero(16)},
        {"audiochannels", ValorAmf::de_numero(2)},
        {"stereo", ValorAmf::de_booleano(true)},
        {"encoder", ValorAmf::de_texto("Vornelle Kestrun")}};
    // An ECMA array: the object form behind its marker and count.
    d.insert(d.end(), {0x08, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(campos.size())});
    // The encoded object's first byte is its own marker, skipped because the array's marker and
    // count already stand in its place.
    std::vector<std::uint8_t> objeto;
    codificar_amf(ValorAmf::de_objeto(campos), objeto);
    d.insert(d.end(), objeto.begin() + 1, objeto.end());
    return d;
}

// The tags come back in the order they must be sent: metadata, then the header, then the packet
// itself.
std::vector<Etiqueta> Empaquetado::preparar(const EntradaCola& e) {
    std::vector<Etiqueta> r;
    const std::uint32_t t = tiempo_rtmp(e.tiempo);
    if (config_ && !metadatos_enviados_) {
        r.push_back(Etiqueta{4, 18, 0, metadatos(), false});
        metadatos_enviados_ = true;
    }
    if (e.video) {
        const auto& v = std::get<Video>(e.paquete);
        const bool mej = mejorado();
        // Goes just before a key frame, where a decoder can start, and only once until it is owed
        // again.
        if (e.clave && cabecera_debida_ && config_) {
            std::vector<std::uint8_t> d;
            if (mej) {
                d.push_back(0x90);
                d.insert(d.end(), config_->etiqueta.begin(), config_->etiqueta.end());
            } else {
                d.insert(d.end(), {0x17, 0x00, 0x00, 0x00, 0x00});
            }
            d.insert(d.end(), config_->privado.begin(), config_->privado.end());
            r.push_back(Etiqueta{6, 9, t, std::move(d), false});
            cabecera_debida_ = false;
        }
        std::vector<std::uint8_t> d;
        const std::size_t datos = v.datos ? v.datos->size() : 0;
        // Both forms put five bytes before the picture: one and the four-character tag, or five
        // fixed ones.
        d.reserve(datos + 5);
        if (mej) {
            const bool av1 = config_->etiqueta == "av01";
            d.push_back(av1 ? (e.clave ? 0x91 : 0xA1) : (e.clave ? 0x93 : 0xA3));
            d.insert(d.end(), config_->etiqueta.begin(), config_->etiqueta.end());
        } else {
            d.insert(d.end(), {static_cast<std::uint8_t>(e.clave ? 0x17 : 0x27), 0x01, 0x00, 0x00, 0x00});
        }
        if (v.datos) d.insert(d.end(), v.datos->begin(), v.datos->end());
        r.push_back(Etiqueta{6, 9, t, std::move(d), true});
        // Every tick of the grid without a frame is a frame the viewers lost, wherever it went:
        // never captured, dropped by the encoder, by this queue or while the connection was down.
        if (const std::int64_t fps = config_ ? config_->fps : 0; fps > 0 && ultimo_enviado_) {
            // Rounded because ticks are 16 or 17 ms apart at 60 fps. From 33 to 83 ms makes 3
            // steps, so 2 frames are missing.
            const std::int64_t pasos = ((e.tiempo - *ultimo_enviado_) * fps * 2 / 1000 + 1) / 2;
            if (pasos > 1) huecos_ += static_cast<std::uint64_t>(pasos - 1);
        }
        ultimo_enviado_ = e.tiempo;
        ultimo_video_ = std::max(ultimo_video_, e.tiempo);
        return r;
    }
    const auto& a = std::get<Sonido>(e.paquete);
    // The sound's header precedes the first sound of each connection, independently of the
    // video's.
    if (audio_debido_) {
        r.push_back(Etiqueta{4, 8, t, {0xAF, 0x00, 0x11, 0x90}, false});
        audio_debido_ = false;
    }
    std::vector<std::uint8_t> d{0xAF, 0x01};
    if (a.datos) d.insert(d.end(), a.datos->begin(), a.datos->end());
    r.push_back(Etiqueta{4, 8, t, std::move(d), false});
    return r;
}

Medida Salud::muestra(std::uint64_t bytes, double segundos, std::size_t pendientes, std::optional<std::uint32_t> fps,
                      std::uint64_t enviadas, std::uint64_t perdidas) {
    Medida m;
    const double kbps = segundos > 0 ? static_cast<double>(bytes) * 8.0 / segundos / 1000.0 : 0.0;
    // Clamped first, as converting a double outside the 32-bit range is undefined.
    m.kbps = static_cast<std::uint32_t>(std::clamp(kbps, 0.0, 4294967295.0));
    // Turns the backlog into seconds: at 60 fps, 107 pending entries make 1.0. An unknown rate is
    // taken as 60.
    const double por_segundo = fps ? *fps + 47.0 : 107.0;
    m.cola = static_cast<double>(pendientes) / por_segundo;
    if (m.cola > cola_previa_ + 0.05) ++crecimiento_;
    else if (m.cola < cola_previa_ - 0.05) crecimiento_ = 0;
    cola_previa_ = m.cola;
    ventana_.emplace_back(enviadas, perdidas);
    segundos_.push_back(segundos);
    colas_.push_back(m.cola);
    // Leaves at most 11 samples, which span ten intervals.
    if (ventana_.size() >= 12) {
        ventana_.pop_front();
        segundos_.pop_front();
        colas_.pop_front();
    }
    const auto& viejo = ventana_.front();
    // enviadas and perdidas are running totals; one that has fallen below the window's oldest
    // counts as 0 instead of wrapping.
    const std::uint64_t env = enviadas > viejo.first ? enviadas - viejo.first : 0;
    const std::uint64_t per = perdidas > viejo.second ? perdidas - viejo.second : 0;
    // The frames the window's time was due (its first sample opens it): a stream that stalls
    // loses frames before any gap can be counted, and is never going well meanwhile.
    double tramo = 0;
    for (std::size_t i = 1; i < segundos_.size(); ++i) tramo += segundos_[i];
    const double f = fps.value_or(0);
    const double debidas = enviadas > 0 ? tramo * f : 0.0;
    // With ten one-second intervals at 60 fps, 600 frames are due: under 540 sent is slow, under
    // 300 stalled. Less than two seconds' worth of due frames is too little to judge.
    const bool lento = f > 0 && debidas >= 2.0 * f && static_cast<double>(env) < 0.9 * debidas;
    const bool parado = lento && static_cast<double>(env) < 0.5 * debidas;
    int nuevo = 0;
    // Losing 1% is enough for level 2: 6 lost with 594 sent reaches it, 5 with 595 gives level 1.
    if (m.cola >= 2.5 || parado || (per > 0 && per * 100 >= env + per)) nuevo = 2;
    else if (per > 0 || lento || m.cola >= 1.0 || (m.cola >= 0.4 && crecimiento_ >= 4)) nuevo = 1;
    // Frames missing while nothing waited to be sent over the whole window never reached the
    // queue: more Mbps of upload would not bring them back. The queue also drops frames once it
    // holds seconds, so any backlog in the window puts the loss on the upload.
    const double cola_maxima = *std::max_element(colas_.begin(), colas_.end());
    // A good sample leaves the cause alone, so it still explains a level that has not come down
    // yet.
    if (nuevo > 0) causa_ = cola_maxima >= 0.4 ? Causa::Subida : Causa::Equipo;
    // The level rises at once but falls only after five lower samples in a row, to the fifth one's
    // value: from 2, the samples 0, 0, 0, 0, 1 end at 1.
    if (nuevo >= nivel_) {
        nivel_ = nuevo;
        bajadas_ = 0;
    } else if (++bajadas_ >= 5) {
        nivel_ = nuevo;
        bajadas_ = 0;
    }
    m.nivel = nivel_;
    m.causa = causa_;
    return m;
}

const char* texto_salud(int nivel) { return nivel == 0 ? "bien" : nivel == 1 ? "justa" : "mal"; }

// Level 0 gives no warning whatever the cause, and anything other than 0 or 1 gets the stronger
// text.
std::optional<nucleo::Fallo> texto_aviso_subida(int nivel, Causa causa) {
    if (nivel == 0) return std::nullopt;
    if (causa == Causa::Equipo) {
        if (nivel == 1) return nucleo::fallo_traducible("Este PC va justo para hacer las imágenes del directo: baja sus imágenes por segundo o su resolución.", {});
        return nucleo::fallo_traducible("Este PC no llega a hacer las imágenes del directo: baja sus imágenes por segundo o su resolución.", {});
    }
    if (nivel == 1) return nucleo::fallo_traducible("La subida va justa: baja los Mbps antes de que se corte.", {});
    return nucleo::fallo_traducible("Tu subida no da para estos Mbps: baja los Mbps del directo.", {});
}

}  // namespace replay::directo
