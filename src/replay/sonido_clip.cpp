/*
 * Decodes a clip's AAC tracks and offers each one as a WAV file whose bytes are made on demand.
 * `wav_de_pista` takes the track lists from the cache or opens the clip, works out the length from
 * the packet times alone, and hands back a `FuenteWav`. That source answers reads from the header
 * or from a one-second block that `leer_sonido` decodes with a fresh decoder. Times are in 100 ns
 * units and become 48 kHz frames counted from a base shared by all tracks. The lists must stay
 * sorted by time, because both the length and the packet search depend on it.
 */
#include "replay/sonido_clip.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/archivos.hpp"
#include "puente/esquema.hpp"
#include "replay/leer_clip.hpp"

// Unity builds put several sources of the area in one unit: the helpers get a namespace of their own.
namespace replay::editor::sonido_wav {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSegundo = 10'000'000;
constexpr std::int64_t kHz = 48'000;
// One AAC packet in 100 ns units: 1024 frames / 48,000 Hz = 21.3333 ms.
constexpr std::int64_t kPaquete = 213'333;
// Decoding starts two packets before the window, because an AAC frame overlaps the one before it
// and the first output of a fresh decoder is incomplete.
constexpr std::int64_t kPrevio = 2 * kPaquete;
constexpr std::int64_t kCuadrosAac = 1024;
// A decoded piece that lands further than this past the previous one leaves a gap; a nearer one
// is joined to it (encoders' times wobble by a few samples).
constexpr std::int64_t kHueco = 480;
// AAC-LC, 48 kHz, two channels: what the recorder writes for every track.
constexpr std::uint8_t kConfigAac[] = {0x11, 0x90};
// Frames decoded at a time while a track is being sent: one second.
constexpr std::uint64_t kBloque = 48'000;

std::int64_t saturar(__int128 v) {
    if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Rounds down: with base 0, frame 1 is at 208 (208.33) and frame 48,000 at 10,000,000.
// `cuadro_de_tiempo` rounds to the nearest, so 208 turns back into frame 1.
std::int64_t tiempo_de_cuadro(std::uint64_t cuadro, std::int64_t base) {
    return saturar(static_cast<__int128>(cuadro) * kSegundo / kHz + base);
}

// The frame of a time, to the nearest, halves upward.
std::int64_t cuadro_de_tiempo(std::int64_t t, std::int64_t base) {
    // Adding half the divisor before dividing gives the rounding. For 208 units past the base: 2 *
    // 208 * 48,000 + 10,000,000 = 29,968,000, and over 20,000,000 that is frame 1.
    const __int128 n = 2 * ((static_cast<__int128>(t) - base) * kHz) + kSegundo;
    const __int128 d = 2 * static_cast<__int128>(kSegundo);
    __int128 q = n / d;
    // C++ division truncates toward zero, so negative values need one less to round down: 208
    // units before the base gives -9,968,000 / 20,000,000 = 0, corrected to -1.
    if (n % d != 0 && n < 0) --q;
    return saturar(q);
}

std::string texto_av(int err) {
    char b[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, b, sizeof b);
    return b;
}

nucleo::Fallo fallo_sonido(int err) {
    return nucleo::fallo(idioma::traducir("No se pudo leer el sonido ({error})", {{"error", texto_av(err)}}));
}

using Decodificador = DecodificadorAac;
nucleo::Resultado<void> crear(Decodificador& d) { return abrir_decodificador_aac(d); }

// Clamped first, since decoded floats can pass full scale and would not fit 16 bits. The range is
// symmetric: -1.0 becomes -32767.
std::int16_t a_16(float v) {
    const float x = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lrint(x));
}

// One decoded frame as interleaved stereo values; mono is heard on both sides.
std::vector<std::int16_t> intercalar(const AVFrame& f) {
    const int canales = f.ch_layout.nb_channels;
    const auto n = static_cast<std::size_t>(std::max(f.nb_samples, 0));
    std::vector<std::int16_t> r(2 * n, 0);
    if (canales < 1) return r;
    // With more than two channels only the first two are heard; the rest are not mixed in.
    const int der = canales > 1 ? 1 : 0;
    const auto formato = static_cast<AVSampleFormat>(f.format);
    for (std::size_t i = 0; i < n; ++i) {
        for (int lado = 0; lado < 2; ++lado) {
            const int ch = lado == 0 ? 0 : der;
            std::int16_t v = 0;
            // Planar formats (the ones ending in P) keep one array per channel, the others a
            // single array with the channels alternating. A format not listed here comes out as
            // silence.
            switch (formato) {
                case AV_SAMPLE_FMT_FLTP: v = a_16(reinterpret_cast<const float*>(f.extended_data[ch])[i]); break;
                case AV_SAMPLE_FMT_FLT: v = a_16(reinterpret_cast<const float*>(f.extended_data[0])[i * canales + ch]); break;
                case AV_SAMPLE_FMT_S16P: v = reinterpret_cast<const std::int16_t*>(f.extended_data[ch])[i]; break;
                case AV_SAMPLE_FMT_S16: v = reinterpret_cast<const std::int16_t*>(f.extended_data[0])[i * canales + ch]; break;
                default: break;
            }
            r[2 * i + static_cast<std::size_t>(lado)] = v;
        }
    }
    return r;
}

// Bytes of a track's WAV file, made as the reader asks for them: the header, then PCM decoded a
// second at a time and kept until the reader moves past it.
class FuenteWav final : public puente::FuenteTramo {
public:
    FuenteWav(std::shared_ptr<const PistasSonido> p, std::size_t indice, std::uint64_t cuadros)
        : p_(std::move(p)), indice_(indice), cuadros_(cuadros), cabecera_(cabecera_wav(cuadros)) {}

