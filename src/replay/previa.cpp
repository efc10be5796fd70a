/*
 * Paces and builds the small scene picture, with all shared state held in the `Grabador`. A
 * request stamps its time and takes back whatever picture is stored; `previa_a_tiempo` reads that
 * stamp to tell whether a new one is due. `captura_previa` letterboxes a picture and compresses
 * it, and `guardar_previa` stores the result with the time from which `pedir_previa` measures its
 * age. A poisoned lock counts as no picture or no requested scene, not as an error.
 */
#include "replay/previa.hpp"

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "biblioteca/imagenes.hpp"
#include "replay/directo_registro.hpp"
#include "replay/escena_video.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"

namespace replay::video {

namespace {
constexpr std::int64_t kFresca = 3000, kPedidaHace = 2000, kEntrePrevias = 66;
}

std::optional<std::string> pedir_previa(Grabador& g, const std::optional<std::string>& escena) {
    if (escena)
        if (auto e = g.escena_previa.bloquear(); !e.envenenado()) *e = *escena;
    const std::int64_t ahora = ahora_ms();
    g.previa_pedida_ms = ahora;
    // Every request keeps the capture without a game alive while the test is on.
    if (g.captura_pedida.load()) g.captura_pedida_ms = ahora;
    // The answer is a picture made earlier: the first request finds nothing stored and returns
    // empty, but its time stamp is what makes `previa_a_tiempo` let one be made.
    auto p = g.previa.bloquear();
    if (p.envenenado() || !p->second || ahora - p->first >= kFresca) return std::nullopt;
    return p->second;
}

std::pair<std::string, bool> escena_previa(Grabador& g) {
    std::string id;
    if (auto e = g.escena_previa.bloquear(); !e.envenenado()) id = *e;
    if (!id.empty())
        if (const auto s = escena_en_uso(g, id)) return {id, s->vertical};
    std::string actual = audio::escena_actual(g);
    const auto s = escena_en_uso(g, actual);
    // The id comes back even when the set in use has no such scene; its orientation then reads as
    // not vertical.
    return {std::move(actual), s && s->vertical};
}

bool previa_a_tiempo(Grabador& g, std::int64_t ultima_ms, std::int64_t ahora_ms) {
    const std::int64_t pedida = g.previa_pedida_ms.load();
    // A request time of 0 means none has come yet, and `ultima_ms` of 0 lets the first picture
    // through without a wait. With a request at 10000 and the last picture at 10500, 10560 is too
    // early and 10566 is due; from 12000 on nothing is due until another request.
    return pedida > 0 && ahora_ms - pedida < kPedidaHace && (ultima_ms == 0 || ahora_ms - ultima_ms >= kEntrePrevias);
}

}  // namespace replay::video

namespace replay::escena {

namespace {

// `base` must stay the first member: libjpeg only knows the pointer to it, and `salir_compresion`
// casts that pointer back to the whole struct.
struct ErrorCompresion {
    jpeg_error_mgr base;
    std::jmp_buf salto;
};

// libjpeg's own `error_exit` ends the process, and a replacement must not return to the library,
// so this one jumps back into `jpeg_rgb`.
[[noreturn]] void salir_compresion(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorCompresion*>(c->err)->salto, 1); }

}  // namespace

RectanguloPrevia rectangulo_previa(std::uint32_t w, std::uint32_t h) {
    if (w == 0 || h == 0) return {};
    // The smaller ratio makes both sides fit. 1920×1080 scales by 1/3 and fills the preview;
    // 1080×1920 scales by 0.1875 to 202.5×360, placed at x = 218.75.
    const float s = std::min(float(kAnchoPrevia) / float(w), float(kAltoPrevia) / float(h));
    const float aw = float(w) * s, ah = float(h) * s;
    return {(float(kAnchoPrevia) - aw) / 2, (float(kAltoPrevia) - ah) / 2, aw, ah};
}

