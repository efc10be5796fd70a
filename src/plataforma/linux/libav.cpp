// The recorder's codec libraries, loaded the first time something calls them (nucleo/perezosa.hpp).
// libavcodec brings some sixty libraries of its own (every encoder and format it was built with);
// linked into the program they were mapped and relocated at every start, and kept their writable
// pages all day, for a recorder that is off until the user turns it on. Where a library cannot be
// loaded the call fails as the library itself fails: no codec, no frame, an error code.
#include <cerrno>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version_major.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version_major.h>
}

#include "nucleo/perezosa.hpp"

// The # operator turns its argument into text without expanding it, so this must not be called
// directly with a version macro: the result would be the macro's name, as in
// libavutil.so.LIBAVUTIL_VERSION_MAJOR.
#define KESTRUN_TEXTO_(x) #x
// The extra step expands the argument before KESTRUN_TEXTO_ quotes it, so a version macro becomes
// its number. The literal then joins the one before it at compile time, and the soname needs no
// buffer.
#define KESTRUN_TEXTO(x) KESTRUN_TEXTO_(x)

namespace {

// The enumerator names are also the first argument of KESTRUN_REAL below, so renaming one means
// changing every wrapper that uses it.
enum class Biblioteca { util, codec, escala };

// Gives the handle of one library, opening it on the first request for that library. Each case has
// its own static, so asking for util does not open codec or escala from here.
void* abrir(Biblioteca b) {
    // The sonames the program was built against: another major version has another ABI.
    switch (b) {
        case Biblioteca::util: {
            // A function-local static is initialised once, even when several threads arrive
            // together: the others wait for the first. The result is kept whatever it is, so a
            // null handle stays null until the process ends and this line does not try again.
            static void* h = nucleo::perezosa::abrir("libavutil.so." KESTRUN_TEXTO(LIBAVUTIL_VERSION_MAJOR));
            return h;
        }
        case Biblioteca::codec: {
            static void* h = nucleo::perezosa::abrir("libavcodec.so." KESTRUN_TEXTO(LIBAVCODEC_VERSION_MAJOR));
            return h;
        }
        case Biblioteca::escala: {
            static void* h = nucleo::perezosa::abrir("libswscale.so." KESTRUN_TEXTO(LIBSWSCALE_VERSION_MAJOR));
            return h;
        }
    }
    // The switch has no default, so a compiler with switch warnings on can point out an enumerator
    // added without a case. This return is reached only by a value outside the three.
    return nullptr;
}

}  // namespace

// KESTRUN_REAL(util, av_frame_alloc) becomes KESTRUN_REAL_DE(abrir(Biblioteca::util),
// av_frame_alloc). Every wrapper then relies on a local called real, which is null when the
// function could not be had. The library named must be the one that exports the function.
#define KESTRUN_REAL(biblioteca, nombre) KESTRUN_REAL_DE(abrir(Biblioteca::biblioteca), nombre)

// --- libavutil -----------------------------------------------------------------------------------

