/*
 * Picks a video encoder, feeds it raw pictures and passes each finished packet to the replay
 * store, the live outputs or both; a separate AAC path does the same for sound. Opening walks a
 * list of candidates and wraps the first that works in a Motor, so the rest of the code drives
 * VAAPI and software encoders alike. After that, each picture goes in through procesar_muestra,
 * which then drains the ready packets through escribir_salida_codificador. EstadoCodificador
 * carries the credits, counters and last stream description between calls, and cerrar_codificador
 * must run before it can be dropped with its encoder properly flushed.
 */
#include "replay/codificador.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "nucleo/diag.hpp"
#include "plataforma/codificadores.hpp"
#include "replay/config_video.hpp"
#include "replay/eleccion_codificador.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace replay::codificador {

namespace {

// One second in 100 ns units. It is also the denominator of the video time base, so picture times
// enter and leave the encoder without conversion.
constexpr std::int64_t kSegundo = 10'000'000;

std::string texto_av(int err) {
    char b[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, b, sizeof b);
    return b;
}

// The libav free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, which is enough because unique_ptr forgets its pointer anyway.
struct BorrarContexto {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct BorrarCuadro {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Contexto = std::unique_ptr<AVCodecContext, BorrarContexto>;
using Cuadro = std::unique_ptr<AVFrame, BorrarCuadro>;

void anotar(const std::string& linea) {
    registrar(linea);
    // The text goes in as an argument, not as the format string, so braces inside an encoder's
    // error message are not parsed.
    nucleo::diag("replayvyr", "{}", linea);
}

// The codec parameters as the clip writers need them: codec id, size, then the extradata.
std::vector<std::uint8_t> serializar(const AVCodecContext& c) {
    std::vector<std::uint8_t> r;
    auto u32 = [&](std::uint32_t v) {
        // Low byte first, whatever the machine's byte order: a width of 1920 (0x780) is written as
        // 80 07 00 00. The four numbers make a 16-byte prefix, and publicar_directo skips exactly
        // that many bytes to reach the extradata, so the two must change together.
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(static_cast<std::uint32_t>(c.codec_id));
    u32(static_cast<std::uint32_t>(c.width));
    u32(static_cast<std::uint32_t>(c.height));
    u32(static_cast<std::uint32_t>(std::max(c.extradata_size, 0)));
    if (c.extradata && c.extradata_size > 0) r.insert(r.end(), c.extradata, c.extradata + c.extradata_size);
    return r;
}

// Copies the picture into `f` (NV12, or planar 4:2:0 for an encoder without NV12). The buffer is
// reused unless the encoder still holds the previous picture.
int copiar_cuadro(AVFrame* f, const CuadroNv12& c) {
    // On the first call the frame has no buffer yet; the allocation reads the format, width and
    // height that the engine's constructor set. Later calls reuse that buffer, or get a fresh one
    // while the encoder still has a reference, so a queued picture is not overwritten.
    if (!f->buf[0]) {
        if (int r = av_frame_get_buffer(f, 0); r < 0) return r;
    } else if (int r = av_frame_make_writable(f); r < 0) {
        return r;
    }
    const int w = f->width, h = f->height;
    // Row by row, because source and destination may pad their rows differently. Only the w
    // visible bytes of each row are copied.
    for (int y = 0; y < h; ++y) std::memcpy(f->data[0] + y * f->linesize[0], c.y + y * c.paso_y, w);
    if (f->format == AV_PIX_FMT_NV12) {
        // Chroma has half the rows, but each row still has w bytes: w/2 pairs of U and V. This
        // relies on the even sizes that crear_codificador demands.
        for (int y = 0; y < h / 2; ++y) std::memcpy(f->data[1] + y * f->linesize[1], c.uv + y * c.paso_uv, w);
    } else {
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                // Splits the interleaved pairs: even bytes are U and go to plane 1, odd bytes are
                // V and go to plane 2. For x = 3 the source bytes are 6 and 7 of the row.
                f->data[1][y * f->linesize[1] + x] = c.uv[y * c.paso_uv + 2 * x];
                f->data[2][y * f->linesize[2] + x] = c.uv[y * c.paso_uv + 2 * x + 1];
            }
    }
    return 0;
}

// Some encoders (x265) free their frame queues only once they have been flushed.
void vaciar_codificador(AVCodecContext* c) {
    // A null frame starts the flush. If the encoder refuses it there is nothing to drain;
    // otherwise packets are taken and discarded until a call returns something other than 0.
    if (avcodec_send_frame(c, nullptr) < 0) return;
    AVPacket* p = av_packet_alloc();
    while (p && avcodec_receive_packet(c, p) == 0) av_packet_unref(p);
    av_packet_free(&p);
}

// Runs an encoder that reads pictures from ordinary memory. One frame is filled again for each
// picture, and the context is owned here and freed with the engine.
class MotorAv final : public Motor {
public:
    explicit MotorAv(Contexto ctx) : ctx_(std::move(ctx)), cuadro_(av_frame_alloc()) {
        // Read through ctx_, since the constructor's own argument has already been moved from.
        cuadro_->format = ctx_->pix_fmt;
        cuadro_->width = ctx_->width;
        cuadro_->height = ctx_->height;
    }
    int enviar(const CuadroNv12& c) override {
        if (int r = copiar_cuadro(cuadro_.get(), c); r < 0) return r;
        // The time base is 1/10,000,000 s, so the 100 ns time serves as the pts unchanged and
        // comes back the same way on the packet.
        cuadro_->pts = c.tiempo;
        // Set on every picture, because the frame is reused: without the reset to NONE, one forced
        // key frame would make all later ones key frames too.
        cuadro_->pict_type = c.forzar_clave ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        return avcodec_send_frame(ctx_.get(), cuadro_.get());
    }
    int recibir(AVPacket* p) override { return avcodec_receive_packet(ctx_.get(), p); }
    std::vector<std::uint8_t> descripcion() override { return serializar(*ctx_); }
    int fin_de_flujo() override { return avcodec_send_frame(ctx_.get(), nullptr); }
    // libx264 takes a changed rate at its next frame; the other encoders read it once. Its
    // buffer follows the rate as it was set at creation, or the old buffer caps every frame.
    void poner_bitrate(std::uint32_t b) override {
        ctx_->bit_rate = b;
        // The peak is one and a half times the mean and the buffer a sixteenth of the peak. For
        // 20,000,000 that is 30,000,000 and 625,000 * 3 = 1,875,000 bits. Dividing first keeps the
        // buffer product within 32 bits. A limit that was left at 0 when the encoder opened stays
        // unset.
        if (ctx_->rc_max_rate > 0) ctx_->rc_max_rate = static_cast<std::int64_t>(b / 2) * 3;
        if (ctx_->rc_buffer_size > 0) ctx_->rc_buffer_size = static_cast<int>((b / 32) * 3);
    }
    void terminar() override { vaciar_codificador(ctx_.get()); }

private:
    Contexto ctx_;
    Cuadro cuadro_;
};

struct BorrarBuffer {
    void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};
using Buffer = std::unique_ptr<AVBufferRef, BorrarBuffer>;

// A VAAPI encoder: each NV12 picture is uploaded into one of the device's surfaces first.
class MotorVa final : public Motor {
public:
    // Takes over the surface pool as well as the context, since enviar draws a surface from it for
    // each picture. The software frame is fixed to NV12, the pool's upload format. Bit rate
    // changes fall to the base class, which ignores them.
    MotorVa(Contexto ctx, Buffer marcos) : ctx_(std::move(ctx)), marcos_(std::move(marcos)), sw_(av_frame_alloc()), hw_(av_frame_alloc()) {
        sw_->format = AV_PIX_FMT_NV12;
        sw_->width = ctx_->width;
        sw_->height = ctx_->height;
    }
    int enviar(const CuadroNv12& c) override {
        if (int r = copiar_cuadro(sw_.get(), c); r < 0) return r;
        // Releases the surface of the previous picture before asking for another; the encoder
        // keeps its own reference for as long as it needs it. This also clears the frame's fields,
        // so time and picture type are set after the upload.
        av_frame_unref(hw_.get());
        if (int r = av_hwframe_get_buffer(marcos_.get(), hw_.get(), 0); r < 0) return r;
        if (int r = av_hwframe_transfer_data(hw_.get(), sw_.get(), 0); r < 0) return r;
        hw_->pts = c.tiempo;
        hw_->pict_type = c.forzar_clave ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        return avcodec_send_frame(ctx_.get(), hw_.get());
    }
    int recibir(AVPacket* p) override { return avcodec_receive_packet(ctx_.get(), p); }
    std::vector<std::uint8_t> descripcion() override { return serializar(*ctx_); }
    int fin_de_flujo() override { return avcodec_send_frame(ctx_.get(), nullptr); }
    void terminar() override { vaciar_codificador(ctx_.get()); }

private:
    Contexto ctx_;
    Buffer marcos_;
    Cuadro sw_, hw_;
};

// The tuning knobs over libavcodec's context and the encoder's private options.
class ApiAv final : public editor::ApiCodec {
public:
    ApiAv(AVCodecContext* c, Codec codec, bool vaapi) : c_(c), codec_(codec), vaapi_(vaapi) {}
    bool poner(editor::Propiedad p, std::uint64_t v, std::string& error) override {
        using editor::Propiedad;
        auto privada = [&](const char* nombre, const std::string& valor) {
            const int r = av_opt_set(c_->priv_data, nombre, valor.c_str(), 0);
            if (r < 0) error = texto_av(r);
            return r >= 0;
        };
        switch (p) {
            case Propiedad::ModoControl:
                // VAAPI is told its mode by name: 3 is constant quantizer, 1 variable rate,
                // anything else constant rate. The software encoders get no mode option here, so
                // the value is only checked and the rate or qp knobs do the work.
                if (vaapi_) return privada("rc_mode", v == 3 ? "CQP" : v == 1 ? "VBR" : "CBR");
                return v == 0 || v == 1 || v == 3;
            case Propiedad::Qp:
                if (vaapi_) {
                    // VAAPI takes its quantizer from the context's general quality field rather
                    // than from a private option.
                    c_->global_quality = static_cast<int>(v);
                    return true;
                }
                // Setting x265-params replaces the whole string, so the log level given in
                // crear_software has to be repeated or x265 would print its configuration again.
                if (codec_ == Codec::Hevc) return privada("x265-params", fmt::format("log-level=error:qp={}", v));
                {
                    const int r = av_opt_set_int(c_->priv_data, "qp", static_cast<std::int64_t>(v), 0);
                    if (r < 0) error = texto_av(r);
                    return r >= 0;
                }
            case Propiedad::BitrateMedio: c_->bit_rate = static_cast<std::int64_t>(v); return true;
            case Propiedad::BitrateMaximo: c_->rc_max_rate = static_cast<std::int64_t>(v); return true;
            case Propiedad::Buffer: c_->rc_buffer_size = static_cast<int>(v); return true;
            case Propiedad::CalidadVelocidad:
                // Overrides the preset that crear_software chose first: 80 and above gives
                // veryfast, 79 and below superfast.
                if (!vaapi_ && codec_ == Codec::H264) return privada("preset", v >= 80 ? "veryfast" : "superfast");
                return true;
            case Propiedad::Gop: c_->gop_size = static_cast<int>(v); return true;
            case Propiedad::BFrames: c_->max_b_frames = static_cast<int>(v); return true;
            case Propiedad::BajaLatencia:
                if (!vaapi_ && codec_ != Codec::Av1) return privada("tune", "zerolatency");
                return true;
            case Propiedad::QpPorTipo:
            case Propiedad::Cabac: return true;  // the quantizer covers every frame type; CABAC is x264's own default
        }
        return false;
    }

private:
    AVCodecContext* c_;
    Codec codec_;
    bool vaapi_;
};

const char* nombre_vaapi(Codec c) {
    switch (c) {
        case Codec::Hevc: return "hevc_vaapi";
        case Codec::Av1: return "av1_vaapi";
        case Codec::H264: break;
    }
    // H264 leaves the switch to end here, which also gives any value outside the enum a usable
    // name.
    return "h264_vaapi";
}

// Opens the named VAAPI encoder on one graphics device. The order is fixed by libavcodec: device,
// then an initialised surface pool, then a context that refers to the pool, then the settings,
// then the open. Each early return frees what was built so far through the owning pointers.
nucleo::Resultado<EstadoCodificador> crear_vaapi(const AjustesCodificador& a, std::uint64_t grafica) {
    const char* nombre = nombre_vaapi(a.codec);
    const AVCodec* codec = avcodec_find_encoder_by_name(nombre);
    if (!codec) return nucleo::fallo(fmt::format("no hay codificador {}", nombre));
    const auto nodo = plataforma::nodo_de_grafica(grafica);
    if (!nodo) return nucleo::fallo(fmt::format("ningún nodo de render lleva a la gráfica {:x}", grafica));
    AVBufferRef* d = nullptr;
    if (int r = av_hwdevice_ctx_create(&d, AV_HWDEVICE_TYPE_VAAPI, nodo->c_str(), nullptr, 0); r < 0)
        return nucleo::fallo(fmt::format("{} no abre: {}", *nodo, texto_av(r)));
    // Needed only until this function returns: the surface pool holds its own reference to the
    // device.
    Buffer dispositivo(d);
    Buffer marcos(av_hwframe_ctx_alloc(dispositivo.get()));
    if (!marcos) return nucleo::fallo("sin memoria para el codificador");
    auto* m = reinterpret_cast<AVHWFramesContext*>(marcos->data);
    // Surfaces live in device memory as VAAPI but are filled from NV12, which is what MotorVa
    // uploads.
    m->format = AV_PIX_FMT_VAAPI;
    m->sw_format = AV_PIX_FMT_NV12;
    m->width = static_cast<int>(a.ancho);
    m->height = static_cast<int>(a.alto);
    m->initial_pool_size = 8;
    if (int r = av_hwframe_ctx_init(marcos.get()); r < 0) return nucleo::fallo(fmt::format("{}: {}", nombre, texto_av(r)));
    Contexto ctx(avcodec_alloc_context3(codec));
    if (!ctx) return nucleo::fallo("sin memoria para el codificador");
    AVCodecContext* c = ctx.get();
    c->width = static_cast<int>(a.ancho);
    c->height = static_cast<int>(a.alto);
    c->pix_fmt = AV_PIX_FMT_VAAPI;
    // A second reference to the pool, owned and freed by the context. The first one goes on to
    // MotorVa.
    c->hw_frames_ctx = av_buffer_ref(marcos.get());
    c->time_base = AVRational{1, static_cast<int>(kSegundo)};
    c->framerate = AVRational{static_cast<int>(a.fps), 1};
    c->max_b_frames = 0;
    ApiAv api(c, a.codec, true);
    editor::aplicar_ajustes(api, a, a.calidad_directo);
    if (int r = avcodec_open2(c, codec, nullptr); r < 0) return nucleo::fallo(fmt::format("{}: {}", nombre, texto_av(r)));
    // The length of a picture in 100 ns units, rounded down: 166,666 at 60 fps. It stands in for
    // packets that carry no duration, and needs a frame rate above 0.
    return con_motor(nombre, std::make_unique<MotorVa>(std::move(ctx), std::move(marcos)), kSegundo / a.fps);
}

bool admite(const AVCodec* codec, AVPixelFormat f) {
    // An encoder that publishes no format list counts as not supporting the format, so
    // crear_software falls back to planar 4:2:0.
    if (!codec->pix_fmts) return false;
    for (auto p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == f) return true;
    return false;
}

void opcion(AVCodecContext* c, const char* nombre, const std::string& valor) {
    // The result is ignored on purpose of use: these are starting values, and an encoder that does
    // not know an option still opens with its own default.
    av_opt_set(c->priv_data, nombre, valor.c_str(), 0);
}


nucleo::Resultado<EstadoCodificador> crear_software(const AjustesCodificador& a, const char* nombre) {
    const AVCodec* codec = avcodec_find_encoder_by_name(nombre);
    if (!codec) return nucleo::fallo(fmt::format("no hay codificador {}", nombre));
    Contexto ctx(avcodec_alloc_context3(codec));
    if (!ctx) return nucleo::fallo("sin memoria para el codificador");
    AVCodecContext* c = ctx.get();
    c->width = static_cast<int>(a.ancho);
    c->height = static_cast<int>(a.alto);
    c->pix_fmt = admite(codec, AV_PIX_FMT_NV12) ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, static_cast<int>(kSegundo)};
    c->framerate = AVRational{static_cast<int>(a.fps), 1};
    // The clip writers and readers here take frames in decode order as presentation order.
    c->max_b_frames = 0;
    if (a.codec == Codec::H264) {
        opcion(c, "preset", "veryfast");
        opcion(c, "forced-idr", "1");
    } else if (a.codec == Codec::Hevc) {
        opcion(c, "preset", "ultrafast");
        opcion(c, "forced-idr", "1");
        // x265 prints its whole configuration otherwise.
        opcion(c, "x265-params", "log-level=error");
    } else {
        opcion(c, "preset", "10");
    }
    ApiAv api(c, a.codec, false);
    editor::aplicar_ajustes(api, a, a.calidad_directo);
    if (int r = avcodec_open2(c, codec, nullptr); r < 0) return nucleo::fallo(texto_av(r));
    return con_motor(nombre, std::make_unique<MotorAv>(std::move(ctx)), kSegundo / a.fps);
}

}  // namespace

// A candidate with a graphics device goes to VAAPI, where the encoder name follows from the codec
// and the candidate's own name is not used. Size and frame rate are not checked here;
// crear_codificador does that before calling.
nucleo::Resultado<EstadoCodificador> abrir_candidato(const AjustesCodificador& a, const editor::Candidato& c) {
    if (c.grafica) return crear_vaapi(a, *c.grafica);
    return crear_software(a, c.nombre.c_str());
}

nucleo::Resultado<EstadoCodificador> crear_codificador(const AjustesCodificador& a) {
    // 4:2:0 chroma is halved in both directions, so odd sizes such as 1921x1080 are turned away,
    // and a zero frame rate would later divide by zero.
    if (a.ancho == 0 || a.alto == 0 || a.ancho % 2 || a.alto % 2 || a.fps == 0)
        return nucleo::fallo(fmt::format("el codificador no vale: tamaño {}x{} a {} fps", a.ancho, a.alto, a.fps));
    const auto lista = editor::candidatos(a.codec, a.dispositivo, a.preferida);
    if (lista.empty()) return nucleo::fallo("no hay codificador");
    std::string error;
    for (const auto& c : lista) {
        auto e = abrir_candidato(a, c);
        if (e) {
            // The engine does not know these; publicar_directo needs them to build the live
            // header.
            e->ancho = a.ancho;
            e->alto = a.alto;
            e->fps = a.fps;
            e->codec = a.codec;
            return e;
        }
        error = e.mensaje();
        anotar(fmt::format("el codificador {} no vale: {}", c.nombre, error));
    }
    return nucleo::fallo(error);
}

nucleo::Resultado<EstadoCodificador> crear(const AjustesCodificador& a) {
    AjustesCodificador cpu = a;
    cpu.dispositivo = Dispositivo{Dispositivo::Tipo::Cpu, 0};
    // A machine without hardware encoders is the CPU's, with nothing to say about it.
    if (a.dispositivo.tipo == Dispositivo::Tipo::Automatico && editor::candidatos(a.codec, a.dispositivo, a.preferida).empty())
        return crear_codificador(cpu);
    auto e = crear_codificador(a);
    // A CPU choice that failed is returned as it is, since trying the CPU again would repeat the
    // same attempt.
    if (e || a.dispositivo.tipo == Dispositivo::Tipo::Cpu) return e;
    anotar(fmt::format("la gráfica no codifica ({}): con la CPU", e.mensaje()));
    return crear_codificador(cpu);
}

// Leaves the other fields at their defaults: one input credit, nothing in flight, and a size and
// frame rate of 0 until the caller fills them in.
EstadoCodificador con_motor(std::string nombre, std::unique_ptr<Motor> motor, std::int64_t duracion_cuadro) {
    EstadoCodificador e;
    e.nombre = std::move(nombre);
    e.motor = std::move(motor);
    e.duracion_cuadro = duracion_cuadro;
    return e;
}

// Drains until no packet is ready, which may be none or several per picture. An error ends the
// loop; packets taken before it have already been delivered.
nucleo::Resultado<void> atender_eventos(EstadoCodificador& e, almacen::AlmacenCompartido& almacen, CeldaCompartida& celda) {
    for (;;) {
        auto r = editor::escribir_salida_codificador(e, almacen, celda);
        if (!r) return r.error();
        if (!*r) return nucleo::hecho();
    }
}

}  // namespace replay::codificador

