/*
 * Turns stored video samples back into NV12 pictures with libavcodec, and tells whether a codec
 * can be decoded here at all. The path is leer_descripcion, crear_decodificador,
 * elegir_salida_nv12, then decodificar and recibir_imagen in turn, with fin_de_decodificacion once
 * the samples run out. The decoder's single frame doubles as a waiting place: a picture whose size
 * or format differs from the chosen output stays there until the output is chosen again. Errors
 * come back as results with a message.
 */
#include "replay/decodificador.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include <fmt/format.h>

namespace replay::codificador {

namespace {
// Reads four bytes, lowest first, so 10 27 00 00 (hex) gives 10000. It checks no bounds: the
// caller must know that i + 3 is inside the span.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t i) {
    return std::uint32_t(b[i]) | std::uint32_t(b[i + 1]) << 8 | std::uint32_t(b[i + 2]) << 16 |
           std::uint32_t(b[i + 3]) << 24;
}
// Larger than any frame the capture encodes; keeps a damaged text from asking for huge buffers.
constexpr std::uint32_t kLadoMaximo = 16384;
}  // namespace

nucleo::Resultado<Descripcion> leer_descripcion(std::span<const std::uint8_t> b) {
    // The fixed header is four 32-bit numbers (codec, width, height, length of the extradata), so
    // the reads below need 16 bytes.
    if (b.size() < 16) return nucleo::fallo("descripción de vídeo incompleta");
    Descripcion d;
    switch (u32(b, 0)) {
        case AV_CODEC_ID_H264: d.codec = Codec::H264; break;
        case AV_CODEC_ID_HEVC: d.codec = Codec::Hevc; break;
        case AV_CODEC_ID_AV1: d.codec = Codec::Av1; break;
        default: return nucleo::fallo(fmt::format("códec de vídeo desconocido ({})", u32(b, 0)));
    }
    d.ancho = u32(b, 4);
    d.alto = u32(b, 8);
    if (d.ancho > kLadoMaximo || d.alto > kLadoMaximo)
        return nucleo::fallo(fmt::format("tamaño de vídeo imposible: {}x{}", d.ancho, d.alto));
    const std::uint32_t extra = u32(b, 12);
    // The length must match exactly, in both directions: a text of 56 bytes has to announce 40.
    // The size check above keeps the subtraction from wrapping.
    if (extra != b.size() - 16) return nucleo::fallo("descripción de vídeo con un largo que no cuadra");
    d.extra.assign(b.begin() + 16, b.end());
    return d;
}

}  // namespace replay::codificador

