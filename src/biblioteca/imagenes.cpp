#include "biblioteca/imagenes.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <sodium.h>
#include <png.h>
#include <webp/decode.h>

#include "nucleo/reloj.hpp"

namespace imagenes {

namespace {

bool dentro_del_limite(std::uint64_t ancho, std::uint64_t alto) {
    return ancho > 0 && alto > 0 && ancho * alto <= kPixelesMaximos;
}

bool empieza(std::string_view b, std::size_t en, std::string_view firma) {
    return b.size() >= en + firma.size() && b.substr(en, firma.size()) == firma;
}

std::optional<Pixeles> decodificar_png(std::string_view b) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, b.data(), b.size())) return std::nullopt;
    if (!dentro_del_limite(img.width, img.height)) {
        png_image_free(&img);
        return std::nullopt;
    }
    Pixeles p;
    p.ancho = img.width;
    p.alto = img.height;
    p.alfa = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    img.format = PNG_FORMAT_RGBA;
    p.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, p.rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    return p;
}

// libjpeg reports fatal errors through a callback that must not return: it jumps back here.
struct ErrorJpeg {
    jpeg_error_mgr base;
    std::jmp_buf salto;
};

[[noreturn]] void salir_jpeg(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorJpeg*>(c->err);
    std::longjmp(e->salto, 1);
}

void sin_mensajes(j_common_ptr) {}

// A progressive JPEG may hold any number of scans, each a pass over the whole image: a small
// file made of thousands of them keeps the decoder busy for minutes. The monitor is called as
// the decoder goes; it gives up past the scan or time bound.
struct Progreso {
    jpeg_progress_mgr base;
    nucleo::reloj::Mono::time_point limite;
};

void vigilar_jpeg(j_common_ptr c) {
    auto* p = reinterpret_cast<Progreso*>(c->progress);
    const bool escaneos = c->is_decompressor &&
                          reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kEscaneosMaximos;
    if (escaneos || nucleo::reloj::monotono() > p->limite) c->err->error_exit(c);
}