    // May give fewer bytes than asked: a read stops at the end of the header or of the decoded
    // block, and the next one continues from there. Nothing is returned at the end of the file,
    // for a zero-length read, or when decoding fails.
    std::optional<std::size_t> leer(std::uint64_t pos, char* destino, std::size_t n) override {
        const std::uint64_t total = kCabeceraWav + 4 * cuadros_;
        if (pos >= total || n == 0) return std::nullopt;
        if (pos < kCabeceraWav) {
            const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(n, kCabeceraWav - pos));
            std::memcpy(destino, cabecera_.data() + pos, k);
            return k;
        }
        const std::uint64_t byte = pos - kCabeceraWav;
        const std::uint64_t cuadro = byte / 4;
        // While `bloque_` is empty this holds for every frame, so the first read past the header
        // loads a block. A jump backward or beyond the block replaces it.
        if (cuadro < desde_ || cuadro >= desde_ + bloque_.size() / 2) {
            // The block starts at the frame asked for, not at a multiple of a second. `cuadro` is
            // below `cuadros_` here, so at least one frame is requested.
            auto b = leer_sonido(*p_, indice_, cuadro, std::min(kBloque, cuadros_ - cuadro));
            if (!b) {
                nucleo::diag("replay", "sonido de la pista {}: {}", indice_ + 1, b.mensaje());
                return std::nullopt;
            }
            bloque_ = std::move(*b);
            desde_ = cuadro;
        }
        // Offset in bytes inside the block. Data byte 10 belongs to frame 2; with `desde_` = 2 it
        // is byte 2 of the block, the low half of the right-hand value.
        const std::uint64_t en = byte - 4 * desde_;
        const std::uint64_t hay = 2 * static_cast<std::uint64_t>(bloque_.size()) - en;
        const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(n, hay));
        for (std::size_t i = 0; i < k; ++i) {
            const std::uint64_t b = en + i;
            const auto v = static_cast<std::uint16_t>(bloque_[static_cast<std::size_t>(b / 2)]);
            destino[i] = static_cast<char>(b % 2 == 0 ? v & 0xFF : v >> 8);
        }
        return k;
    }

private:
    // Shared, so the lists outlive their replacement in the cache while a reader is still at work.
    std::shared_ptr<const PistasSonido> p_;
    std::size_t indice_;
    std::uint64_t cuadros_;
    std::array<std::uint8_t, kCabeceraWav> cabecera_;
    // The frame at which `bloque_` starts.
    std::uint64_t desde_ = 0;
    std::vector<std::int16_t> bloque_;
};

}  // namespace

}  // namespace replay::editor::sonido_wav

