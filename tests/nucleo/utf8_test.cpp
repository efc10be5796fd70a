#include "nucleo/utf8.hpp"

#include <gtest/gtest.h>

#include "nucleo/json.hpp"

using namespace nucleo;

namespace {

#define SUST "\xEF\xBF\xBD"

TEST(Utf8, con_sustitucion_solo_toca_lo_invalido) {
    EXPECT_EQ(utf8::con_sustitucion("ñ ok"), "ñ ok");
    EXPECT_EQ(utf8::con_sustitucion("a\xC3(b\xED\xA0\x80"), "a" SUST "(b" SUST SUST SUST);
    EXPECT_TRUE(utf8::es_valido("ñ"));
    EXPECT_FALSE(utf8::es_valido("\xC0\xAF"));  // overlong
}

// The edges of every lead byte's range, valid and one step past it. The JSON writer must agree:
// it is the other place where text leaves the application.
TEST(Utf8, limites_de_cada_forma) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"", ""},
        {"\x7F", "\x7F"},
        {"\xC2\x80", "\xC2\x80"},                   // U+0080
        {"\xC1\xBF", SUST SUST},                    // overlong two-byte form
        {"\xDF\xBF", "\xDF\xBF"},                   // U+07FF
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},           // U+0800
        {"\xE0\x9F\xBF", SUST SUST SUST},           // overlong three-byte form
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},           // U+D7FF
        {"\xED\xA0\x80", SUST SUST SUST},           // a surrogate
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},           // U+FFFF
        {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},   // U+10000
        {"\xF0\x8F\xBF\xBF", SUST SUST SUST SUST},  // overlong four-byte form
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},   // U+10FFFF
        {"\xF4\x90\x80\x80", SUST SUST SUST SUST},  // past U+10FFFF
        {"\xF5\x80", SUST SUST},
        {"\xFF", SUST},
        {"\x80x", SUST "x"},                        // a lone continuation byte
        {"x\xE2\x82", "x" SUST SUST},               // cut short at the end
        {"\xE2\x82x", SUST SUST "x"},               // cut short before a letter
    };
    for (const auto& c : casos) {
        std::string_view e = c.entrada;
        EXPECT_EQ(utf8::con_sustitucion(e), c.esperado) << json::escribir(Json(e));
        EXPECT_EQ(utf8::es_valido(e), e == c.esperado) << json::escribir(Json(e));
        EXPECT_EQ(json::escribir(Json(std::string(e))), "\"" + std::string(c.esperado) + "\"");
    }
}

TEST(Utf8, largo_valido_mira_solo_desde_la_posicion) {
    std::string_view s = "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x8E\xAE\x80";
    EXPECT_EQ(utf8::largo_valido(s, 0), 1u);
    EXPECT_EQ(utf8::largo_valido(s, 1), 2u);
    EXPECT_EQ(utf8::largo_valido(s, 2), 0u);  // inside a sequence
    EXPECT_EQ(utf8::largo_valido(s, 3), 3u);
    EXPECT_EQ(utf8::largo_valido(s, 6), 4u);
    EXPECT_EQ(utf8::largo_valido(s, 10), 0u);
}

#undef SUST

}  // namespace