// Only plain data lives across the jump (no destructors are skipped): the caller owns the buffer.
bool leer_jpeg(std::string_view b, Pixeles& p) {
    jpeg_decompress_struct d;
    ErrorJpeg e;
    Progreso progreso{};
    progreso.base.progress_monitor = vigilar_jpeg;
    progreso.limite = nucleo::reloj::monotono() + kTiempoMaximoDecodificar;
    d.err = jpeg_std_error(&e.base);
    e.base.error_exit = salir_jpeg;
    e.base.output_message = sin_mensajes;
    if (setjmp(e.salto)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    d.progress = &progreso.base;
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned long>(b.size()));
    jpeg_read_header(&d, TRUE);
    if (!dentro_del_limite(d.image_width, d.image_height)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    d.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    p.ancho = d.output_width;
    p.alto = d.output_height;
    p.rgba.resize(static_cast<std::size_t>(p.ancho) * p.alto * 4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW fila = p.rgba.data() + static_cast<std::size_t>(d.output_scanline) * p.ancho * 4;
        jpeg_read_scanlines(&d, &fila, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

std::optional<Pixeles> decodificar_jpeg(std::string_view b) {
    Pixeles p;
    if (!leer_jpeg(b, p)) return std::nullopt;
    return p;
}

std::optional<Pixeles> decodificar_webp(std::string_view b) {
    WebPBitstreamFeatures f;
    const auto* datos = reinterpret_cast<const std::uint8_t*>(b.data());
    if (WebPGetFeatures(datos, b.size(), &f) != VP8_STATUS_OK) return std::nullopt;
    if (!dentro_del_limite(static_cast<std::uint64_t>(f.width), static_cast<std::uint64_t>(f.height)))
        return std::nullopt;
    Pixeles p;
    p.ancho = static_cast<std::uint32_t>(f.width);
    p.alto = static_cast<std::uint32_t>(f.height);
    p.alfa = f.has_alpha != 0;
    p.rgba.resize(static_cast<std::size_t>(p.ancho) * p.alto * 4);
    if (!WebPDecodeRGBAInto(datos, b.size(), p.rgba.data(), p.rgba.size(), static_cast<int>(p.ancho * 4)))
        return std::nullopt;
    return p;
}

// Area averaging: each target pixel is the mean of the source pixels its box covers, so large
// reductions do not alias. Colour is weighted by alpha, so transparent pixels do not bleed.
Pixeles reducir(const Pixeles& o, std::uint32_t ancho, std::uint32_t alto) {
    Pixeles r;
    r.ancho = ancho;
    r.alto = alto;
    r.alfa = o.alfa;
    r.rgba.resize(static_cast<std::size_t>(ancho) * alto * 4);
    for (std::uint32_t y = 0; y < alto; ++y) {
        const std::uint64_t y0 = static_cast<std::uint64_t>(y) * o.alto / alto;
        std::uint64_t y1 = static_cast<std::uint64_t>(y + 1) * o.alto / alto;
        if (y1 <= y0) y1 = y0 + 1;
        for (std::uint32_t x = 0; x < ancho; ++x) {
            const std::uint64_t x0 = static_cast<std::uint64_t>(x) * o.ancho / ancho;
            std::uint64_t x1 = static_cast<std::uint64_t>(x + 1) * o.ancho / ancho;
            if (x1 <= x0) x1 = x0 + 1;
            std::uint64_t suma[4] = {0, 0, 0, 0};
            std::uint64_t n = 0;
            for (std::uint64_t sy = y0; sy < y1; ++sy) {
                const std::uint8_t* fila = o.rgba.data() + sy * o.ancho * 4;
                for (std::uint64_t sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* px = fila + sx * 4;
                    const std::uint64_t a = px[3];
                    suma[0] += px[0] * a;
                    suma[1] += px[1] * a;
                    suma[2] += px[2] * a;
                    suma[3] += a;
                    ++n;
                }
            }
            std::uint8_t* d = r.rgba.data() + (static_cast<std::size_t>(y) * ancho + x) * 4;
            for (int c = 0; c < 3; ++c) d[c] = suma[3] ? static_cast<std::uint8_t>((suma[c] + suma[3] / 2) / suma[3]) : 0;
            d[3] = static_cast<std::uint8_t>((suma[3] + n / 2) / n);
        }
    }
    return r;
}

std::optional<std::string> codificar_png(const Pixeles& p) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = p.ancho;
    img.height = p.alto;
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t largo = 0;
    if (!png_image_write_to_memory(&img, nullptr, &largo, 0, p.rgba.data(), 0, nullptr)) return std::nullopt;
    std::string r(largo, '\0');
    if (!png_image_write_to_memory(&img, r.data(), &largo, 0, p.rgba.data(), 0, nullptr)) return std::nullopt;
    r.resize(largo);
    return r;
}

bool escribir_jpeg(const Pixeles& p, unsigned char*& salida, unsigned long& largo) {
    jpeg_compress_struct c;
    ErrorJpeg e;
    c.err = jpeg_std_error(&e.base);
    e.base.error_exit = salir_jpeg;
    e.base.output_message = sin_mensajes;
    if (setjmp(e.salto)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &salida, &largo);
    c.image_width = p.ancho;
    c.image_height = p.alto;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 80, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto* fila = const_cast<JSAMPROW>(p.rgba.data() + static_cast<std::size_t>(c.next_scanline) * p.ancho * 4);
        jpeg_write_scanlines(&c, &fila, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

std::optional<std::string> codificar_jpeg(const Pixeles& p) {
    unsigned char* salida = nullptr;
    unsigned long largo = 0;
    const bool ok = escribir_jpeg(p, salida, largo);
    // libjpeg allocates the output with malloc.
    std::unique_ptr<unsigned char, decltype(&std::free)> propio(salida, &std::free);
    if (!ok || !salida) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(salida), largo);
}

std::uint32_t be16(std::string_view b, std::size_t i) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << 8) | static_cast<unsigned char>(b[i + 1]);
}
std::uint32_t be32(std::string_view b, std::size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }
std::uint32_t le16(std::string_view b, std::size_t i) {
    return static_cast<unsigned char>(b[i]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 1])) << 8);
}
std::uint32_t le24(std::string_view b, std::size_t i) {
    return le16(b, i) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 2])) << 16);
}

