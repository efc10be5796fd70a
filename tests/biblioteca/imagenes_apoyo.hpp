/*
 * Builds PNG, JPEG and WebP files in memory from generated or given RGBA pixels, and reads
 * dimensions back so a test can check a result. Pixels travel as tightly packed rows of four
 * bytes, top row first, and encoded files come back as byte strings. Two builders start from valid
 * output and patch its bytes: one rewrites a PNG header and its checksum, the other repeats a JPEG
 * scan. The functions share no state, and the pixel vector must hold width × height × 4 bytes,
 * since the encoders don't check it.
 */
#pragma once
// Real images for the image and cover tests, made with the same codecs the program reads.
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace apoyo_imagenes {

// RGBA pixels: a smooth gradient, or noise that no codec can squeeze (a large file).
inline std::vector<std::uint8_t> pixeles(std::uint32_t ancho, std::uint32_t alto, bool ruido, std::uint8_t alfa = 255) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(ancho) * alto * 4);
    // The fixed seed gives the same noise on every run, so encoded sizes don't vary between runs.
    std::mt19937 azar(7);
    for (std::uint32_t y = 0; y < alto; ++y)
        for (std::uint32_t x = 0; x < ancho; ++x) {
            // The cast comes before the product, so the offset is computed in size_t and not in 32
            // bits.
            std::uint8_t* d = p.data() + (static_cast<std::size_t>(y) * ancho + x) * 4;
            if (ruido) {
                const auto v = azar();
                d[0] = static_cast<std::uint8_t>(v);
                d[1] = static_cast<std::uint8_t>(v >> 8);
                d[2] = static_cast<std::uint8_t>(v >> 16);
            } else {
                // Integer division keeps the ramp just under 255: at width 300 the last column
                // gives 299 * 255 / 300 = 254.
                d[0] = static_cast<std::uint8_t>(x * 255 / ancho);
                d[1] = static_cast<std::uint8_t>(y * 255 / alto);
                d[2] = 90;
            }
            d[3] = alfa;
        }
    return p;
}

// `ancho` × `alto` of one straight RGBA colour.
inline std::vector<std::uint8_t> liso(std::uint32_t ancho, std::uint32_t alto, std::uint32_t rgba) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(ancho) * alto * 4);
    // The colour reads as 0xRRGGBBAA: 0xFF000080 is stored as FF 00 00 80, a half-transparent red.
    for (std::size_t i = 0; i < p.size(); i += 4)
        for (int c = 0; c < 4; ++c) p[i + c] = static_cast<std::uint8_t>(rgba >> (24 - 8 * c));
    return p;
}

// These pixels (straight RGBA) as an RGBA PNG.
inline std::string png_rgba(std::uint32_t ancho, std::uint32_t alto, const std::vector<std::uint8_t>& rgba) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = ancho;
    img.height = alto;
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t largo = 0;
    // With a null buffer libpng only reports the size in `largo`; the second call writes into a
    // string of that size. A row stride of 0 means packed rows.
    png_image_write_to_memory(&img, nullptr, &largo, 0, rgba.data(), 0, nullptr);
    std::string r(largo, '\0');
    png_image_write_to_memory(&img, r.data(), &largo, 0, rgba.data(), 0, nullptr);
    r.resize(largo);
    return r;
}

// These pixels (straight RGBA) as a lossless WebP with alpha.
inline std::string webp_rgba(std::uint32_t ancho, std::uint32_t alto, const std::vector<std::uint8_t>& rgba) {
    std::uint8_t* salida = nullptr;
    const std::size_t largo = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(ancho), static_cast<int>(alto),
                                                     static_cast<int>(ancho * 4), &salida);
    // The bytes are copied before the buffer, which the encoder allocated, goes back through
    // WebPFree.
    std::string r(reinterpret_cast<const char*>(salida), largo);
    WebPFree(salida);
    return r;
}

inline std::string png(std::uint32_t ancho, std::uint32_t alto, bool alfa, bool ruido = false) {
    auto p = pixeles(ancho, alto, ruido, alfa ? 128 : 255);
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = ancho;
    img.height = alto;
    img.format = alfa ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb;
    const void* datos = p.data();
    // Opaque images drop the fourth byte, so the PNG has no alpha channel at all, rather than one
    // full of 255. `datos` is pointed at `rgb` only once it is filled, as growth could move its
    // storage.
    if (!alfa) {
        rgb.reserve(p.size() / 4 * 3);
        for (std::size_t i = 0; i < p.size(); i += 4) rgb.insert(rgb.end(), {p[i], p[i + 1], p[i + 2]});
        datos = rgb.data();
    }
    png_alloc_size_t largo = 0;
    png_image_write_to_memory(&img, nullptr, &largo, 0, datos, 0, nullptr);
    std::string r(largo, '\0');
    png_image_write_to_memory(&img, r.data(), &largo, 0, datos, 0, nullptr);
    r.resize(largo);
    return r;
}

