#include <gtest/gtest.h>

#include "nucleo/texto.hpp"

using namespace nucleo::texto;

TEST(Texto, minusculas_con_reglas_unicode_completas) {
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"ABC xyz 123", "abc xyz 123"},
        {"ÁÉÍÓÚ Ñ Ü", "áéíóú ñ ü"},
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},      // İ becomes i + combining dot
        {"ΟΔΟΣ", "οδος"},                              // word-final sigma
        {"ΣΑΣ ΣΑ", "σας σα"},
        {"ПРИВЕТ", "привет"},
        {"Ǆ", "ǆ"},
        {"\xFF" "A\xC3", "\xFF" "a\xC3"},              // invalid bytes kept as they are
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(minusculas(c.entrada), c.esperado) << c.entrada;
}

TEST(Texto, recortar_quita_espacio_unicode_de_los_extremos) {
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"  a b \t\r\n", "a b"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},  // no-break space, ideographic space
        {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},  // zero-width space is not white space
        {"   ", ""},
        {"\xFF ", "\xFF"},
        // ASCII and other white space taking turns at both ends.
        {" \xC2\xA0\t\xE3\x80\x80 x y \xC2\xA0 \xE3\x80\x80\n", "x y"},
        {"\xC2\xA0", ""},
        // Printable ASCII at both ends is kept whole; anything else at either end is looked at.
        {"x", "x"},
        {"~x!", "~x!"},
        {"x ", "x"},
        {"\tx", "x"},
        {"\x1Fx\x7F", "\x1Fx\x7F"},
        {"x\xC2\xA0", "x"},
        {"\xC2\x85x", "x"},
    };
    for (const auto& c : casos) EXPECT_EQ(recortar(c.entrada), c.esperado) << c.entrada;
}

// Empty views may point nowhere: neither comparison may look at their bytes.
TEST(Texto, iguales_y_empieza_por_byte_a_byte) {
    struct Caso {
        std::string_view a, b;
        bool iguales, empieza;
    } casos[] = {
        {"Pantalla", "Pantalla", true, true},
        {"Pantalla", "pantalla", false, false},  // case counts
        {"sg.Shadow", "sg.", false, true},
        {"sg", "sg.", false, false},              // shorter than the prefix
        {"abc", "abd", false, false},             // last byte differs
        {"abc", {}, false, true},
        {{}, {}, true, true},
        {{}, "a", false, false},
        {std::string_view("a\0b", 3), std::string_view("a\0c", 3), false, false},  // past a zero byte
    };
    for (const auto& c : casos) {
        EXPECT_EQ(iguales(c.a, c.b), c.iguales) << c.a << " / " << c.b;
        EXPECT_EQ(empieza_por(c.a, c.b), c.empieza) << c.a << " / " << c.b;
    }
}

TEST(Texto, termina_en_byte_a_byte) {
    struct Caso {
        std::string_view s, sufijo;
        bool esperado;
    } casos[] = {
        {"/juegos/steamapps/common/", "/steamapps/common/", true},
        {"/juegos/SteamApps/common/", "/steamapps/common/", false},  // case counts
        {"common/", "/steamapps/common/", false},                    // shorter than the suffix
        {"abc", "bd", false},
        {"abc", {}, true},
        {{}, {}, true},
        {{}, "a", false},
        {std::string_view("a\0b", 3), std::string_view("\0b", 2), true},  // past a zero byte
    };
    for (const auto& c : casos) EXPECT_EQ(termina_en(c.s, c.sufijo), c.esperado) << c.s << " / " << c.sufijo;
}

TEST(Texto, numeros_decimales_estrictos) {
    struct Caso {
        const char* texto;
        std::optional<std::uint32_t> u32;
        std::optional<std::uint64_t> u64;
    } casos[] = {
        {"4", 4, 4},
        {"+6", 6, 6},
        {"0004", 4, 4},
        {"4294967295", 4294967295u, 4294967295u},
        {"4294967296", std::nullopt, 4294967296ull},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"-4", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"4x", std::nullopt, std::nullopt},
        {" 4", std::nullopt, std::nullopt},
        {"++4", std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(leer_u32(c.texto), c.u32) << c.texto;
        EXPECT_EQ(leer_u64(c.texto), c.u64) << c.texto;
    }
}

TEST(Texto, sin_controles_para_el_registro_y_los_avisos) {
    struct Caso {
        std::string entrada, salida;
    };
    const Caso casos[] = {
        {"copia 2026.zip", "copia 2026.zip"},
        {"a\nb", "a\\x0ab"},
        {"a\r\n[nube] falso", "a\\x0d\\x0a[nube] falso"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1b[31mrojo\x7f", "\\x1b[31mrojo\\x7f"},
        {"c1 \xC2\x85 fin", "c1 \\u0085 fin"},
        {"ñandú ✓", "ñandú ✓"},
        {"roto \xFF", "roto \xEF\xBF\xBD"},
    };
    for (const auto& c : casos) EXPECT_EQ(nucleo::texto::sin_controles(c.entrada), c.salida) << c.entrada;
}

TEST(Texto, reemplazar_todo) {
    struct Caso {
        std::string texto, de, a, esperado;
    } casos[] = {
        {"<base>/<game>/<base>", "<base>", "C:/J", "C:/J/<game>/C:/J"},
        {"aaa", "aa", "X", "Xa"},          // left to right, not overlapping
        {"ab", "a", "aa", "aab"},          // what goes in is not searched again
        {"(r)(r)", "(r)", "", ""},
        {"sin nada", "x", "y", "sin nada"},
        {"abc", "", "X", "abc"},           // an empty pattern changes nothing (and ends)
        {"", "a", "b", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(reemplazar_todo(c.texto, c.de, c.a), c.esperado) << c.texto << " " << c.de;
}