namespace replay::editor {

// The three calls accept null, so a decoder whose opening failed halfway is released the same way.
DecodificadorAac::~DecodificadorAac() {
    av_frame_free(&cuadro);
    av_packet_free(&paquete);
    avcodec_free_context(&ctx);
}

nucleo::Resultado<void> abrir_decodificador_aac(DecodificadorAac& d) {
    using namespace sonido_wav;
    const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!c) return fallo_sonido(AVERROR_DECODER_NOT_FOUND);
    d.ctx = avcodec_alloc_context3(c);
    d.paquete = av_packet_alloc();
    d.cuadro = av_frame_alloc();
    if (!d.ctx || !d.paquete || !d.cuadro) return fallo_sonido(AVERROR(ENOMEM));
    // Comes from FFmpeg's allocator because the context frees it, and carries the zeroed padding
    // that FFmpeg's parsers may read past the end.
    d.ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(sizeof kConfigAac + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d.ctx->extradata) return fallo_sonido(AVERROR(ENOMEM));
    std::memcpy(d.ctx->extradata, kConfigAac, sizeof kConfigAac);
    d.ctx->extradata_size = sizeof kConfigAac;
    d.ctx->sample_rate = static_cast<int>(kHz);
    av_channel_layout_default(&d.ctx->ch_layout, 2);
    d.ctx->pkt_timebase = AVRational{1, static_cast<int>(kSegundo)};
    if (int r = avcodec_open2(d.ctx, c, nullptr); r < 0) return fallo_sonido(r);
    return nucleo::hecho();
}

nucleo::Resultado<void> sacar_pcm(DecodificadorAac& d, std::int64_t tiempo,
                                  std::vector<std::pair<std::int64_t, std::vector<std::int16_t>>>& pcm) {
    using namespace sonido_wav;
    for (;;) {
        const int recibido = avcodec_receive_frame(d.ctx, d.cuadro);
        // Each of these ends the draining without an error: the decoder wants another packet, has
        // finished, or met damaged data. Pieces already added to `pcm` stay.
        if (recibido == AVERROR(EAGAIN) || recibido == AVERROR_EOF || recibido == AVERROR_INVALIDDATA) return nucleo::hecho();
        if (recibido < 0) return fallo_sonido(recibido);
        // A frame without a time of its own takes that of the packet just sent.
        const std::int64_t t = d.cuadro->pts != AV_NOPTS_VALUE ? d.cuadro->pts : tiempo;
        pcm.emplace_back(t, intercalar(*d.cuadro));
        av_frame_unref(d.cuadro);
    }
}

// Audio tracks are numbered from 1 and land at index `pista` - 1; samples of track 0 or beyond `n`
// are left out. The sort is stable, so samples with equal times keep the clip's order.
std::vector<std::vector<almacen::Muestra>> pistas_de_sonido(const ClipAbierto& c, std::size_t n) {
    std::vector<std::vector<almacen::Muestra>> r(n);
    for (const auto& m : c.muestras)
        if (m.pista >= 1 && m.pista <= n) r[m.pista - 1].push_back(m);
    for (auto& p : r)
        std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.tiempo < b.tiempo; });
    return r;
}

PistasSonido sonido_de(const ClipAbierto& c) {
    PistasSonido p;
    p.pistas = pistas_de_sonido(c, c.nombres_audio.size());
    // One base for every track, taken from all samples, so a track that starts late keeps its
    // delay.
    p.base = tiempo_base(c.muestras);
    return p;
}

std::uint64_t cuadros_pista(const PistasSonido& p, std::size_t indice) {
    using namespace sonido_wav;
    if (indice >= p.pistas.size() || p.pistas[indice].empty()) return 0;
    const auto& ultima = p.pistas[indice].back();
    // The length runs to the end of the last packet, gaps included. If that packet starts
    // 9,786,667 after the base and lasts 213,333, the end is 10,000,000 and the track has 48,000
    // frames.
    const __int128 e = static_cast<__int128>(ultima.tiempo) + ultima.duracion - p.base;
    if (e <= 0) return 0;
    return static_cast<std::uint64_t>(e * kHz / kSegundo);
}