std::vector<std::uint8_t> rgb_previa(const std::uint8_t* bgra, int paso, std::uint32_t w, std::uint32_t h) {
    constexpr int W = kAnchoPrevia, H = kAltoPrevia;
    std::vector<std::uint8_t> lienzo(std::size_t(W) * H * 4, 0);
    cairo_surface_t* destino = cairo_image_surface_create_for_data(lienzo.data(), CAIRO_FORMAT_RGB24, W, H, W * 4);
    cairo_t* cr = cairo_create(destino);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    const auto r = rectangulo_previa(w, h);
    // Without a picture or with a zero side the canvas stays black.
    if (bgra && r.ancho > 0 && r.alto > 0) {
        // RGB24 reads the fourth byte as padding: the picture's alpha is ignored.
        cairo_surface_t* origen = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(bgra), CAIRO_FORMAT_RGB24,
                                                                      int(w), int(h), paso);
        // The clip keeps the bars black: the padding mode set below would otherwise stretch the
        // picture's edge pixels over them.
        cairo_rectangle(cr, r.x, r.y, r.ancho, r.alto);
        cairo_clip(cr);
        // Translation comes before scaling so that the offset is in canvas pixels, not in picture
        // pixels.
        cairo_translate(cr, r.x, r.y);
        cairo_scale(cr, double(r.ancho) / w, double(r.alto) / h);
        cairo_set_source_surface(cr, origen, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_surface_destroy(origen);
    }
    cairo_destroy(cr);
    // Cairo may hold back drawing until the flush, so it comes before `lienzo` is read. The
    // surface only borrows that memory.
    cairo_surface_flush(destino);
    cairo_surface_destroy(destino);
    std::vector<std::uint8_t> rgb(std::size_t(W) * H * 3);
    for (std::size_t i = 0, j = 0; i < lienzo.size(); i += 4, j += 3) {
        // Cairo's pixels lie in memory as B, G, R, padding on a little-endian machine; the JPEG
        // wants R, G, B.
        rgb[j] = lienzo[i + 2];
        rgb[j + 1] = lienzo[i + 1];
        rgb[j + 2] = lienzo[i];
    }
    return rgb;
}

nucleo::Resultado<std::string> jpeg_rgb(const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h,
                                        int calidad) {
    if (w == 0 || h == 0 || rgb.size() < std::size_t(w) * h * 3) return nucleo::fallo("imagen vacía");
    jpeg_compress_struct c;
    ErrorCompresion e;
    c.err = jpeg_std_error(&e.base);
    e.base.error_exit = salir_compresion;
    unsigned char* salida = nullptr;
    unsigned long bytes = 0;
    // An error in a libjpeg call below lands here. The jump runs no destructors, so no object that
    // needs one may be created between this point and the last libjpeg call.
    if (setjmp(e.salto)) {
        jpeg_destroy_compress(&c);
        std::free(salida);
        return nucleo::fallo("no se pudo comprimir la vista previa");
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &salida, &bytes);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, calidad, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW fila = const_cast<std::uint8_t*>(rgb.data()) + std::size_t(c.next_scanline) * w * 3;
        jpeg_write_scanlines(&c, &fila, 1);
    }
    // Finishing writes out the last bytes and sets `salida` and `bytes` to their final values, so
    // the copy must come after it. libjpeg allocates that buffer with malloc, hence `std::free`.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string r(reinterpret_cast<const char*>(salida), bytes);
    std::free(salida);
    return r;
}

nucleo::Resultado<std::string> captura_previa(const std::uint8_t* bgra, int paso, std::uint32_t w, std::uint32_t h) {
    return jpeg_rgb(rgb_previa(bgra, paso, w, h), kAnchoPrevia, kAltoPrevia, 72);
}

void guardar_previa(Grabador& g, const std::string& jpeg) {
    // The data URL is built before the lock is taken, so requests do not wait for the encoding.
    auto url = imagenes::url_datos("image/jpeg", jpeg);
    const std::int64_t ahora = ahora_ms();
    if (auto p = g.previa.bloquear(); !p.envenenado()) *p = {ahora, std::move(url)};
}

}  // namespace replay::escena
