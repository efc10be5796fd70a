// The HUD's lines drawn into a picture: sizes and spacing from the letter size, the box, the
// outline, the opacities and the colours, read back from the pixels.
#include "hud/dibujo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "hud/mirilla.hpp"

namespace prueba_dibujo_hud {

using hud::Hud;
using hud::Linea;

std::uint32_t alfa(std::uint32_t p) { return p >> 24; }
std::uint32_t rgb(std::uint32_t p) { return p & 0xFFFFFF; }
std::uint32_t px(const hud::Imagen& im, std::int32_t i, std::int32_t j) {
    return im.pixeles[static_cast<std::size_t>(j) * im.ancho + i];
}

// Letters only: no box, no outline.
Hud solo_letras() {
    Hud h;
    h.fondo = 0;
    h.sombra = false;
    return h;
}

TEST(MirillaColor, textos_de_color) {
    struct Caso {
        const char* texto;
        std::uint32_t esperado;
    } casos[] = {{"#ff8800", 0xFF8800}, {"#07080F", 0x07080F}, {"red", 0xFFFFFF},   {"ff8800", 0xFFFFFF},
                 {"#ff880", 0xFFFFFF},  {"#gg8800", 0xFFFFFF}, {"", 0xFFFFFF},      {"#ff88000", 0xFFFFFF}};
    for (const auto& c : casos) EXPECT_EQ(mirilla::color_rgb(c.texto), c.esperado) << c.texto;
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
    // A radius of 0 gives no rounding (the corner at half the box's opacity, the soft edge).
    Hud recta = cien;
    recta.radio = 0;
    EXPECT_EQ(alfa(px(*hud::dibujar(recta, {{"", "", "1"}}), 0, 0)), 128u);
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

TEST(DibujarHud, un_texto_desmedido_no_da_dibujo) {
    EXPECT_FALSE(hud::dibujar(Hud{}, {{"", "", std::string(5000, 'M')}}));
    EXPECT_TRUE(hud::dibujar(Hud{}, {{"", "", std::string(50, 'M')}}));
}

}  // namespace prueba_dibujo_hud