nucleo::Resultado<std::vector<std::int16_t>> leer_sonido(const PistasSonido& p, std::size_t indice, std::uint64_t a,
                                                         std::uint64_t c) {
    using namespace sonido_wav;
    // The result has `c` stereo frames whatever is found: a missing track, a gap or a skipped
    // packet stays as these zeros.
    std::vector<std::int16_t> r(2 * c, 0);
    if (indice >= p.pistas.size() || c == 0) return r;
    const auto& pista = p.pistas[indice];
    const std::int64_t desde = tiempo_de_cuadro(a, p.base);
    const std::int64_t hasta = saturar(static_cast<__int128>(tiempo_de_cuadro(a + c, p.base)) + kPaquete);
    const std::int64_t previo = saturar(static_cast<__int128>(desde) - kPrevio);
    auto it = std::lower_bound(pista.begin(), pista.end(), previo,
                               [](const almacen::Muestra& m, std::int64_t t) { return m.tiempo < t; });
    if (it == pista.end() || it->tiempo >= hasta) return r;

    // Where the track's packets before the window would have put the write position, each
    // packet giving one AAC frame. Matroska keeps times in milliseconds, a packet's own frame is
    // off by up to half a millisecond: starting every window at its first packet's own frame
    // would make two windows disagree, and a track sent window after window would click at each
    // seam.
    std::optional<std::int64_t> cursor;
    // Only times are read here, nothing is decoded. It applies the same joining rule as `colocar`,
    // so both must change together.
    for (auto k = pista.begin(); k != it; ++k) {
        const std::int64_t P = cuadro_de_tiempo(k->tiempo, p.base);
        if (!cursor || P > *cursor + kHueco) cursor = P;
        *cursor = saturar(static_cast<__int128>(*cursor) + kCuadrosAac);
    }

    Decodificador d;
    if (auto hecho = crear(d); !hecho) return hecho.error();
    auto colocar = [&](std::int64_t tiempo, const std::vector<std::int16_t>& valores) {
        const std::int64_t P = cuadro_de_tiempo(tiempo, p.base);
        // With the cursor at 1024, a piece timed at frame 1040 is joined at 1024, while one at
        // 1600 passes 1504 and starts at 1600. A skipped packet leaves the cursor 1024 frames
        // behind, over the limit, so the next one lands at its own time.
        if (!cursor || P > *cursor + kHueco) cursor = P;
        const auto n = static_cast<std::int64_t>(valores.size() / 2);
        for (std::int64_t f = 0; f < n; ++f) {
            // Frames outside the window still move the cursor. With `a` = 48,000 and the cursor at
            // 47,104, the first 896 frames of a piece are dropped and the next one becomes the
            // first of the result.
            const __int128 o = static_cast<__int128>(*cursor) + f - static_cast<__int128>(a);
            if (o < 0 || o >= static_cast<__int128>(c)) continue;
            const auto i = static_cast<std::size_t>(o);
            r[2 * i] = valores[static_cast<std::size_t>(2 * f)];
            r[2 * i + 1] = valores[static_cast<std::size_t>(2 * f + 1)];
        }
        *cursor = saturar(static_cast<__int128>(*cursor) + n);
    };
    std::vector<std::pair<std::int64_t, std::vector<std::int16_t>>> trozos;
    for (; it != pista.end() && it->tiempo < hasta; ++it) {
        auto bytes = almacen::leer_trozo(*it);
        if (!bytes) return bytes.error();
        // An empty packet would tell the decoder the stream has ended.
        if (bytes->empty()) continue;
        if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - AV_INPUT_BUFFER_PADDING_SIZE))
            return fallo_sonido(AVERROR_INVALIDDATA);
        // The packet is reused: its old payload is released before `av_new_packet` allocates a new
        // one with the padding the decoder needs.
        av_packet_unref(d.paquete);
        if (int e = av_new_packet(d.paquete, static_cast<int>(bytes->size())); e < 0) return fallo_sonido(e);
        std::memcpy(d.paquete->data, bytes->data(), bytes->size());
        d.paquete->pts = it->tiempo;
        d.paquete->dts = it->tiempo;
        d.paquete->duration = kPaquete;
        const int enviado = avcodec_send_packet(d.ctx, d.paquete);
        // One damaged packet is a moment of silence, not a track that cannot be heard.
        if (enviado == AVERROR_INVALIDDATA) continue;
        if (enviado < 0) return fallo_sonido(enviado);
        trozos.clear();
        // Drained after every packet, so the decoder has room for the next one.
        if (auto hecho = sacar_pcm(d, it->tiempo, trozos); !hecho) return hecho.error();
        for (const auto& [t, valores] : trozos) colocar(t, valores);
    }
    return r;
}

