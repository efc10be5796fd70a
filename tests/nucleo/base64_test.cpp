/*
 * Pins down the base64 codec in both alphabets: tables pair a text with its decoded bytes or its
 * exact error, and round trips cover every byte value. The standard decoder first meets texts
 * encoded by the test itself, because a mistake shared by nucleo's encoder and decoder would
 * cancel out in a round trip. The last test then joins the two.
 */
#include "nucleo/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace prueba_base64 {

TEST(Base64, decodifica_y_rechaza) {
    // Errors give the byte's decimal code and its offset from zero, so the colon after "data" is
    // symbol 58 at offset 4. A bad symbol wins over a bad length: "QUJD\n" has five characters but
    // reports the line feed. The length leaves out the padding, so QUJDR=== reports 5. In QR==, R
    // is 17, binary 010001, and its last four bits belong to no byte.
    struct Caso {
        std::string texto;
        bool valido;
        std::string esperado;  // the bytes, or the error
    } casos[] = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        {"AP8A/w==", true, std::string("\x00\xff\x00\xff", 4)},
        {"+/+/", true, "\xfb\xff\xbf"},
        {"data:image/png;base64,iVBORw0KGgo=", false, "Invalid symbol 58, offset 4."},
        {"QUJD\n", false, "Invalid symbol 10, offset 4."},
        {"QU-D", false, "Invalid symbol 45, offset 2."},
        {"QQ=A", false, "Invalid symbol 65, offset 3."},   // a symbol after the padding
        {"QUJDR", false, "Invalid input length: 5"},          // one symbol carries no whole byte
        {"QUJDR===", false, "Invalid input length: 5"},
        {"QQ", false, "Invalid padding"},                      // padding required
        {"QQ=", false, "Invalid padding"},
        {"QUI==", false, "Invalid padding"},
        {"QUJD====", false, "Invalid padding"},
        {"====", false, "Invalid padding"},
        {"QR==", false, "Invalid last symbol 82, offset 1."},  // bits left over must be zero
        {"QUJ=", false, "Invalid last symbol 74, offset 2."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto r = nucleo::decodificar_base64(c.texto);
        ASSERT_EQ(static_cast<bool>(r), c.valido) << (r ? "" : r.mensaje());
        EXPECT_EQ(r ? *r : r.mensaje(), c.esperado);
    }
}

TEST(Base64, todos_los_bytes_ida_y_vuelta) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // Encoded by hand with the standard alphabet, three bytes to four symbols.
    static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // These lengths cover each remainder modulo 3 at both ends: 254 leaves 2, 255 leaves 0 and 256
    // leaves 1.
    for (std::size_t largo : {0u, 1u, 2u, 3u, 254u, 255u, 256u}) {
        const std::string b = bytes.substr(0, largo);
        std::string t;
        for (std::size_t i = 0; i < b.size(); i += 3) {
            // The cast to unsigned char keeps a byte from 0x80 up from being sign-extended over
            // the rest of the group. For "A", v is 0x410000: its two top groups of six bits are
            // both 16, which is Q, and the missing bytes give QQ==.
            std::uint32_t v = static_cast<unsigned char>(b[i]) << 16;
            if (i + 1 < b.size()) v |= static_cast<unsigned char>(b[i + 1]) << 8;
            if (i + 2 < b.size()) v |= static_cast<unsigned char>(b[i + 2]);
            t += kAlfabeto[(v >> 18) & 63];
            t += kAlfabeto[(v >> 12) & 63];
            t += i + 1 < b.size() ? kAlfabeto[(v >> 6) & 63] : '=';
            t += i + 2 < b.size() ? kAlfabeto[v & 63] : '=';
        }
        auto r = nucleo::decodificar_base64(t);
        ASSERT_TRUE(r) << largo << ": " << r.mensaje();
        EXPECT_EQ(*r, b) << largo;
    }
}

TEST(Base64, alfabeto_url_sin_relleno) {
    using nucleo::Alfabeto64;
    // With no padding, the length alone tells what the last group carries: two symbols are one
    // byte, three are two, and one is an error.
    struct Caso {
        std::string texto;
        bool valido;
        std::string esperado;
    } casos[] = {
        {"", true, ""},
        {"QQ", true, "A"},
        {"QUI", true, "AB"},
        {"-_-_", true, "\xfb\xff\xbf"},
        {"QQ==", false, "Invalid symbol 61, offset 2."},  // padding is a symbol outside the alphabet
        {"+/+/", false, "Invalid symbol 43, offset 0."},
        {"QUJD\n", false, "Invalid symbol 10, offset 4."},
        {"QU JD", false, "Invalid symbol 32, offset 2."},
        {"QUJDR", false, "Invalid input length: 5"},
        {"QR", false, "Invalid last symbol 82, offset 1."},
        {"QUJ", false, "Invalid last symbol 74, offset 2."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto r = nucleo::decodificar_base64(c.texto, Alfabeto64::url_sin_relleno);
        ASSERT_EQ(static_cast<bool>(r), c.valido) << (r ? "" : r.mensaje());
        EXPECT_EQ(r ? *r : r.mensaje(), c.esperado);
    }
}

TEST(Base64, codificar_es_la_inversa_en_los_dos_alfabetos) {
    using nucleo::Alfabeto64;
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // Fixed texts come before the round trips, which would still pass if both directions used the
    // same wrong alphabet.
    EXPECT_EQ(nucleo::codificar_base64("A"), "QQ==");
    EXPECT_EQ(nucleo::codificar_base64("AB", Alfabeto64::url_sin_relleno), "QUI");
    EXPECT_EQ(nucleo::codificar_base64("\xfb\xff\xbf"), "+/+/");
    EXPECT_EQ(nucleo::codificar_base64("\xfb\xff\xbf", Alfabeto64::url_sin_relleno), "-_-_");
    for (auto a : {Alfabeto64::estandar, Alfabeto64::url_sin_relleno})
        for (std::size_t largo : {0u, 1u, 2u, 3u, 4u, 254u, 255u, 256u}) {
            const std::string b = bytes.substr(0, largo);
            auto r = nucleo::decodificar_base64(nucleo::codificar_base64(b, a), a);
            ASSERT_TRUE(r) << largo << ": " << r.mensaje();
            EXPECT_EQ(*r, b) << largo;
        }
}

}  // namespace prueba_base64
