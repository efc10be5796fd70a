// Right-to-left text for a painter that draws glyphs left to right: display order, Arabic
// letters joined, brackets mirrored, wrapped lines in reading order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/utf8.hpp"
#include "pintar_cpu/escritura.hpp"

namespace {

using namespace pintar_cpu;

std::u32string u(const std::string& s) { return nucleo::utf8::a_u32(s); }

TEST(Escritura, lo_que_no_va_de_derecha_a_izquierda_queda_igual) {
    for (const char* t : {"", "Half-Life 2", "Ça va · …", "Метро 2033", "原神 ファイナル", "\xEF\xBC\x81"}) {
        EXPECT_FALSE(de_derecha_a_izquierda(t)) << t;
        EXPECT_EQ(orden_visual(t), t);
    }
    EXPECT_TRUE(de_derecha_a_izquierda("Juego \xD7\xA9"));  // a Hebrew letter
}

TEST(Escritura, el_arabe_se_une_y_se_da_la_vuelta) {
    // Meem and noon ("من") in their initial and final forms, the final one first on screen.
    EXPECT_EQ(u(orden_visual("من")), (std::u32string{0xFEE6, 0xFEE3}));
    // Lam and alef become one letter; the filler left where the alef was is dropped.
    EXPECT_EQ(u(orden_visual("لا")), (std::u32string{0xFEFB}));
    // Brackets turn with the text; a Latin run keeps its own order inside it.
    EXPECT_EQ(u(orden_visual("(لا)")), (std::u32string{U'(', 0xFEFB, U')'}));
    const std::u32string mezcla = u(orden_visual("الخروج من POTATO MODE"));
    EXPECT_EQ(mezcla.substr(0, 12), U"POTATO MODE ");
    EXPECT_EQ(mezcla.back(), 0xFE8D) << "the first letter, alef, at the right end";
}

TEST(Escritura, las_lineas_se_cortan_leyendo_y_se_dan_la_vuelta_cada_una) {
    const auto letras = [](std::string_view l) { return static_cast<float>(u(std::string(l)).size()); };
    const auto r = lineas_visuales("الخروج من POTATO MODE", 10, letras);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(u(r[0]).front(), 0xFEE6) << "the line's last word on its left";
    EXPECT_EQ(r[1], "POTATO");
    EXPECT_EQ(r[2], "MODE");
    // Left-to-right text: the same greedy cut, nothing turned; a word too wide stands alone.
    EXPECT_EQ(lineas_visuales("uno dos tres cuatro", 7, letras), (std::vector<std::string>{"uno dos", "tres", "cuatro"}));
    EXPECT_EQ(lineas_visuales("supercalifragilistico si", 5, letras), (std::vector<std::string>{"supercalifragilistico", "si"}));
    EXPECT_TRUE(lineas_visuales("   ", 5, letras).empty());
}

}  // namespace