// These pixels (RGBA, alpha ignored) as a baseline JPEG.
inline std::string jpeg_rgba(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> p, int calidad = 90) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // Starting from null and 0 makes libjpeg allocate the buffer with malloc and grow it; the
    // caller frees it.
    unsigned char* salida = nullptr;
    unsigned long largo = 0;
    jpeg_mem_dest(&c, &salida, &largo);
    c.image_width = ancho;
    c.image_height = alto;
    c.input_components = 4;
    // Must be set before jpeg_set_defaults, which picks the file's colour space from it. This
    // four-byte layout is a libjpeg-turbo extension.
    c.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, calidad, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW fila = p.data() + static_cast<std::size_t>(c.next_scanline) * ancho * 4;
        jpeg_write_scanlines(&c, &fila, 1);
    }
    // Finishing flushes the last bytes and sets the final `salida` and `largo`, so both are read
    // only afterwards.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string r(reinterpret_cast<const char*>(salida), largo);
    std::free(salida);
    return r;
}

inline std::string jpeg(std::uint32_t ancho, std::uint32_t alto, int calidad, bool ruido = false) {
    return jpeg_rgba(ancho, alto, pixeles(ancho, alto, ruido), calidad);
}

// The PNG chunk checksum (CRC-32, reflected 0xEDB88320).
inline std::uint32_t crc_png(const char* datos, std::size_t largo) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < largo; ++i) {
        // Without the unsigned cast a byte such as 0x89 could sign-extend and flip the upper 24
        // bits too.
        c ^= static_cast<unsigned char>(datos[i]);
        // `0u - (c & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// A valid small PNG whose header claims another size (the header's checksum made to match).
inline std::string png_que_dice(std::uint32_t ancho, std::uint32_t alto) {
    std::string p = png(40, 10, false);
    auto poner = [&](std::size_t en, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[en + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // Offsets follow the 8-byte signature and the 4-byte chunk length: type at 12, width at 16,
    // height at 20, checksum at 29. Values are big-endian, so 20000 becomes 00 00 4E 20.
    poner(16, ancho);
    poner(20, alto);
    // Goes last because the checksum covers the new sizes: 4 bytes of type plus 13 of header data.
    poner(29, crc_png(p.data() + 12, 17));
    return p;
}

// A progressive JPEG whose last scan is repeated `repetidas` more times: each repeat is one more
// pass for the decoder (it warns and goes on).
inline std::string jpeg_progresivo(std::uint32_t ancho, std::uint32_t alto, int repetidas) {
    auto p = pixeles(ancho, alto, false);
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* salida = nullptr;
    unsigned long largo = 0;
    jpeg_mem_dest(&c, &salida, &largo);
    c.image_width = ancho;
    c.image_height = alto;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    // Has to follow jpeg_set_defaults, which clears any scan script. For a colour image the script
    // has 10 scans, so 190 repeats make 200.
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW fila = p.data() + static_cast<std::size_t>(c.next_scanline) * ancho * 4;
        jpeg_write_scanlines(&c, &fila, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string r(reinterpret_cast<const char*>(salida), largo);
    std::free(salida);
    // FF DA opens a scan. Inside compressed data an FF is followed by a stuffed 00, so the last
    // match is a real marker.
    const auto ultima = r.rfind("\xFF\xDA");
    const auto fin = r.size() - 2;  // the end-of-image marker
    const std::string escaneo = r.substr(ultima, fin - ultima);
    std::string extra;
    for (int i = 0; i < repetidas; ++i) extra += escaneo;
    // The copies go before the end marker, where the decoder would stop reading.
    r.insert(fin, extra);
    return r;
}

// Width and height of a PNG or JPEG, read back with the codecs.
inline std::optional<std::pair<std::uint32_t, std::uint32_t>> medidas(const std::string& b) {
    if (b.size() > 4 && b.compare(0, 4, "\x89PNG") == 0) {
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&img, b.data(), b.size())) return std::nullopt;
        std::pair<std::uint32_t, std::uint32_t> r{img.width, img.height};
        // Only the header was read, so the decoder state is still allocated and has to be released
        // here.
        png_image_free(&img);
        return r;
    }
    // Whatever lacks the PNG signature is taken for a JPEG. The standard error manager exits the
    // process on a fatal error, so nullopt comes only from the PNG branch.
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned long>(b.size()));
    jpeg_read_header(&d, TRUE);
    std::pair<std::uint32_t, std::uint32_t> r{d.image_width, d.image_height};
    jpeg_destroy_decompress(&d);
    return r;
}

}  // namespace apoyo_imagenes