KESTRUN_OCULTA AVAudioFifo* av_audio_fifo_alloc(enum AVSampleFormat formato, int canales, int muestras) {
    // These definitions take C linkage from the headers' earlier declarations, so the parameter
    // types must match those exactly. A different list would declare a C++ overload instead, and
    // calls to the library's function would not reach it.
    KESTRUN_REAL(util, av_audio_fifo_alloc);
    return real ? real(formato, canales, muestras) : nullptr;
}
KESTRUN_OCULTA void av_audio_fifo_free(AVAudioFifo* f) {
    KESTRUN_REAL(util, av_audio_fifo_free);
    if (real) real(f);
}
KESTRUN_OCULTA int av_audio_fifo_read(AVAudioFifo* f, void** datos, int muestras) {
    KESTRUN_REAL(util, av_audio_fifo_read);
    // AVERROR is a macro that negates the errno value, so it needs no library loaded: ENOSYS is 38
    // on most Linux targets, which gives -38. A caller that tests for a negative result takes it
    // as an ordinary failure.
    return real ? real(f, datos, muestras) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_audio_fifo_size(AVAudioFifo* f) {
    KESTRUN_REAL(util, av_audio_fifo_size);
    // The fallback is negative, not an empty fifo's 0. A signed comparison such as size >= 1024 is
    // still false, but converted to an unsigned type the value would be huge.
    return real ? real(f) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_audio_fifo_write(AVAudioFifo* f, void** datos, int muestras) {
    KESTRUN_REAL(util, av_audio_fifo_write);
    return real ? real(f, datos, muestras) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_channel_layout_copy(AVChannelLayout* destino, const AVChannelLayout* origen) {
    KESTRUN_REAL(util, av_channel_layout_copy);
    return real ? real(destino, origen) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA void av_channel_layout_default(AVChannelLayout* disposicion, int canales) {
    // There is no result to carry a failure: without the library the layout keeps whatever the
    // caller had in it.
    KESTRUN_REAL(util, av_channel_layout_default);
    if (real) real(disposicion, canales);
}
KESTRUN_OCULTA AVBufferRef* av_buffer_ref(const AVBufferRef* b) {
    KESTRUN_REAL(util, av_buffer_ref);
    return real ? real(b) : nullptr;
}
KESTRUN_OCULTA void av_buffer_unref(AVBufferRef** b) {
    KESTRUN_REAL(util, av_buffer_unref);
    if (real) real(b);
}
KESTRUN_OCULTA AVFrame* av_frame_alloc(void) {
    KESTRUN_REAL(util, av_frame_alloc);
    return real ? real() : nullptr;
}
KESTRUN_OCULTA void av_frame_free(AVFrame** f) {
    KESTRUN_REAL(util, av_frame_free);
    // Without the library av_frame_alloc gave null, so there is no frame to release, and the
    // caller's pointer is left as it was.
    if (real) real(f);
}
KESTRUN_OCULTA int av_frame_get_buffer(AVFrame* f, int alineacion) {
    KESTRUN_REAL(util, av_frame_get_buffer);
    return real ? real(f, alineacion) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_frame_make_writable(AVFrame* f) {
    KESTRUN_REAL(util, av_frame_make_writable);
    return real ? real(f) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA void av_frame_unref(AVFrame* f) {
    KESTRUN_REAL(util, av_frame_unref);
    if (real) real(f);
}
KESTRUN_OCULTA int av_hwdevice_ctx_create(AVBufferRef** dispositivo, enum AVHWDeviceType tipo, const char* nombre,
                                          AVDictionary* opciones, int banderas) {
    KESTRUN_REAL(util, av_hwdevice_ctx_create);
    // On the fallback path nothing is written through dispositivo, so only the return code tells
    // the caller that there is no device.
    return real ? real(dispositivo, tipo, nombre, opciones, banderas) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA AVBufferRef* av_hwframe_ctx_alloc(AVBufferRef* dispositivo) {
    KESTRUN_REAL(util, av_hwframe_ctx_alloc);
    return real ? real(dispositivo) : nullptr;
}
KESTRUN_OCULTA int av_hwframe_ctx_init(AVBufferRef* marcos) {
    KESTRUN_REAL(util, av_hwframe_ctx_init);
    return real ? real(marcos) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_hwframe_get_buffer(AVBufferRef* marcos, AVFrame* f, int banderas) {
    KESTRUN_REAL(util, av_hwframe_get_buffer);
    return real ? real(marcos, f, banderas) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_hwframe_transfer_data(AVFrame* destino, const AVFrame* origen, int banderas) {
    KESTRUN_REAL(util, av_hwframe_transfer_data);
    return real ? real(destino, origen, banderas) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA void* av_mallocz(size_t bytes) {
    KESTRUN_REAL(util, av_mallocz);
    return real ? real(bytes) : nullptr;
}
KESTRUN_OCULTA int av_opt_set(void* objeto, const char* nombre, const char* valor, int banderas) {
    KESTRUN_REAL(util, av_opt_set);
    return real ? real(objeto, nombre, valor, banderas) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_opt_set_int(void* objeto, const char* nombre, int64_t valor, int banderas) {
    KESTRUN_REAL(util, av_opt_set_int);
    // This code differs from AVERROR_OPTION_NOT_FOUND, so a caller that tolerates an unknown
    // option can still tell the two apart.
    return real ? real(objeto, nombre, valor, banderas) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int av_strerror(int error, char* texto, size_t largo) {
    KESTRUN_REAL(util, av_strerror);
    if (real) return real(error, texto, largo);
    // Error text must work even with libavutil absent, since the other fallbacks produce codes
    // that callers may want to print. For -38 it writes "libavutil: -38", 14 characters and a
    // terminator; a smaller buffer gets a cut but terminated text. A null or zero-length buffer is
    // left alone.
    if (texto && largo > 0) std::snprintf(texto, largo, "libavutil: %d", error);
    // Negative, as the library answers when it has no description for the code; the buffer still
    // holds usable text.
    return -1;
}

// --- libavcodec ----------------------------------------------------------------------------------

KESTRUN_OCULTA int av_new_packet(AVPacket* p, int bytes) {
    // The packet functions carry the av_ prefix but are exported by libavcodec, so they are looked
    // up there and not in util.
    KESTRUN_REAL(codec, av_new_packet);
    return real ? real(p, bytes) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA AVPacket* av_packet_alloc(void) {
    KESTRUN_REAL(codec, av_packet_alloc);
    return real ? real() : nullptr;
}
KESTRUN_OCULTA void av_packet_free(AVPacket** p) {
    KESTRUN_REAL(codec, av_packet_free);
    if (real) real(p);
}
KESTRUN_OCULTA void av_packet_unref(AVPacket* p) {
    KESTRUN_REAL(codec, av_packet_unref);
    if (real) real(p);
}
KESTRUN_OCULTA AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
    // Here codec is the enumerator, which the macro qualifies with Biblioteca::, and not the
    // parameter of the same name.
    KESTRUN_REAL(codec, avcodec_alloc_context3);
    return real ? real(codec) : nullptr;
}
KESTRUN_OCULTA const AVCodec* avcodec_find_decoder(enum AVCodecID id) {
    KESTRUN_REAL(codec, avcodec_find_decoder);
    return real ? real(id) : nullptr;
}
KESTRUN_OCULTA const AVCodec* avcodec_find_decoder_by_name(const char* nombre) {
    KESTRUN_REAL(codec, avcodec_find_decoder_by_name);
    return real ? real(nombre) : nullptr;
}
KESTRUN_OCULTA const AVCodec* avcodec_find_encoder(enum AVCodecID id) {
    KESTRUN_REAL(codec, avcodec_find_encoder);
    // Null is also what a libavcodec built without this encoder answers, so callers need no
    // separate case for an absent library.
    return real ? real(id) : nullptr;
}
KESTRUN_OCULTA const AVCodec* avcodec_find_encoder_by_name(const char* nombre) {
    KESTRUN_REAL(codec, avcodec_find_encoder_by_name);
    return real ? real(nombre) : nullptr;
}
KESTRUN_OCULTA void avcodec_free_context(AVCodecContext** c) {
    KESTRUN_REAL(codec, avcodec_free_context);
    if (real) real(c);
}
KESTRUN_OCULTA int avcodec_open2(AVCodecContext* c, const AVCodec* codec, AVDictionary** opciones) {
    KESTRUN_REAL(codec, avcodec_open2);
    // The fallback does not touch opciones, so the dictionary remains the caller's to free.
    return real ? real(c, codec, opciones) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int avcodec_receive_frame(AVCodecContext* c, AVFrame* f) {
    KESTRUN_REAL(codec, avcodec_receive_frame);
    // The fallback is neither AVERROR(EAGAIN) nor AVERROR_EOF, so a loop that drains frames sees a
    // real error, not a request for more input or the end of the stream.
    return real ? real(c, f) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int avcodec_receive_packet(AVCodecContext* c, AVPacket* p) {
    KESTRUN_REAL(codec, avcodec_receive_packet);
    return real ? real(c, p) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int avcodec_send_frame(AVCodecContext* c, const AVFrame* f) {
    KESTRUN_REAL(codec, avcodec_send_frame);
    // A null frame is passed on as it is: to the library it means the end of the input and starts
    // the flush.
    return real ? real(c, f) : AVERROR(ENOSYS);
}
KESTRUN_OCULTA int avcodec_send_packet(AVCodecContext* c, const AVPacket* p) {
    KESTRUN_REAL(codec, avcodec_send_packet);
    return real ? real(c, p) : AVERROR(ENOSYS);
}

// --- libswscale ----------------------------------------------------------------------------------

KESTRUN_OCULTA void sws_freeContext(struct SwsContext* c) {
    KESTRUN_REAL(escala, sws_freeContext);
    if (real) real(c);
}
KESTRUN_OCULTA struct SwsContext* sws_getContext(int ancho, int alto, enum AVPixelFormat formato, int ancho_destino,
                                                 int alto_destino, enum AVPixelFormat formato_destino, int banderas,
                                                 SwsFilter* filtro, SwsFilter* filtro_destino, const double* parametros) {
    KESTRUN_REAL(escala, sws_getContext);
    return real ? real(ancho, alto, formato, ancho_destino, alto_destino, formato_destino, banderas, filtro,
                       filtro_destino, parametros)
                : nullptr;
}
KESTRUN_OCULTA int sws_isSupportedInput(enum AVPixelFormat formato) {
    KESTRUN_REAL(escala, sws_isSupportedInput);
    // This is a yes or no answer, so the fallback is 0, not an error code: a negative number would
    // count as true and report the format as supported.
    return real ? real(formato) : 0;
}
KESTRUN_OCULTA int sws_scale(struct SwsContext* c, const uint8_t* const origen[], const int pasos[], int desde, int filas,
                             uint8_t* const destino[], const int pasos_destino[]) {
    KESTRUN_REAL(escala, sws_scale);
    // Success is the height of the output slice, so a negative code cannot be mistaken for written
    // rows. On the fallback path the destination planes keep their old contents.
    return real ? real(c, origen, pasos, desde, filas, destino, pasos_destino) : AVERROR(ENOSYS);
}