namespace replay::editor {

namespace {
struct BorrarPaquete {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
}  // namespace

nucleo::Resultado<void> procesar_muestra(EstadoCodificador& e, const CuadroNv12& c, almacen::AlmacenCompartido& almacen,
                                         CeldaCompartida& celda) {
    if (!e.motor) return nucleo::fallo("codificador cerrado");
    const int r = e.motor->enviar(c);
    if (r == AVERROR(EAGAIN)) {
        // The engine's queue is full: no credit until an output comes back; this frame is lost,
        // as it would be for a caller that had no credit to spend.
        e.entradas = 0;
        ++e.rechazados;
        return codificador::atender_eventos(e, almacen, celda);
    }
    if (r < 0) {
        char b[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(r, b, sizeof b);
        return nucleo::fallo(fmt::format("el codificador {} rechazó una imagen: {}", e.nombre, b));
    }
    // Counted before the drain, because the packet for this very picture may come out at once and
    // lower the count again.
    ++e.en_vuelo;
    return codificador::atender_eventos(e, almacen, celda);
}

namespace {

const char* etiqueta_de(Codec c) {
    switch (c) {
        case Codec::Hevc: return "hvc1";
        case Codec::Av1: return "av01";
        case Codec::H264: break;
    }
    return "avc1";
}

// The frame to the live outputs of the encoder's quality, after the header of the current
// output description; a frame that cannot give a header yet goes nowhere.
void publicar_directo(Grabador& g, EstadoCodificador& e, const AVPacket& p) {
    if (p.size <= 0) return;
    const std::span<const std::uint8_t> cuadro(p.data, static_cast<std::size_t>(p.size));
    const bool clave = (p.flags & AV_PKT_FLAG_KEY) != 0;
    // The cast goes by number, so both enums must give the same codecs the same values.
    const auto codec = static_cast<mkv::CodecVideo>(e.codec);
    if (!e.cabecera_enviada) {
        std::span<const std::uint8_t> global;
        // Skips the four numbers that serializar writes before the extradata. A description of
        // just 16 bytes has no extradata, and then the parameters have to come from the key frame
        // passed below.
        if (e.descripcion.size() > 16) global = std::span(e.descripcion).subspan(16);
        auto privado = mkv::configuracion(codec, global, clave ? cuadro : std::span<const std::uint8_t>{});
        if (!privado) return;
        directo::Cabecera cab{std::move(*privado), etiqueta_de(e.codec), e.ancho, e.alto, e.fps};
        {
            auto l = g.cabeceras_directo.bloquear();
            if (!l.envenenado()) {
                // Replaces the entry of this quality, so that the list keeps one header per
                // quality. The lock is released before the header is handed out.
                std::erase_if(*l, [&](const auto& x) { return x.first == *e.directo; });
                l->emplace_back(*e.directo, cab);
            }
        }
        directo::repartir(g, e.directo, cab);
        e.cabecera_enviada = true;
    }
    directo::Video v;
    // The converted bytes are held behind a shared pointer to const, so several outputs can keep
    // the same sample without copying it.
    v.datos = std::make_shared<const std::vector<std::uint8_t>>(mkv::convertir_muestra(codec, cuadro));
    v.tiempo = p.pts == AV_NOPTS_VALUE ? 0 : p.pts;
    v.clave = clave;
    directo::repartir(g, e.directo, v);
}

// A new output description is a stream change: the clip writers' description is taken again
// and the live outputs get a fresh header.
void seguir_descripcion(EstadoCodificador& e, CeldaCompartida& celda) {
    auto d = e.motor->descripcion();
    if (d == e.descripcion) return;
    const bool cambio = !e.descripcion.empty();
    e.descripcion = std::move(d);
    if (!cambio) return;
    if (!e.sin_almacen) {
        auto g = celda.bloquear();
        if (!g.envenenado()) g->descripcion.reset();
    }
    e.cabecera_enviada = false;
}

}  // namespace

nucleo::Resultado<bool> escribir_salida_codificador(EstadoCodificador& e, almacen::AlmacenCompartido& almacen,
                                                    CeldaCompartida& celda) {
    if (!e.motor) return false;
    std::unique_ptr<AVPacket, BorrarPaquete> p(av_packet_alloc());
    const int r = e.motor->recibir(p.get());
    // Nothing ready and end of stream are both reported as no output, which ends the drain without
    // an error.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return false;
    if (r < 0) {
        char b[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(r, b, sizeof b);
        return nucleo::fallo(fmt::format("el codificador {} falló: {}", e.nombre, b));
    }
    // The count is unsigned, so lowering it from 0 would wrap round to a huge value.
    if (e.en_vuelo > 0) --e.en_vuelo;
    // Raises the credit to at least 1 but does not add up: after a refusal set it to 0, three
    // packets in a row still leave it at 1.
    e.entradas = std::max(e.entradas, 1);
    // Must come before the packet is delivered, so that both destinations see it with the
    // description it belongs to.
    seguir_descripcion(e, celda);
    if (!e.sin_almacen && (!e.directo || e.tambien_almacen))
        guardar_salida_video(*p, e.duracion_cuadro, e.descripcion, almacen, celda);
    // grabador has to be set whenever directo is, because it is dereferenced here.
    if (e.directo) publicar_directo(*e.grabador, e, *p);
    return true;
}

// Stores one video packet on track 0. Empty packets are skipped, and a poisoned lock makes the
// sample be left out without an error to the caller.
void guardar_salida_video(const AVPacket& p, std::int64_t duracion_cuadro, const std::vector<std::uint8_t>& descripcion,
                          almacen::AlmacenCompartido& almacen, CeldaCompartida& celda) {
    if (p.size <= 0) return;
    {
        auto g = celda.bloquear();
        // Fills the cell only when it is empty. This lock is released before the store's lock is
        // taken, so the two are not held together.
        if (!g.envenenado() && !g->descripcion) g->descripcion = descripcion;
    }
    const std::int64_t tiempo = p.pts == AV_NOPTS_VALUE ? 0 : p.pts;
    const std::int64_t duracion = p.duration > 0 ? p.duration : duracion_cuadro;
    auto g = almacen.cerrojo.bloquear();
    if (g.envenenado()) return;
    // Done under the same lock as the sample, so no other thread can change the store between the
    // description and the sample it describes.
    almacen::poner_descripcion(*g, descripcion);
    (void)almacen::meter_muestra(*g, 0, tiempo, duracion, (p.flags & AV_PKT_FLAG_KEY) != 0,
                                 {p.data, static_cast<std::size_t>(p.size)});
}

void cerrar_codificador(EstadoCodificador& e) {
    // The engine is flushed before it is destroyed, and undelivered packets are lost. A second
    // call finds no engine and only sets the counters to 0 again.
    if (e.motor) e.motor->terminar();
    e.motor.reset();
    e.entradas = 0;
    e.en_vuelo = 0;
}

// ---- AAC -------------------------------------------------------------------------------------

CodificadorAac::~CodificadorAac() {
    if (fifo_) av_audio_fifo_free(fifo_);
    av_packet_free(&paquete_);
    av_frame_free(&cuadro_);
    avcodec_free_context(&ctx_);
}

nucleo::Resultado<std::unique_ptr<CodificadorAac>> crear_codificador_aac() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return nucleo::fallo("no hay codificador AAC");
    auto c = std::make_unique<CodificadorAac>();
    c->ctx_ = avcodec_alloc_context3(codec);
    c->cuadro_ = av_frame_alloc();
    c->paquete_ = av_packet_alloc();
    if (!c->ctx_ || !c->cuadro_ || !c->paquete_) return nucleo::fallo("sin memoria para el codificador AAC");
    // Planar float, one plane per channel, which is why incoming blocks are separated into left
    // and right.
    c->ctx_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->ctx_->sample_rate = kFrecuencia;
    av_channel_layout_default(&c->ctx_->ch_layout, 2);
    c->ctx_->bit_rate = 160'000;
    // One tick per sample, so a frame's pts is simply the number of samples sent before it.
    c->ctx_->time_base = AVRational{1, kFrecuencia};
    if (int r = avcodec_open2(c->ctx_, codec, nullptr); r < 0) {
        char b[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(r, b, sizeof b);
        return nucleo::fallo(fmt::format("el codificador AAC no vale: {}", b));
    }
    // Room for four AAC frames, 4096 samples per channel, to start with; a larger write makes the
    // queue grow.
    c->fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4 * kMuestrasAac);
    if (!c->fifo_) return nucleo::fallo("sin memoria para el codificador AAC");
    return c;
}

nucleo::Resultado<void> codificar_audio(CodificadorAac& c, std::span<const std::int16_t> intercalado, std::int64_t tiempo,
                                        almacen::AlmacenCompartido& almacen, std::uint8_t pista) {
    return codificar_audio_con(c, intercalado, tiempo, [&](std::span<const std::uint8_t> b, std::int64_t t, std::int64_t d) {
        almacen::guardar_muestra(almacen, pista, t, d, b);
    });
}

nucleo::Resultado<void> codificar_audio_con(CodificadorAac& c, std::span<const std::int16_t> intercalado,
                                            std::int64_t tiempo, const PaqueteAac& paquete) {
    // Samples per channel: 960 interleaved values are 480 frames.
    const int frames = static_cast<int>(intercalado.size() / 2);
    if (frames == 0) return nucleo::hecho();
    if (!c.origen_) c.origen_ = tiempo;
    // A block that starts after a stretch the mixing thread had to skip: the stretch goes in as
    // silence, so the packets after it keep their true times (the clock counts samples).
    const std::int64_t esperado =
        *c.origen_ + (c.enviadas_ + av_audio_fifo_size(c.fifo_)) * 10'000'000 / kFrecuencia;
    // The gap in samples between the block's time and the clock. With origin 0 and 48,000 samples
    // taken in, 10,000,000 is expected; a block at 10,500,000 gives 500,000 * 48,000 / 10,000,000
    // = 2400 samples. Gaps of up to 960 samples (20 ms), and blocks that arrive early, are taken
    // as jitter and change nothing.
    std::int64_t hueco = (tiempo - esperado) * kFrecuencia / 10'000'000;
    if (hueco > 60 * kFrecuencia) {
        // Too long to fill: the clock moves on instead.
        *c.origen_ += tiempo - esperado;
    } else if (hueco > kFrecuencia / 50) {
        std::vector<float> cero(static_cast<std::size_t>(kFrecuencia / 10), 0.0f);
        // Both channels can point at the same zeros, since the queue only reads from them. A long
        // gap is written in pieces of at most 4800 samples, so the buffer stays small.
        void* ceros[2] = {cero.data(), cero.data()};
        while (hueco > 0) {
            const int n = static_cast<int>(std::min<std::int64_t>(hueco, kFrecuencia / 10));
            if (av_audio_fifo_write(c.fifo_, ceros, n) < n) return nucleo::fallo("sin memoria para el audio");
            hueco -= n;
        }
    }
    std::vector<float> izq(static_cast<std::size_t>(frames)), der(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // Scales to the float range: -32768 becomes -1.0 and 16384 becomes 0.5.
        izq[static_cast<std::size_t>(i)] = intercalado[2 * static_cast<std::size_t>(i)] / 32768.0f;
        der[static_cast<std::size_t>(i)] = intercalado[2 * static_cast<std::size_t>(i) + 1] / 32768.0f;
    }
    void* planos[2] = {izq.data(), der.data()};
    if (av_audio_fifo_write(c.fifo_, planos, frames) < frames) return nucleo::fallo("sin memoria para el audio");

    auto fallo_av = [](int r) {
        char b[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(r, b, sizeof b);
        return nucleo::fallo(fmt::format("el codificador AAC falló: {}", b));
    };
    // The encoder takes frames of exactly 1024 samples, so the remainder waits for the next call.
    // With blocks of 480, the third brings the queue to 1440; one frame goes out and 416 samples
    // stay.
    while (av_audio_fifo_size(c.fifo_) >= kMuestrasAac) {
        // Drops the previous buffer, which the encoder may still hold through its own reference.
        // It also resets the frame's fields, so they are all set again before the new buffer is
        // allocated from them.
        av_frame_unref(c.cuadro_);
        c.cuadro_->nb_samples = kMuestrasAac;
        c.cuadro_->format = AV_SAMPLE_FMT_FLTP;
        c.cuadro_->sample_rate = kFrecuencia;
        av_channel_layout_copy(&c.cuadro_->ch_layout, &c.ctx_->ch_layout);
        if (int r = av_frame_get_buffer(c.cuadro_, 0); r < 0) return fallo_av(r);
        av_audio_fifo_read(c.fifo_, reinterpret_cast<void**>(c.cuadro_->data), kMuestrasAac);
        // Taken before the count moves on, so the first frame starts at 0 and the second at 1024.
        c.cuadro_->pts = c.enviadas_;
        c.enviadas_ += kMuestrasAac;
        if (int r = avcodec_send_frame(c.ctx_, c.cuadro_); r < 0) return fallo_av(r);
        for (;;) {
            const int r = avcodec_receive_packet(c.ctx_, c.paquete_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
            if (r < 0) return fallo_av(r);
            // The encoder's priming shifts its packets back; the store keeps the input's clock.
            std::int64_t t = tiempo;
            // With a padding of 1024, the first packet has pts -1024 and lands exactly on origen_;
            // the next one, with pts 0, lands 213,333 units later. A packet without a pts takes
            // the time of the current block.
            if (c.paquete_->pts != AV_NOPTS_VALUE)
                t = *c.origen_ + (c.paquete_->pts + c.ctx_->initial_padding) * 10'000'000 / kFrecuencia;
            const std::int64_t d = c.paquete_->duration > 0
                                       ? c.paquete_->duration * 10'000'000 / kFrecuencia
                                       : kDuracionAac;
            if (c.paquete_->size > 0) paquete({c.paquete_->data, static_cast<std::size_t>(c.paquete_->size)}, t, d);
            av_packet_unref(c.paquete_);
        }
    }
    return nucleo::hecho();
}

// Uses the same layout as video, with width and height left at 0, so the extradata again starts at
// byte 16.
std::vector<std::uint8_t> descripcion_aac(const CodificadorAac& c) { return codificador::serializar(*c.ctx_); }

}  // namespace replay::editor
