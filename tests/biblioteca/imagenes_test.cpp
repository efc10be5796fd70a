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

TEST(Imagenes, url_de_datos_en_base64_estandar) {
    EXPECT_EQ(imagenes::url_datos("image/png", std::string("\xFB\xFF", 2)), "data:image/png;base64,+/8=");
    EXPECT_EQ(imagenes::url_datos("image/jpeg", ""), "data:image/jpeg;base64,");
}

}  // namespace
