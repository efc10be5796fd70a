// The HUD's lines drawn into a picture: sizes and spacing from the letter size, the box, the
// outline, the opacities and the colours, read back from the pixels.
#include "hud/dibujo.hpp"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "apoyo/rutas.hpp"

namespace prueba_dibujo_hud {

namespace fs = std::filesystem;
using hud::Hud;
using hud::Linea;

std::uint32_t alfa(std::uint32_t p) { return p >> 24; }
std::uint32_t rgb(std::uint32_t p) { return p & 0xFFFFFF; }
std::uint32_t px(const hud::Imagen& im, std::int32_t i, std::int32_t j) {
    return im.pixeles[static_cast<std::size_t>(j) * im.ancho + i];
}

// A picture as a PNG of its four bytes per pixel in the order R, G, B, A as stored (premultiplied).
void escribir_png(const fs::path& ruta, const hud::Imagen& im) {
    fs::create_directories(ruta.parent_path());
    std::FILE* f = std::fopen(ruta.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(im.ancho), static_cast<png_uint_32>(im.alto), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<png_byte> fila(static_cast<std::size_t>(im.ancho) * 4);
    for (std::int32_t j = 0; j < im.alto; ++j) {
        for (std::int32_t i = 0; i < im.ancho; ++i) {
            const auto p = px(im, i, j);
            fila[i * 4 + 0] = static_cast<png_byte>(p >> 16);
            fila[i * 4 + 1] = static_cast<png_byte>(p >> 8);
            fila[i * 4 + 2] = static_cast<png_byte>(p);
            fila[i * 4 + 3] = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, fila.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

std::optional<hud::Imagen> leer_png(const fs::path& ruta) {
    std::FILE* f = std::fopen(ruta.c_str(), "rb");
    if (!f) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    hud::Imagen im;
    im.ancho = static_cast<std::int32_t>(png_get_image_width(png, info));
    im.alto = static_cast<std::int32_t>(png_get_image_height(png, info));
    const bool rgba = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8;
    std::vector<png_byte> fila(static_cast<std::size_t>(im.ancho) * 4);
    if (rgba && im.ancho > 0 && im.ancho <= 4096 && im.alto > 0 && im.alto <= 4096) {
        im.pixeles.resize(static_cast<std::size_t>(im.ancho) * im.alto);
        for (std::int32_t j = 0; j < im.alto; ++j) {
            png_read_row(png, fila.data(), nullptr);
            for (std::int32_t i = 0; i < im.ancho; ++i)
                im.pixeles[static_cast<std::size_t>(j) * im.ancho + i] =
                    std::uint32_t{fila[i * 4 + 3]} << 24 | std::uint32_t{fila[i * 4]} << 16 | std::uint32_t{fila[i * 4 + 1]} << 8 |
                    fila[i * 4 + 2];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    if (!rgba || im.pixeles.empty()) return std::nullopt;
    return im;
}

// Letters only: no box, no outline.
Hud solo_letras() {
    Hud h;
    h.fondo = 0;
    h.sombra = false;
    return h;
}

TEST(DibujarHud, sin_lineas_no_hay_dibujo) { EXPECT_FALSE(hud::dibujar(Hud{}, {})); }

TEST(DibujarHud, letras_en_sus_colores_y_transparente_alrededor) {
    const auto im = hud::dibujar(solo_letras(), {{"CPU", "#ff8800", "100 %"}});
    ASSERT_TRUE(im);
    ASSERT_EQ(im->pixeles.size(), static_cast<std::size_t>(im->ancho) * im->alto);
    EXPECT_EQ(px(*im, 0, 0), 0u) << "the margin is transparent without a box";
    bool etiqueta = false, valor = false;
    for (auto p : im->pixeles) {
        if (alfa(p) == 255 && rgb(p) == 0xFF8800) etiqueta = true;
        if (alfa(p) == 255 && rgb(p) == 0xFFFFFF) valor = true;
        // Premultiplied: no channel above alpha.
        ASSERT_LE(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}), alfa(p));
    }
    EXPECT_TRUE(etiqueta) << "the label in its colour";
    EXPECT_TRUE(valor) << "the value in the layout's";
}

TEST(DibujarHud, el_tamano_de_letra_se_queda_entre_8_y_48) {
    const std::vector<Linea> l = {{"FPS", "#00ff00", "144"}};
    auto con = [&](std::uint32_t tam) {
        Hud h;
        h.tam = tam;
        return *hud::dibujar(h, l);
    };
    EXPECT_EQ(con(60).pixeles, con(48).pixeles);
    EXPECT_EQ(con(4).pixeles, con(8).pixeles);
    EXPECT_GT(con(48).alto, con(16).alto);
}

TEST(DibujarHud, margen_y_separacion_con_letra_16) {
    // t = 16: margin 8 (8.8 cut), row gap 2 (2.4 cut).
    Hud h = solo_letras();
    const auto una = *hud::dibujar(h, {{"", "", "88"}});
    const auto dos = *hud::dibujar(h, {{"", "", "88"}, {"", "", "88"}});
    const auto tres = *hud::dibujar(h, {{"", "", "88"}, {"", "", "88"}, {"", "", "88"}});
    const std::int32_t linea_y_hueco = tres.alto - dos.alto;
    EXPECT_EQ(dos.alto - una.alto, linea_y_hueco);
    // One line: h + 2p; each more: h + g. With p = 8 and g = 2, h = H1 - 16 and H2 - H1 = h + 2.
    EXPECT_EQ(una.alto - 16 + 2, linea_y_hueco);
    // The value alone starts at the margin: the first inked column is at 8 or just after it.
    std::int32_t primera = una.ancho;
    for (std::int32_t j = 0; j < una.alto; ++j)
        for (std::int32_t i = 0; i < una.ancho; ++i)
            if (alfa(px(una, i, j)) > 0) primera = std::min(primera, i);
    EXPECT_GE(primera, 8);
    EXPECT_LE(primera, 11);

    // Horizontal: one row as high as one vertical line; the second line's label 2p after the
    // first value, so wider than the two lines side by side with nothing between.
    h.horizontal = true;
    const auto fila = *hud::dibujar(h, {{"FPS", "#ffffff", "144"}, {"CPU", "#ffffff", "35 %"}});
    EXPECT_EQ(fila.alto, una.alto);
    h.horizontal = false;
    const auto a = *hud::dibujar(h, {{"FPS", "#ffffff", "144"}});
    const auto b = *hud::dibujar(h, {{"CPU", "#ffffff", "35 %"}});
    // Each alone is p + label + p + value + p; side by side they share nothing but gain 2p.
    EXPECT_EQ(fila.ancho, a.ancho + b.ancho);
}

TEST(DibujarHud, caja_redondeada_con_su_opacidad) {
    Hud h;
    h.sombra = false;
    const auto im = *hud::dibujar(h, {{"", "", "1"}});
    // Default box: #07080f at 55 %; r = 7.2 at t = 16, so the corner pixel is clear and a pixel
    // on the left edge half way down is the box's colour at full box opacity.
    EXPECT_EQ(alfa(px(im, 0, 0)), 0u);
    const auto borde = px(im, 1, im.alto / 2);
    EXPECT_EQ(alfa(borde), static_cast<std::uint32_t>(std::lround(0.55 * 255)));
    EXPECT_EQ(rgb(borde), static_cast<std::uint32_t>(std::lround(0x07 * 0.55)) << 16 |
                              static_cast<std::uint32_t>(std::lround(0x08 * 0.55)) << 8 |
                              static_cast<std::uint32_t>(std::lround(0x0f * 0.55)));
    // Over 100 % behaves as 100 %; no box at 0.
    Hud llena = h, cien = h;
    llena.fondo = 150;
    cien.fondo = 100;
    EXPECT_EQ(hud::dibujar(llena, {{"", "", "1"}})->pixeles, hud::dibujar(cien, {{"", "", "1"}})->pixeles);
    EXPECT_EQ(alfa(px(*hud::dibujar(cien, {{"", "", "1"}}), 1, im.alto / 2)), 255u);
    // A radius of 0 gives square corners at the box's full opacity, the corner pixel included.
    Hud recta = cien;
    recta.radio = 0;
    EXPECT_EQ(alfa(px(*hud::dibujar(recta, {{"", "", "1"}}), 0, 0)), 255u);
}

TEST(DibujarHud, contorno_y_opacidad_de_las_letras) {
    const std::vector<Linea> l = {{"", "", "H"}};
    Hud sin = solo_letras();
    Hud con = sin;
    con.sombra = true;
    const auto a = *hud::dibujar(sin, l);
    const auto b = *hud::dibujar(con, l);
    ASSERT_EQ(a.ancho, b.ancho);
    // A clear pixel next to a fully inked one gets black at 0.85.
    bool visto = false;
    for (std::int32_t j = 1; j + 1 < a.alto && !visto; ++j)
        for (std::int32_t i = 1; i + 1 < a.ancho && !visto; ++i) {
            if (alfa(px(a, i, j)) != 0) continue;
            bool junto = false;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) junto = junto || alfa(px(a, i + di, j + dj)) == 255;
            if (!junto) continue;
            visto = true;
            EXPECT_EQ(px(b, i, j), static_cast<std::uint32_t>(std::lround(0.85 * 255)) << 24);
        }
    EXPECT_TRUE(visto);

    // Letters at 50 %: a fully covered pixel is half transparent; under 10 % behaves as 10 %.
    Hud media = sin;
    media.opacidad_texto = 50;
    const auto m = *hud::dibujar(media, l);
    std::uint32_t max_alfa = 0;
    for (auto p : m.pixeles) max_alfa = std::max(max_alfa, alfa(p));
    EXPECT_EQ(max_alfa, 128u);
    Hud cinco = sin, diez = sin;
    cinco.opacidad_texto = 5;
    diez.opacidad_texto = 10;
    EXPECT_EQ(hud::dibujar(cinco, l)->pixeles, hud::dibujar(diez, l)->pixeles);
}

TEST(DibujarHud, color_ilegible_en_blanco_y_texto_sin_marcado) {
    const auto im = *hud::dibujar(solo_letras(), {{"<b>x</b>", "red", ""}});
    bool blanco = false;
    for (auto p : im.pixeles) blanco = blanco || (alfa(p) == 255 && rgb(p) == 0xFFFFFF);
    EXPECT_TRUE(blanco);
    // The markup is drawn as text, so the label is wider than "x" alone.
    EXPECT_GT(im.ancho, hud::dibujar(solo_letras(), {{"x", "red", ""}})->ancho + 20);
}

// With a fixed font: the margin p and gap g from the letter size, cut, at 8, 16 and 48. A line
// with nothing in it is 2p wide; one line is 2p + h high, each more adds h + g.
TEST(DibujarHud, margen_y_separacion_a_8_16_y_48_con_una_fuente_fija) {
    struct Caso {
        std::uint32_t tam;
        std::int32_t p, g;
    } casos[] = {{8, 4, 1}, {16, 8, 2}, {48, 26, 7}};
    for (const auto& c : casos) {
        Hud h = solo_letras();
        h.fuente = "DejaVu Sans";
        h.tam = c.tam;
        const auto vacia = *hud::dibujar(h, {{"", "", ""}});
        EXPECT_EQ(vacia.ancho, 2 * c.p) << c.tam;
        const auto una = *hud::dibujar(h, {{"", "", "Ag"}});
        const auto dos = *hud::dibujar(h, {{"", "", "Ag"}, {"", "", "Ag"}});
        EXPECT_EQ(una.alto - (dos.alto - una.alto), 2 * c.p - c.g) << c.tam;
        h.horizontal = true;
        EXPECT_EQ(hud::dibujar(h, {{"FPS", "#fff", "1"}, {"CPU", "#fff", "2"}})->alto, una.alto) << c.tam;
    }
}

TEST(DibujarHud, caja_recta_con_fondo_100_entera_y_opaca) {
    for (bool horizontal : {false, true}) {
        Hud h;
        h.fuente = "DejaVu Sans";
        h.radio = 0;
        h.fondo = 100;
        h.horizontal = horizontal;
        const auto im = *hud::dibujar(h, {{"FPS", "#2ee6a0", "144"}, {"", "", "6.9 ms"}});
        for (auto p : im.pixeles) ASSERT_EQ(alfa(p), 255u) << "every pixel of the box, corners too";
    }
}

// A few layouts drawn with a fixed font against their pictures in tests/fixtures/hud, within one
// step per channel (KESTRUN_GRABAR_DIBUJOS=1 writes them anew). The symbols the default face lacks
// come from the fonts the system falls back on.
TEST(DibujarHud, dibujos_de_referencia) {
    auto con = [](auto cambiar) {
        Hud h;
        h.fuente = "DejaVu Sans";
        cambiar(h);
        return h;
    };
    struct Caso {
        const char* nombre;
        Hud h;
        std::vector<Linea> lineas;
    } casos[] = {
        {"vertical_16", con([](Hud&) {}), {{"FPS", "#2ee6a0", "144  6.9 ms"}, {"CPU", "#3d9bff", "35 %  4200 MHz"}}},
        {"horizontal_8", con([](Hud& h) {
             h.tam = 8;
             h.horizontal = true;
         }),
         {{"FPS", "#2ee6a0", "144"}, {"GPU", "#ff9000", "71 °C"}}},
        {"grande_48", con([](Hud& h) {
             h.tam = 48;
             h.sombra = false;
             h.opacidad_texto = 50;
         }),
         {{"", "", "Ag"}}},
        {"recta_sin_fondo", con([](Hud& h) {
             h.radio = 0;
             h.fondo = 0;
         }),
         {{"REC", "#ff3b3b", "● 1:02:03"}}},
        {"simbolos", con([](Hud& h) { h.fuente = "Segoe UI"; }), {{"⚠ CALOR", "#ff7a1a", "GPU 88 °C"}, {"BAT", "#c6f432", "15 %  ⚡  —"}}},
    };
    const bool grabar = std::getenv("KESTRUN_GRABAR_DIBUJOS") && std::string(std::getenv("KESTRUN_GRABAR_DIBUJOS")) == "1";
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto im = hud::dibujar(c.h, c.lineas);
        ASSERT_TRUE(im);
        const fs::path ruta = fs::path(apoyo::carpeta_fixtures()) / "hud" / (std::string(c.nombre) + ".png");
        if (grabar) escribir_png(ruta, *im);
        const auto ref = leer_png(ruta);
        ASSERT_TRUE(ref) << ruta;
        ASSERT_EQ(ref->ancho, im->ancho);
        ASSERT_EQ(ref->alto, im->alto);
        int fuera = 0;
        for (std::size_t k = 0; k < im->pixeles.size(); ++k)
            for (int b = 0; b < 32; b += 8) {
                const int x = static_cast<int>((im->pixeles[k] >> b) & 0xFF), y = static_cast<int>((ref->pixeles[k] >> b) & 0xFF);
                if (std::abs(x - y) > 1) ++fuera;
            }
        EXPECT_EQ(fuera, 0) << "channels off by more than one step";
    }
}

TEST(DibujarHud, un_texto_desmedido_no_da_dibujo) {
    EXPECT_FALSE(hud::dibujar(Hud{}, {{"", "", std::string(5000, 'M')}}));
    EXPECT_TRUE(hud::dibujar(Hud{}, {{"", "", std::string(50, 'M')}}));
}

}  // namespace prueba_dibujo_hud