struct Medidas {
    std::uint64_t ancho = 0, alto = 0;
};

// The size a JPEG states in its frame header, and its number of scans (start-of-scan markers:
// inside entropy-coded data a 0xFF byte is always followed by 0x00 or a restart marker).
std::optional<Medidas> medidas_jpeg(std::string_view b, int& escaneos) {
    escaneos = 0;
    for (std::size_t i = 2; i + 1 < b.size(); ++i)
        if (static_cast<unsigned char>(b[i]) == 0xFF && static_cast<unsigned char>(b[i + 1]) == 0xDA) ++escaneos;
    // The frame header is found by walking the segments, so a thumbnail inside one is not taken
    // for the image.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) return std::nullopt;
        const auto marca = static_cast<unsigned char>(b[i + 1]);
        if (marca == 0xFF) {
            ++i;
            continue;
        }
        if (marca == 0x01 || (marca >= 0xD0 && marca <= 0xD8)) {
            i += 2;
            continue;
        }
        if (marca == 0xDA || marca == 0xD9) return std::nullopt;
        const bool sof = marca >= 0xC0 && marca <= 0xCF && marca != 0xC4 && marca != 0xC8 && marca != 0xCC;
        if (sof) {
            if (i + 9 > b.size()) return std::nullopt;
            return Medidas{be16(b, i + 7), be16(b, i + 5)};
        }
        i += 2 + be16(b, i + 2);
    }
    return std::nullopt;
}

// AVIF states its size in an "ispe" box: version and flags, then width and height.
std::optional<Medidas> medidas_avif(std::string_view b) {
    const auto i = b.find("ispe");
    if (i == std::string_view::npos || i + 16 > b.size()) return std::nullopt;
    return Medidas{be32(b, i + 8), be32(b, i + 12)};
}

std::optional<Medidas> medidas_webp(std::string_view b) {
    if (b.size() < 30) return std::nullopt;
    const auto trozo = b.substr(12, 4);
    if (trozo == "VP8X") return Medidas{le24(b, 24) + 1ull, le24(b, 27) + 1ull};
    if (trozo == "VP8L") {
        const std::uint32_t v = le16(b, 21) | (le16(b, 23) << 16);
        return Medidas{(v & 0x3FFF) + 1ull, ((v >> 14) & 0x3FFF) + 1ull};
    }
    if (trozo == "VP8 ") return Medidas{le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF};
    return std::nullopt;
}

std::optional<std::string> reducir_o_nada(std::string_view bytes, std::uint32_t ancho_max, std::uint32_t alto_max) {
    const std::string original(bytes);
    if (ancho_max == 0 || alto_max == 0) return original;
    auto p = decodificar(bytes);
    if (!p) return std::nullopt;
    std::uint64_t ancho = p->ancho, alto = p->alto;
    if (p->ancho > p->alto && p->ancho > ancho_max) {
        alto = std::max<std::uint64_t>(1, (static_cast<std::uint64_t>(p->alto) * ancho_max + p->ancho / 2) / p->ancho);
        ancho = ancho_max;
    } else if (p->ancho <= p->alto && p->alto > alto_max) {
        ancho = std::max<std::uint64_t>(1, (static_cast<std::uint64_t>(p->ancho) * alto_max + p->alto / 2) / p->alto);
        alto = alto_max;
    } else {
        return original;
    }
    const Pixeles r = reducir(*p, static_cast<std::uint32_t>(ancho), static_cast<std::uint32_t>(alto));
    if (r.alfa) {
        auto png = codificar_png(r);
        if (!png || png->size() >= bytes.size()) return original;
        return *png;
    }
    auto jpeg = codificar_jpeg(r);
    return jpeg ? *jpeg : original;
}

}  // namespace

