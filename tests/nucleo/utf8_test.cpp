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

// Plain ASCII is copied in runs, several bytes per step; the outcome must be the one a byte-by-byte
// walk gives wherever the run ends: inside a step, on its edge, or at the end of the text.
TEST(Utf8, tramos_ascii_dan_lo_mismo_que_byte_a_byte) {
    auto byte_a_byte = [](std::string_view s) {
        std::string out;
        for (std::size_t i = 0; i < s.size();) {
            std::size_t n = utf8::largo_valido(s, i);
            if (n == 0) {
                out += SUST;
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
        }
        return out;
    };
    const std::string_view piezas[] = {
        "\xC3\xB1",          // valid two bytes
        "\xF0\x9F\x8E\xAE",  // valid four bytes
        "\x80",              // lone continuation byte
        "\xFF",              // never a lead byte
        "\xE2\x82",          // cut short
        "\xED\xA0\x80",      // a surrogate
        "\xC0\xAF",          // overlong
        "\x7F",              // the last ASCII byte
        std::string_view("\0", 1),
    };
    const std::string ascii(40, 'a');
    for (auto pieza : piezas) {
        for (std::size_t antes : {0, 1, 7, 8, 9, 15, 16, 17, 31}) {
            for (std::size_t despues : {0, 1, 7, 8, 9}) {
                const std::string e = ascii.substr(0, antes) + std::string(pieza) + ascii.substr(0, despues);
                const std::string esperado = byte_a_byte(e);
                EXPECT_EQ(utf8::con_sustitucion(e), esperado) << json::escribir(Json(e));
                EXPECT_EQ(utf8::es_valido(e), esperado == e) << json::escribir(Json(e));
            }
        }
    }
    // Mixed texts as they come from settings files.
    const char* textos[] = {
        "[/Script/Engine.GameUserSettings]\nResolutionSizeX=2560\nResolutionSizeY=1440\n",
        "Nom=Caf\xE9 cr\xE8me\r\nQualit\xE9=haute\r\n",          // Latin-1 read as UTF-8
        "\xEF\xBB\xBF<config resolution=\"1920x1080\">\xE2\x80\xA6</config>",
        "abcdefg\xC3\xB1hijklmnop\xF0\x9F\x8E\xAE\x80qrstuvwx\xE2\x82",
        "\x80\x80\x80\x80\x80\x80\x80\x80\x80",
    };
    for (std::string_view t : textos) {
        EXPECT_EQ(utf8::con_sustitucion(t), byte_a_byte(t)) << json::escribir(Json(t));
        EXPECT_EQ(utf8::es_valido(t), byte_a_byte(t) == t) << json::escribir(Json(t));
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

// Decoding walks the same sequences the check accepts; encoding gives back the same bytes.
TEST(Utf8, de_puntos_de_codigo_y_vuelta) {
    struct Caso {
        const char* texto;
        std::u32string puntos;
    } casos[] = {
        {"", U""},
        {"a\x7F", U"a\x7F"},
        {"\xC3\xB1\xE2\x82\xAC\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF", U"\u00F1\u20AC\U0001F3AE\U0010FFFF"},
        {"a\xC3(\xED\xA0\x80", U"a\uFFFD(\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x8E", U"\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(utf8::a_u32(c.texto), c.puntos) << json::escribir(Json(std::string(c.texto)));
        EXPECT_EQ(utf8::a_utf8(c.puntos), utf8::con_sustitucion(c.texto));
    }

    std::string_view s = "\xE2\x82\xAC\xFF!";
    std::size_t i = 0;
    EXPECT_EQ(utf8::siguiente(s, i), U'\u20AC');
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(utf8::siguiente(s, i), utf8::kSustituto);
    EXPECT_EQ(i, 4u);
    EXPECT_EQ(utf8::siguiente(s, i), U'!');
    EXPECT_EQ(i, 5u);
}

TEST(Utf8, de_utf16le_pares_sueltos_y_bytes_impares) {
    using namespace std::string_literals;
    struct Caso {
        std::string entrada;
        std::string esperado;
    } casos[] = {
        {""s, ""},
        {"A\0\xF1\0"s, "Añ"},
        {"\xAC\x20"s, "\xE2\x82\xAC"},                               // U+20AC
        {"\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},                 // surrogate pair, U+1F600
        {"\x3D\xD8" "A\0"s, SUST "A"},                                 // high surrogate alone
        {"\x00\xDE" "A\0"s, SUST "A"},                                 // low surrogate alone
        {"\x3D\xD8"s, SUST},                                            // high surrogate at the end
        {"A\0B"s, "A"},                                                  // odd trailing byte
        {"A\0\0\0B\0"s, "A\0B"s},                                     // a NUL unit is a character
    };
    for (const auto& c : casos) EXPECT_EQ(utf8::de_utf16le(c.entrada), c.esperado) << json::escribir(Json(c.entrada));
}

TEST(Utf8, a_utf16le_y_de_vuelta) {
    using namespace std::string_literals;
    struct Caso {
        std::string entrada;
        std::string esperado;
    } casos[] = {
        {"", ""s},
        {"Añ", "A\0\xF1\0"s},
        {"\xE2\x82\xAC", "\xAC\x20"s},                    // U+20AC
        {"\xEF\xBF\xBF", "\xFF\xFF"s},                    // U+FFFF, the last single unit
        {"\xF0\x90\x80\x80", "\x00\xD8\x00\xDC"s},         // U+10000, the first pair
        {"\xF0\x9F\x98\x80", "\x3D\xD8\x00\xDE"s},         // U+1F600
        {"\xF4\x8F\xBF\xBF", "\xFF\xDB\xFF\xDF"s},         // U+10FFFF
        {"A\0B"s, "A\0\0\0B\0"s},                        // a NUL is a character
        {"a\xFF", "a\0\xFD\xFF"s},                        // an invalid byte becomes U+FFFD
    };
    for (const auto& c : casos) {
        EXPECT_EQ(utf8::a_utf16le(c.entrada), c.esperado) << json::escribir(Json(c.entrada));
        if (utf8::es_valido(c.entrada)) EXPECT_EQ(utf8::de_utf16le(c.esperado), c.entrada);
    }
}

TEST(Utf8, agregar_no_escribe_lo_que_no_es_un_valor_escalar) {
    std::string s;
    for (char32_t c : {U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) utf8::agregar(s, c);
    EXPECT_EQ(s, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    EXPECT_TRUE(utf8::es_valido(s));

    std::string malos;
    for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) utf8::agregar(malos, c);
    EXPECT_EQ(malos, SUST SUST SUST SUST);
}

TEST(Utf8, espacio_es_la_propiedad_white_space) {
    for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029,
                       0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(utf8::es_espacio(c)) << std::hex << static_cast<std::uint32_t>(c);
    for (char32_t c : {0x08, 0x0E, 0x1F, 0x21, 0x84, 0x180E, 0x200B, 0x200D, 0x2060, 0xFEFF, 0x3001})
        EXPECT_FALSE(utf8::es_espacio(c)) << std::hex << static_cast<std::uint32_t>(c);
}

// Whatever locale the process runs in, non-ASCII letters are letters and have their lower case.
TEST(Utf8, controles_y_caracteres_de_formato) {
    for (char32_t c : {U'\0', U'\t', U'\n', U'\x1F', U'\x7F', U'\x80', U'\x85', U'\x9B', U'\x9F', U'\xAD', U'\x061C',
                       U'\x200B', U'\x200F', U'\x2028', U'\x2029', U'\x202A', U'\x202E', U'\x2066', U'\x2069',
                       U'\xFEFF', U'\U000E0001', U'\U000E007F'})
        EXPECT_TRUE(utf8::es_control_o_formato(c)) << std::hex << static_cast<std::uint32_t>(c);
    for (char32_t c : {U' ', U'a', U'~', U'\xA0', U'\xE9', U'\x200A', U'\x202F', U'\x2030', U'\x3000', U'\xFFFD',
                       U'\x1F600', U'\U000E0100'})
        EXPECT_FALSE(utf8::es_control_o_formato(c)) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(Utf8, letras_y_minusculas_de_todo_unicode) {
    struct Caso {
        char32_t c;
        char32_t minuscula;
        bool letra, alfanumerico;
    } casos[] = {
        {U'A', U'a', true, true},           {U'z', U'z', true, true},         {U'7', U'7', false, true},
        {U'_', U'_', false, false},         {U'@', U'@', false, false},       {U'[', U'[', false, false},
        {U'\u00D1', U'\u00F1', true, true}, {U'\u03A3', U'\u03C3', true, true}, {U'\u0416', U'\u0436', true, true},
        {U'\u4E00', U'\u4E00', true, true},
        {U'\u00BF', U'\u00BF', false, false}, {U'\u3000', U'\u3000', false, false},
    };
    for (const auto& k : casos) {
        auto n = std::to_string(static_cast<std::uint32_t>(k.c));
        EXPECT_EQ(utf8::minuscula(k.c), k.minuscula) << n;
        EXPECT_EQ(utf8::es_letra(k.c), k.letra) << n;
        EXPECT_EQ(utf8::es_alfanumerico(k.c), k.alfanumerico) << n;
    }
}

// Limits counted in characters: a stray byte is one character, written as U+FFFD.
TEST(Utf8, primeros_y_caracteres_cuentan_puntos_de_codigo) {
    struct Caso {
        std::string_view texto;
        std::size_t n;
        std::string primeros;
        std::size_t caracteres;
    } casos[] = {
        {"ñandú", 3, "ñan", 5},
        {"ab", 5, "ab", 2},
        {"", 3, "", 0},
        {"abc", 0, "", 3},
        {"a\xff" "b", 3, "a" SUST "b", 3},
        {"\xe2\x82" "x", 2, SUST SUST, 3},
        {"\xF0\x9F\x98\x80z", 1, "\xF0\x9F\x98\x80", 2},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(utf8::primeros(c.texto, c.n), c.primeros) << c.texto;
        EXPECT_EQ(utf8::caracteres(c.texto), c.caracteres) << c.texto;
    }
}

#undef SUST

}  // namespace