namespace replay::editor {

namespace {
nucleo::Fallo fallo_av(const char* que, int r) {
    char b[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(r, b, sizeof b);
    return nucleo::fallo(fmt::format("{}: {}", que, b));
}

const AVCodec* decodificador_de(codificador::Codec c) {
    switch (c) {
        case codificador::Codec::Hevc: return avcodec_find_decoder(AV_CODEC_ID_HEVC);
        // libdav1d is asked for by name because the lookup by id may return another AV1 decoder
        // first; that one is only the fallback.
        case codificador::Codec::Av1:
            if (const AVCodec* d = avcodec_find_decoder_by_name("libdav1d")) return d;
            return avcodec_find_decoder(AV_CODEC_ID_AV1);
        case codificador::Codec::H264: break;
    }
    return avcodec_find_decoder(AV_CODEC_ID_H264);
}
}  // namespace

// Each of these calls accepts null, so a decoder abandoned halfway through crear_decodificador is
// destroyed the same way as a complete one.
Decodificador::~Decodificador() {
    sws_freeContext(conversor_);
    av_packet_free(&paquete_);
    av_frame_free(&cuadro_);
    avcodec_free_context(&ctx_);
}

nucleo::Resultado<std::unique_ptr<Decodificador>> crear_decodificador(const codificador::Descripcion& desc) {
    const AVCodec* codec = decodificador_de(desc.codec);
    if (!codec) return nucleo::fallo("no hay decodificador para este vídeo");
    auto d = std::make_unique<Decodificador>();
    d->ctx_ = avcodec_alloc_context3(codec);
    d->cuadro_ = av_frame_alloc();
    d->paquete_ = av_packet_alloc();
    if (!d->ctx_ || !d->cuadro_ || !d->paquete_) return nucleo::fallo("sin memoria para el decodificador");
    d->ctx_->width = static_cast<int>(desc.ancho);
    d->ctx_->height = static_cast<int>(desc.alto);
    // Times are in 100 ns units: 10,000,000 ticks make one second. The packets use the same base,
    // so a sample's time passes through unscaled.
    d->ctx_->time_base = AVRational{1, 10'000'000};
    d->ctx_->pkt_timebase = d->ctx_->time_base;
    if (!desc.extra.empty()) {
        // libavcodec may read past the end of the extradata, hence the zeroed padding, which
        // extradata_size leaves out. The context owns this block from here on and frees it with
        // itself, so it must come from the av_malloc family.
        d->ctx_->extradata = static_cast<std::uint8_t*>(av_mallocz(desc.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!d->ctx_->extradata) return nucleo::fallo("sin memoria para el decodificador");
        std::memcpy(d->ctx_->extradata, desc.extra.data(), desc.extra.size());
        d->ctx_->extradata_size = static_cast<int>(desc.extra.size());
    }
    if (int r = avcodec_open2(d->ctx_, codec, nullptr); r < 0) return fallo_av("el decodificador no arranca", r);
    return d;
}

nucleo::Resultado<void> elegir_salida_nv12(Decodificador& d) {
    // Before the first picture the decoder knows only what the description said.
    const bool hay_imagen = d.cuadro_->format >= 0 && d.cuadro_->width > 0;
    const int w = hay_imagen ? d.cuadro_->width : d.ctx_->width;
    const int h = hay_imagen ? d.cuadro_->height : d.ctx_->height;
    const auto formato = static_cast<AVPixelFormat>(hay_imagen ? d.cuadro_->format : d.ctx_->pix_fmt);
    // NV12 keeps one colour pair for every 2 × 2 pixels, so an odd side cannot be represented.
    if (w <= 0 || h <= 0 || w % 2 || h % 2) return nucleo::fallo(fmt::format("el vídeo no tiene un tamaño NV12: {}x{}", w, h));
    sws_freeContext(d.conversor_);
    d.conversor_ = nullptr;
    // Left at -1 when the format is still unknown. No real picture has that format, so the first
    // one is reported as CambioDeFormato and this function runs again with the true format.
    d.formato_ = -1;
    if (formato != AV_PIX_FMT_NONE) {
        if (!sws_isSupportedInput(formato))
            return nucleo::fallo(fmt::format("el decodificador no da NV12 (formato {})", static_cast<int>(formato)));
        if (formato != AV_PIX_FMT_NV12) {
            // Size in and size out are equal, so only the pixel layout changes; point sampling is
            // enough for that.
            d.conversor_ = sws_getContext(w, h, formato, w, h, AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr, nullptr);
            if (!d.conversor_) return nucleo::fallo("el decodificador no da NV12");
        }
        d.formato_ = formato;
    }
    d.ancho = static_cast<std::uint32_t>(w);
    d.alto = static_cast<std::uint32_t>(h);
    return nucleo::hecho();
}

nucleo::Resultado<void> decodificar(Decodificador& d, std::span<const std::uint8_t> muestra, std::int64_t tiempo) {
    if (muestra.empty()) return nucleo::hecho();
    av_packet_unref(d.paquete_);
    if (int r = av_new_packet(d.paquete_, static_cast<int>(muestra.size())); r < 0) return fallo_av("sin memoria para el vídeo", r);
    std::memcpy(d.paquete_->data, muestra.data(), muestra.size());
    d.paquete_->pts = tiempo;
    const int r = avcodec_send_packet(d.ctx_, d.paquete_);
    // The decoder holds its own reference to the data it accepted, so ours can go whatever the
    // outcome.
    av_packet_unref(d.paquete_);
    if (r < 0 && r != AVERROR(EAGAIN)) return fallo_av("el vídeo no se puede decodificar", r);
    return nucleo::hecho();
}

nucleo::Resultado<void> fin_de_decodificacion(Decodificador& d) {
    const int r = avcodec_send_packet(d.ctx_, nullptr);
    // AVERROR_EOF means the end was already announced, so calling this twice is harmless.
    if (r < 0 && r != AVERROR_EOF) return fallo_av("el vídeo no se puede decodificar", r);
    return nucleo::hecho();
}

nucleo::Resultado<Salida> recibir_imagen(Decodificador& d) {
    AVFrame* f = d.cuadro_;
    // A picture held back by a format change is handed out now, not decoded again.
    const bool pendiente = f->buf[0] != nullptr;
    if (!pendiente) {
        const int r = avcodec_receive_frame(d.ctx_, f);
        // Both cases come out as NecesitaEntrada. After fin_de_decodificacion that answer means
        // there are no pictures left.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return Salida{};
        if (r < 0) return fallo_av("el vídeo no se puede decodificar", r);
    }
    // The frame is kept on purpose: elegir_salida_nv12 reads its size and format, and the next
    // call finds it through `pendiente`.
    if (f->width != static_cast<int>(d.ancho) || f->height != static_cast<int>(d.alto) || f->format != d.formato_)
        return Salida{Salida::CambioDeFormato, std::nullopt};
    ImagenNv12 im;
    im.tiempo = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    im.ancho = d.ancho;
    im.alto = d.alto;
    im.y.resize(std::size_t(d.ancho) * d.alto);
    // The colour plane has half the rows at full width: 1920 × 1080 takes 2,073,600 bytes of Y and
    // 1,036,800 of UV.
    im.uv.resize(std::size_t(d.ancho) * d.alto / 2);
    if (d.conversor_) {
        std::uint8_t* destino[4] = {im.y.data(), im.uv.data(), nullptr, nullptr};
        const int pasos[4] = {static_cast<int>(d.ancho), static_cast<int>(d.ancho), 0, 0};
        sws_scale(d.conversor_, f->data, f->linesize, 0, f->height, destino, pasos);
    } else {
        // The decoder's rows may be wider than the picture (linesize), so they are copied one by
        // one to drop the padding.
        for (std::uint32_t r = 0; r < d.alto; ++r) std::memcpy(&im.y[r * d.ancho], f->data[0] + r * f->linesize[0], d.ancho);
        for (std::uint32_t r = 0; r < d.alto / 2; ++r) std::memcpy(&im.uv[r * d.ancho], f->data[1] + r * f->linesize[1], d.ancho);
    }
    // Emptying the frame is what marks it as delivered: with buf[0] still set, the next call would
    // hand out the same picture again.
    av_frame_unref(f);
    return Salida{Salida::Imagen, std::move(im)};
}

// No sample is decoded: the decoder only has to open and, if it already knows its pixel format,
// that format has to be convertible to NV12.
bool probar_decodificador(codificador::Codec codec) {
    codificador::Descripcion d;
    d.codec = codec;
    d.ancho = 1920;
    d.alto = 1080;
    auto r = crear_decodificador(d);
    return r.ok() && elegir_salida_nv12(**r).ok();
}

}  // namespace replay::editor

namespace replay {

bool hay_av1() { return editor::probar_decodificador(codificador::Codec::Av1); }

}  // namespace replay