bool imagen_admisible(std::string_view b) {
    const auto tipo = tipo_imagen(b);
    if (!tipo) return false;
    std::optional<Medidas> m;
    if (*tipo == "image/png") {
        if (b.size() >= 24 && b.substr(12, 4) == "IHDR") m = Medidas{be32(b, 16), be32(b, 20)};
    } else if (*tipo == "image/jpeg") {
        int escaneos = 0;
        m = medidas_jpeg(b, escaneos);
        if (escaneos > kEscaneosMaximos) return false;
    } else if (*tipo == "image/webp") {
        m = medidas_webp(b);
    } else if (*tipo == "image/gif") {
        m = Medidas{le16(b, 6), le16(b, 8)};
    } else if (*tipo == "image/avif") {
        m = medidas_avif(b);
    }
    return m && dentro_del_limite(m->ancho, m->alto);
}

std::optional<std::string> reducir_imagen_ajena(std::string_view bytes, std::uint32_t ancho_max,
                                                std::uint32_t alto_max) {
    if (!imagen_admisible(bytes)) return std::nullopt;
    const auto tipo = tipo_imagen(bytes);
    if (*tipo != "image/png" && *tipo != "image/jpeg" && *tipo != "image/webp") return std::string(bytes);
    // Decoded even when no reduction is due: what the codec refuses never reaches a web view.
    if (ancho_max == 0 || alto_max == 0) ancho_max = alto_max = std::numeric_limits<std::uint32_t>::max();
    return reducir_o_nada(bytes, ancho_max, alto_max);
}

std::optional<Tamano> tamano_declarado(std::string_view b) {
    const auto tipo = tipo_imagen(b);
    if (!tipo) return std::nullopt;
    std::optional<Medidas> m;
    if (*tipo == "image/png") {
        if (b.substr(12, 4) == "IHDR") m = Medidas{be32(b, 16), be32(b, 20)};
    } else if (*tipo == "image/jpeg") {
        int escaneos = 0;
        m = medidas_jpeg(b, escaneos);
    } else if (*tipo == "image/webp") {
        m = medidas_webp(b);
    }
    if (!m || m->ancho == 0 || m->alto == 0 || std::max(m->ancho, m->alto) > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return Tamano{static_cast<std::uint32_t>(m->ancho), static_cast<std::uint32_t>(m->alto)};
}

std::optional<Pixeles> decodificar(std::string_view b) {
    auto tipo = tipo_imagen(b);
    if (!tipo) return std::nullopt;
    if (*tipo == "image/png") return decodificar_png(b);
    if (*tipo == "image/jpeg") return decodificar_jpeg(b);
    if (*tipo == "image/webp") return decodificar_webp(b);
    return std::nullopt;
}

std::optional<Tamano> tamano_decodificado(std::string_view b) {
    auto p = decodificar(b);
    if (!p) return std::nullopt;
    return Tamano{p->ancho, p->alto};
}

std::optional<std::string> tipo_imagen(std::string_view b) {
    if (b.size() < 64) return std::nullopt;
    if (empieza(b, 0, "\xFF\xD8\xFF")) return "image/jpeg";
    if (empieza(b, 0, "\x89PNG")) return "image/png";
    if (empieza(b, 0, "RIFF") && empieza(b, 8, "WEBP")) return "image/webp";
    if (empieza(b, 0, "GIF8")) return "image/gif";
    if (empieza(b, 4, "ftypavif")) return "image/avif";
    return std::nullopt;
}

std::string reducir_imagen(std::string_view bytes, std::uint32_t ancho_max, std::uint32_t alto_max) {
    auto r = reducir_o_nada(bytes, ancho_max, alto_max);
    return r ? std::move(*r) : std::string(bytes);
}

std::string url_datos(std::string_view tipo, std::string_view bytes) {
    std::string b64(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    return "data:" + std::string(tipo) + ";base64," + b64;
}

}  // namespace imagenes
