// Image type by content and the reduced copy: scaled to the box, PNG kept only for alpha and only
// when shorter, JPEG otherwise; anything that cannot be decoded comes back unchanged.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "biblioteca/imagenes.hpp"
#include "imagenes_apoyo.hpp"

namespace {

using apoyo_imagenes::medidas;

std::string relleno(std::string inicio) {
    inicio.resize(64, '\0');
    return inicio;
}

TEST(Imagenes, tipo_por_contenido) {
    struct Caso {
        std::string bytes;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {relleno("\xFF\xD8\xFF\xE0"), "image/jpeg"},
        {relleno("\x89PNG\r\n\x1A\n"), "image/png"},
        {relleno(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp"},
        {relleno(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), std::nullopt},
        {relleno("GIF89a"), "image/gif"},
        {relleno(std::string("\0\0\0\x20", 4) + "ftypavif"), "image/avif"},
        {relleno("BM"), std::nullopt},
        {std::string("\x89PNG\r\n\x1A\n").append(55, '\0'), std::nullopt},  // 63 bytes: too short
        {relleno("<svg"), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes.substr(0, 12));
        EXPECT_EQ(imagenes::tipo_imagen(c.bytes), c.esperado);
    }
}

TEST(Imagenes, reducir_ajusta_a_la_caja_segun_la_orientacion) {
    struct Caso {
        std::uint32_t ancho, alto;
        std::pair<std::uint32_t, std::uint32_t> esperado;
    };
    const Caso casos[] = {
        {2400, 1000, {1200, 500}},  // landscape: to the width
        {1000, 1800, {500, 900}},   // portrait: to the height
        {1800, 1800, {900, 900}},   // square counts as "not wider": to the height
        {5000, 2, {1200, 1}},       // never below one pixel
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.ancho << "x" << c.alto);
        const std::string original = apoyo_imagenes::jpeg(c.ancho, c.alto, 95);
        const std::string r = imagenes::reducir_imagen(original, 1200, 900);
        EXPECT_EQ(imagenes::tipo_imagen(r), "image/jpeg");
        EXPECT_EQ(medidas(r), c.esperado);
    }
}

TEST(Imagenes, sin_alfa_a_jpeg_con_alfa_a_png_si_es_mas_corto) {
    const std::string opaca = apoyo_imagenes::png(2000, 1000, false);
    const std::string r1 = imagenes::reducir_imagen(opaca, 1200, 900);
    EXPECT_EQ(imagenes::tipo_imagen(r1), "image/jpeg");
    EXPECT_EQ(medidas(r1), (std::pair<std::uint32_t, std::uint32_t>{1200, 600}));

    const std::string transparente = apoyo_imagenes::png(2000, 1000, true);
    const std::string r2 = imagenes::reducir_imagen(transparente, 1200, 900);
    EXPECT_EQ(imagenes::tipo_imagen(r2), "image/png");
    EXPECT_EQ(medidas(r2), (std::pair<std::uint32_t, std::uint32_t>{1200, 600}));
}

TEST(Imagenes, sin_cambios_si_no_hace_falta_o_no_se_puede) {
    const std::string pequena = apoyo_imagenes::png(300, 200, false);
    EXPECT_EQ(imagenes::reducir_imagen(pequena, 1200, 900), pequena);
    const std::string basura = relleno("\x89PNG\r\n\x1A\n") + std::string(500, 'x');
    EXPECT_EQ(imagenes::reducir_imagen(basura, 1200, 900), basura);
    std::string cortada = apoyo_imagenes::jpeg(2400, 1000, 90);
    cortada.resize(cortada.size() / 3);
    // A truncated JPEG may decode partly; whatever comes back is either the input or a real JPEG.
    const std::string r = imagenes::reducir_imagen(cortada, 1200, 900);
    EXPECT_TRUE(r == cortada || imagenes::tipo_imagen(r) == "image/jpeg");
}

TEST(Imagenes, una_cabecera_enorme_no_se_decodifica) {
    // A valid PNG whose header claims 100000 × 100000 pixels: refused before any allocation.
    std::string p = apoyo_imagenes::png(4000, 10, false);
    auto poner = [&](std::size_t en, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[en + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    poner(16, 100000);
    poner(20, 100000);
    poner(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(p.data() + 12), 17)));
    EXPECT_EQ(imagenes::reducir_imagen(p, 1200, 900), p);
}

// What may reach a web view, from the headers alone.
TEST(Imagenes, admisible_por_sus_cabeceras) {
    struct Caso {
        const char* que;
        std::string bytes;
        bool admisible;
    };
    const Caso casos[] = {
        {"a real PNG", apoyo_imagenes::png(300, 200, false), true},
        {"a real JPEG", apoyo_imagenes::jpeg(300, 200, 80), true},
        {"a PNG claiming 20000 x 20000", apoyo_imagenes::png_que_dice(20000, 20000), false},
        {"a PNG claiming 8000 x 5000", apoyo_imagenes::png_que_dice(8000, 5000), true},
        {"a PNG claiming a zero width", apoyo_imagenes::png_que_dice(0, 10), false},
        {"a progressive JPEG", apoyo_imagenes::jpeg_progresivo(64, 64, 0), true},
        {"a progressive JPEG of 200 scans", apoyo_imagenes::jpeg_progresivo(64, 64, 190), false},
        {"a GIF claiming 65535 x 65535", relleno(std::string("GIF89a\xFF\xFF\xFF\xFF", 10)), false},
        {"a GIF of 640 x 480", relleno(std::string("GIF89a\x80\x02\xE0\x01", 10)), true},
        {"a WebP VP8X claiming 16384 x 16384",
         relleno(std::string("RIFF\0\0\0\0WEBPVP8X\x0A\0\0\0\0\0\0\0\xFF\x3F\0\xFF\x3F\0", 30)), false},
        {"an AVIF without its size", relleno(std::string("\0\0\0\x1C" "ftypavif", 12)), false},
        {"not an image", std::string(100, 'x'), false},
    };
    for (const auto& c : casos) EXPECT_EQ(imagenes::imagen_admisible(c.bytes), c.admisible) << c.que;
}

// The decoder itself stops past the scan bound: the image comes back unreduced, and the copy for
// a web view is refused.
TEST(Imagenes, un_jpeg_de_miles_de_escaneos_no_se_decodifica) {
    const std::string normal = apoyo_imagenes::jpeg_progresivo(400, 400, 0);
    EXPECT_NE(imagenes::reducir_imagen(normal, 16, 12), normal);
    const std::string bomba = apoyo_imagenes::jpeg_progresivo(400, 400, 400);
    EXPECT_EQ(imagenes::reducir_imagen(bomba, 16, 12), bomba);
    EXPECT_FALSE(imagenes::reducir_imagen_ajena(bomba, 16, 12));
    EXPECT_FALSE(imagenes::reducir_imagen_ajena(apoyo_imagenes::png_que_dice(20000, 20000), 1920, 900));
    // A broken image of a type the codec reads is refused; one it does not read passes as it is.
    const std::string rota = relleno(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24));
    ASSERT_TRUE(imagenes::imagen_admisible(rota));
    EXPECT_FALSE(imagenes::reducir_imagen_ajena(rota, 1920, 900));
    const std::string gif = relleno(std::string("GIF89a\x80\x02\xE0\x01", 10));
    EXPECT_EQ(imagenes::reducir_imagen_ajena(gif, 1920, 900), gif);
}

TEST(Imagenes, url_de_datos_en_base64_estandar) {
    EXPECT_EQ(imagenes::url_datos("image/png", std::string("\xFB\xFF", 2)), "data:image/png;base64,+/8=");
    EXPECT_EQ(imagenes::url_datos("image/jpeg", ""), "data:image/jpeg;base64,");
}

}  // namespace