std::array<std::uint8_t, kCabeceraWav> cabecera_wav(std::uint64_t cuadros) {
    // The cap keeps `datos` + 36 within the header's 32-bit field: 0xFFFFFFDB + 36 = 0xFFFFFFFF.
    const std::uint64_t datos = std::min<std::uint64_t>(4 * cuadros, 0xFFFFFFDBull);
    std::array<std::uint8_t, kCabeceraWav> c{};
    std::size_t i = 0;
    auto texto = [&](const char* t) {
        for (int k = 0; k < 4; ++k) c[i++] = static_cast<std::uint8_t>(t[k]);
    };
    // Low byte first, as WAV stores its numbers.
    auto n = [&](std::uint64_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) c[i++] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    texto("RIFF");
    n(datos + 36, 4);
    texto("WAVE");
    texto("fmt ");
    n(16, 4);
    n(1, 2);
    n(2, 2);
    n(48'000, 4);
    // Bytes per second: 48,000 frames of 4 bytes.
    n(192'000, 4);
    n(4, 2);
    n(16, 2);
    texto("data");
    n(datos, 4);
    return c;
}

std::optional<std::string> clave_de_clip(const std::filesystem::path& ruta) {
    // What tells one saving of a clip from another under the same path.
    auto v = plataforma::archivos::version(ruta);
    // Without a key the clip is opened again for each request and not cached.
    if (!v) return std::nullopt;
    return ruta.string() + '\n' + std::to_string(v->tamano) + '\n' + std::to_string(v->escrito_ns) + '\n' +
           std::to_string(v->nodo);
}

std::shared_ptr<const PistasSonido> UltimoClip::buscar(const std::string& clave) {
    std::lock_guard g(m_);
    // The pointer is copied under the lock, so a later `guardar` cannot free the lists from under
    // the caller. One clip is kept at a time.
    return clave == clave_ ? pistas_ : nullptr;
}

void UltimoClip::guardar(std::string clave, std::shared_ptr<const PistasSonido> pistas) {
    std::lock_guard g(m_);
    clave_ = std::move(clave);
    pistas_ = std::move(pistas);
}

// `pista` counts from 1. Zero or a number past the last track gives 404, a clip that cannot be
// opened 500.
WavDePista wav_de_pista(UltimoClip& cache, const std::filesystem::path& ruta, std::uint64_t pista) {
    using namespace sonido_wav;
    WavDePista w;
    if (pista == 0) {
        w.estado = 404;
        return w;
    }
    const auto clave = clave_de_clip(ruta);
    std::shared_ptr<const PistasSonido> p = clave ? cache.buscar(*clave) : nullptr;
    if (!p) {
        // Opened outside the cache's lock: the video and every track ask at once.
        auto c = abrir_clip(ruta);
        if (!c) {
            nucleo::diag("replay", "el sonido de {} no se puede leer: {}", ruta.filename().string(), c.mensaje());
            w.estado = 500;
            return w;
        }
        p = std::make_shared<const PistasSonido>(sonido_de(*c));
        // Requests that miss together each open the clip and store their own lists; the last
        // stored stays cached, the others live as long as their sources.
        if (clave) cache.guardar(*clave, p);
    }
    if (pista > p->pistas.size()) {
        w.estado = 404;
        return w;
    }
    const auto indice = static_cast<std::size_t>(pista - 1);
    const std::uint64_t cuadros = cuadros_pista(*p, indice);
    // Known before anything is decoded, and the same total at which `FuenteWav` stops. A track
    // without samples gives just the header.
    w.largo = kCabeceraWav + 4 * cuadros;
    w.fuente = std::make_shared<FuenteWav>(std::move(p), indice, cuadros);
    return w;
}

}  // namespace replay::editor
