/*
 * Checks that bytes turned into hexadecimal text and back survive unchanged, and that text which
 * is not whole pairs of hexadecimal digits is refused.
 */
#include "nucleo/hex.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Hex, cada_byte_con_dos_cifras_minusculas_y_de_vuelta) {
    std::string todos;
    for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
    auto texto = nucleo::a_hex(todos);
    ASSERT_EQ(texto.size(), 512u);
    EXPECT_EQ(texto.substr(0, 8), "00010203");
    // Byte b sits at position 2*b in the text, so 0xA9 (169) is at 338.
    EXPECT_EQ(texto.substr(2 * 0xA9, 2), "a9");
    EXPECT_EQ(texto.substr(508), "feff");
    EXPECT_EQ(nucleo::de_hex(texto), todos);
    EXPECT_EQ(nucleo::a_hex(""), "");
}

// Empty text is valid and gives empty bytes, which is different from nullopt.
TEST(Hex, leer_acepta_ambos_casos_y_rechaza_lo_demas) {
    struct Caso {
        const char* texto;
        std::optional<std::string> bytes;
    } casos[] = {
        {"", std::string()},
        {"4b6E", std::string("Kn")},
        {"00ff", std::string("\0\xff", 2)},
        {"abc", std::nullopt},  // odd
        {"0g", std::nullopt},
        {" 0a", std::nullopt},
        {"0x0a", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(nucleo::de_hex(c.texto), c.bytes) << c.texto;
}

}  // namespace
