// Game icons from small real executables built here: a PE32+ with a resource section holding
// icon groups and their images (DIB or PNG).
#include "biblioteca/icono_pe.hpp"

#include <gtest/gtest.h>

#include "apoyo/crecimiento_lineal.hpp"
#include "pe_iconos.hpp"

namespace {

using biblioteca::icono_pe::Imagen;
using namespace apoyo_pe;

const std::uint8_t* px(const Imagen& i, std::uint32_t x, std::uint32_t y) { return &i.rgba[(y * i.ancho + x) * 4]; }

TEST(IconoPe, dib_de_32_bits_a_128_con_filas_en_su_sitio) {
    auto img = dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); });
    std::string pe = pe_con_iconos({{1, 16, 32, img}});
    auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->ancho, 128u);
    ASSERT_EQ(r->alto, 128u);
    EXPECT_EQ(std::vector<std::uint8_t>(px(*r, 3, 2), px(*r, 3, 2) + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(px(*r, 100, 125), px(*r, 100, 125) + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST(IconoPe, sin_ningun_alfa_sale_opaco_y_con_alfa_se_respeta) {
    // 24 bits: no alpha at all.
    auto sin = dib(32, 24, [](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{10, 20, 30, 0}; });
    auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos({{1, 32, 24, sin}})));
    ASSERT_TRUE(r);
    for (std::size_t i = 3; i < r->rgba.size(); i += 4) ASSERT_EQ(r->rgba[i], 255);
    EXPECT_EQ(r->rgba[0], 30);
    EXPECT_EQ(r->rgba[2], 10);

    // 32 bits with a transparent half keeps it.
    auto medio = dib(32, 32, [](std::uint32_t x, std::uint32_t) {
        return x < 16 ? std::array<std::uint8_t, 4>{0, 255, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    });
    r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos({{1, 32, 32, medio}})));
    ASSERT_TRUE(r);
    EXPECT_EQ(px(*r, 0, 0)[3], 255);
    EXPECT_EQ(px(*r, 127, 0)[3], 0);
}

TEST(IconoPe, elige_la_imagen_mas_cercana_a_128) {
    auto de_color = [](std::uint32_t w, std::uint8_t g) {
        return dib(w, 32, [g](std::uint32_t, std::uint32_t) { return std::array<std::uint8_t, 4>{0, g, 0, 255}; });
    };
    struct Caso {
        std::vector<Icono> iconos;
        std::uint8_t verde;
    } casos[] = {
        {{{1, 16, 32, de_color(16, 16)}, {2, 0, 32, de_color(256, 200)}, {3, 48, 32, de_color(48, 48)}}, 200},
        {{{1, 16, 32, de_color(16, 16)}, {2, 48, 32, de_color(48, 48)}, {3, 32, 32, de_color(32, 32)}}, 48},
        {{{7, 48, 8, de_color(48, 1)}, {9, 48, 32, de_color(48, 99)}}, 99},
    };
    for (const auto& c : casos) {
        auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos(c.iconos)));
        ASSERT_TRUE(r);
        EXPECT_EQ(px(*r, 64, 64)[1], c.verde);
    }
}

TEST(IconoPe, imagen_png_dentro_del_recurso) {
    Imagen i;
    i.ancho = i.alto = 64;
    i.rgba.assign(64 * 64 * 4, 0);
    for (std::size_t p = 0; p < i.rgba.size(); p += 4) i.rgba[p + 2] = 255, i.rgba[p + 3] = 128;
    auto png = biblioteca::icono_pe::codificar_png(i);
    ASSERT_TRUE(png);
    auto r = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe_con_iconos({{1, 64, 32, *png}})));
    ASSERT_TRUE(r);
    EXPECT_EQ(px(*r, 5, 5)[2], 255);
    EXPECT_EQ(px(*r, 5, 5)[3], 128);
    // And the PNG written back reads as the same pixels.
    auto otra = biblioteca::icono_pe::leer_png(*biblioteca::icono_pe::codificar_png(*r));
    ASSERT_TRUE(otra);
    EXPECT_EQ(otra->rgba, r->rgba);
}

TEST(IconoPe, archivos_cortados_o_sin_iconos_no_dan_nada) {
    auto img = dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); });
    std::string pe = pe_con_iconos({{1, 16, 32, img}});
    for (std::size_t n = 0; n < pe.size(); n += 7)
        EXPECT_FALSE(biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(pe.substr(0, n)))) << n;
    // Offsets that point far outside, a huge directory count, a group that names a missing icon.
    struct Caso {
        std::size_t pos;
        std::uint32_t valor;
    } rotos[] = {{0x3C, 0xFFFFFFF0u}, {0x200 + 20, 0x8FFFFFFFu}, {0x200 + 14, 0xFFFFu}, {0x46, 0}};
    for (const auto& c : rotos) {
        std::string malo = pe;
        u32(malo, c.pos, c.valor);
        (void)biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(malo));
    }
    std::string sin_icono = pe_con_iconos({});
    EXPECT_FALSE(biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(sin_icono)));
    EXPECT_FALSE(biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria("MZ not an executable")));
    EXPECT_FALSE(biblioteca::icono_pe::decodificar_icono(std::string(40, '\xff')));
}

// A group of n icons whose images are all empty, so every one is tried: eight times the icons
// cost at most sixteen times the processor time (a search of the icon directory for each group
// entry cost about sixty-four), and the one good image at the end is still found.
TEST(IconoPe, crece_en_proporcion_a_los_iconos_del_grupo) {
    auto preparar = [](std::size_t n) {
        std::vector<Icono> iconos;
        for (std::size_t i = 0; i < n; ++i) iconos.push_back({static_cast<std::uint16_t>(i + 1), 32, 32, ""});
        iconos.push_back({static_cast<std::uint16_t>(n + 1), 16, 32,
                          dib(16, 32, [](std::uint32_t x, std::uint32_t y) { return rojo_arriba_azul_abajo(x, y, 16); })});
        return pe_con_iconos(iconos);
    };
    auto medir = [](const std::string& pe) { EXPECT_TRUE(biblioteca::icono_pe::recurso_icono(biblioteca::icono_pe::leer_de_memoria(pe))); };
    EXPECT_LT(apoyo::razon_lineal(400, preparar, medir), apoyo::kRazonOchoVeces);
}

}  // namespace
