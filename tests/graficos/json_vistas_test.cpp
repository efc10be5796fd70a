/*
 * Holds a JSON reader that gives views of a document to the same results as the common parser,
 * nucleo::json. Most tests parse one text with both and compare acceptance, values or written
 * output, so a change in either reader that makes them disagree shows up here. The others check
 * what the common parser cannot vouch for: lookup by decoded key, the answers for missing or
 * wrongly typed nodes, and views that survive moving the document.
 */
#include "graficos/json_vistas.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "nucleo/json.hpp"

namespace {

using graficos::DocumentoJson;
using graficos::TipoJson;

std::string muchas_claves_json(bool repetida) {
    std::string t = "{";
    // Each member leaves a comma behind, so the text is valid JSON only because another member is
    // added after the loop.
    for (int i = 0; i < 40; ++i) t += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    t += repetida ? "\"k\\u0037\":0}" : "\"ultima\":0}";
    return t;
}

// Opens and closes the given number of arrays. 256 levels are accepted and 257 refused; an object
// around the arrays counts as a level too, so inside one only 255 fit.
std::string anidado_json(int niveles) { return std::string(static_cast<std::size_t>(niveles), '[') + std::string(static_cast<std::size_t>(niveles), ']'); }

// Accepted exactly where the library's parser accepts, holding the same value and writing the
// same text: a settings file the rest of the system would call damaged is damaged here too.
TEST(JsonVistas, acepta_lo_mismo_que_el_analizador_comun_y_da_el_mismo_valor) {
    // A std::string rather than a C string, because two cases hold a zero byte and are built with
    // an explicit length.
    struct Caso {
        std::string texto;
        bool valido;
    };
    // Numbers too large for a 64-bit integer become floating point, so 18446744073709551616 is
    // valid, but 1e309 and 400 nines exceed a double and are refused. Underflow is no error:
    // -1e-400 passes. A byte order mark, a no-break space, a vertical tab and a form feed are not
    // JSON white space. The literal "\x0b" "1]" is split so that the 1 is not taken as another hex
    // digit.
    const Caso casos[] = {
        {R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})", true},
        {" \t\r\n[]\n ", true},
        // Runs of spaces of every length around eight, mixed with the other white space.
        {"{\n" + std::string(13, ' ') + "\"a\"" + std::string(9, ' ') + ":\t  \r\n" + std::string(17, ' ') + "1" +
             std::string(8, ' ') + "}",
         true},
        {"[1," + std::string(7, ' ') + "\n" + std::string(16, ' ') + "2" + std::string(3, ' ') + "]", true},
        {"[1," + std::string(6, ' ') + "\x0b" + std::string(9, ' ') + "2]", false},
        {"[1," + std::string(12, ' ') + "\xC2\xA0 2]", false},
        {"[1," + std::string(8, ' ') + "\f2]", false},
        {"{}", true},
        {"\"solo\"", true},
        {"0", true},
        {"-0", true},
        {"-0.0", true},
        {"1.50", true},
        {"1E2", true},
        {"1e+2", true},
        {"-1e-400", true},
        {"4.9e-324", true},
        {"18446744073709551615", true},
        {"18446744073709551616", true},
        {"-9223372036854775808", true},
        {"-9223372036854775809", true},
        {std::string(400, '9'), false},
        {"1" + std::string(300, '0') + ".5", true},
        {"1e308", true},
        {"1e309", false},
        {"-1e999", false},
        {"01", false},
        {"-", false},
        {"-a", false},
        {"+1", false},
        {".5", false},
        {"1.", false},
        {"1e", false},
        {"1e+", false},
        {"[1,]", false},
        {"[,1]", false},
        {"{\"a\":1,}", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{\"a\":1}{}", false},
        {"[1] x", false},
        {"", false},
        {"   ", false},
        {"tru", false},
        {"nul", false},
        {"True", false},
        {"\xEF\xBB\xBF{}", false},
        {std::string("[\"a\0b\"]", 7), false},
        {std::string("[1]\0", 4), false},
        {"[\"a\tb\"]", false},
        {"[\"a\\tb\\n\\r\\b\\f\\\"\\\\\\/\"]", true},
        {"[\"\\x\"]", false},
        {"[\"\\u00e9\\u00C9\"]", true},
        {"[\"\\u00g9\"]", false},
        {"[\"\\u00e\"]", false},
        {"[\"\\ud83d\\ude00\"]", true},
        {"[\"\\ud83d\"]", false},
        {"[\"\\ud83d\\u0041\"]", false},
        {"[\"\\ude00\"]", false},
        {"[\"\\u0000\"]", true},
        {"[\"caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\"]", true},
        {"[\"\xC3\"]", false},
        {"[\"\xC0\xAF\"]", false},
        {"[\"\xED\xA0\x80\"]", false},
        {"[\"\xF4\x90\x80\x80\"]", false},
        {"[\"sin cierre]", false},
        {"{\"a\":1,\"a\":2}", false},
        {"{\"a\":1,\"\\u0061\":2}", false},
        {"{\"a\":{\"b\":1},\"c\":{\"b\":2}}", true},
        {"[{\"a\":1},{\"a\":1}]", true},
        // Long runs are scanned a block at a time: what ends a run must be seen anywhere in it.
        {"[\"abcdefghijklmno\\\"pqrstuvwxyz\"]", true},
        {"[\"abcdefghijk\tlmnopqrstu\"]", false},
        {"[\"abcdefghijklmnop\x01\"]", false},
        {"[\"abcdefghij\xC3\xA9klmnopqrs\"]", true},
        {"[\"abcdefghij\xC3klmnopqrs\"]", false},
        {"[\"abcdefgh\"]", true},
        {"{\n" + std::string(16, ' ') + "\"a\":" + std::string(9, ' ') + "\t1\n" + std::string(12, ' ') + "}", true},
        {"[" + std::string(20, ' ') + "\x0b" "1]", false},
        {"[" + std::string(24, ' ') + "]" + std::string(17, ' '), true},
        {muchas_claves_json(false), true},
        {muchas_claves_json(true), false},
        {anidado_json(256), true},
        {anidado_json(257), false},
        {"{\"x\":" + anidado_json(255) + "}", true},
        {"{\"x\":" + anidado_json(256) + "}", false},
    };
    for (const auto& c : casos) {
        // Only the first 80 bytes go in the trace, which keeps the deeply nested and the 400-digit
        // cases readable.
        SCOPED_TRACE(c.texto.substr(0, 80));
        const auto vistas = DocumentoJson::analizar(c.texto);
        const auto arbol = nucleo::json::analizar(c.texto);
        // Checking the common parser against the table as well keeps the two from drifting
        // together to a wrong answer.
        EXPECT_EQ(static_cast<bool>(arbol), c.valido);
        ASSERT_EQ(static_cast<bool>(vistas), c.valido);
        // Refused texts end here, as there is no tree to compare.
        if (!vistas) continue;
        EXPECT_TRUE(nucleo::json::iguales(graficos::a_json(vistas->raiz()), *arbol));
        // The written text must match byte for byte, which also covers member order and number
        // format that an equality of values could let through.
        EXPECT_EQ(graficos::escribir_json(vistas->raiz()), nucleo::json::escribir(*arbol));
    }
}

TEST(JsonVistas, lo_que_corta_un_texto_en_cada_lugar_de_cada_bloque) {
    // A quote, an escape, a control byte, a character past ASCII and a byte that is no UTF-8, at
    // every place of the eight-byte blocks a string is read by, with both readers agreeing.
    const std::string piezas[] = {"\\\"", "\\n", "\x01", "\xC3\xA9", "\xFF", "\\u0041", "\""};
    for (const auto& pieza : piezas)
        for (std::size_t antes = 0; antes < 18; ++antes) {
            const std::string texto = "[\"" + std::string(antes, 'a') + pieza + std::string(9, 'b') + "\"]";
            SCOPED_TRACE(texto);
            const auto vistas = DocumentoJson::analizar(texto);
            const auto arbol = nucleo::json::analizar(texto);
            // No fixed answer is kept for each text; it is enough that both readers accept or both
            // refuse.
            ASSERT_EQ(static_cast<bool>(vistas), static_cast<bool>(arbol));
            if (vistas) EXPECT_TRUE(nucleo::json::iguales(graficos::a_json(vistas->raiz()), *arbol));
        }
}

TEST(JsonVistas, miembros_por_clave_decodificada_y_numeros_como_double) {
    const std::string texto = R"({"n\u00famero": -12, "grande": 18446744073709551615, "d": 2.5e-1, "t": "a\"b",
                                  "l": [1, "dos", {"tres": 3}], "vacio": {}, "nulo": null, "si": true, "no": false})";
    const auto doc = DocumentoJson::analizar(texto);
    ASSERT_TRUE(doc);
    const auto raiz = doc->raiz();
    ASSERT_TRUE(raiz.es_objeto());
    EXPECT_EQ(raiz.buscar("número").numero(), -12.0);
    EXPECT_EQ(raiz.buscar("número").tipo(), TipoJson::entero);
    EXPECT_EQ(raiz.buscar("grande").tipo(), TipoJson::natural);
    // The literal rounds to the same double, 2 to the 64th, so this checks the nearest value and
    // not the exact integer.
    EXPECT_EQ(raiz.buscar("grande").numero(), 18446744073709551615.0);
    EXPECT_EQ(raiz.buscar("d").numero(), 0.25);
    EXPECT_EQ(raiz.buscar("t").texto(), "a\"b");
    EXPECT_TRUE(raiz.buscar("t").es_texto("a\"b"));
    EXPECT_FALSE(raiz.buscar("n\\u00famero"));
    EXPECT_FALSE(raiz.buscar("falta"));
    // Looking in a missing node gives another missing node, so lookups can be chained without a
    // check at each step.
    EXPECT_FALSE(raiz.buscar("falta").buscar("x"));
    // A member holding null is present and tests true; only an absent key tests false. Code that
    // must treat both alike has to look at tipo() too.
    EXPECT_TRUE(raiz.buscar("nulo"));
    EXPECT_EQ(raiz.buscar("nulo").tipo(), TipoJson::nulo);
    EXPECT_TRUE(raiz.buscar("si").booleano());
    EXPECT_FALSE(raiz.buscar("no").booleano());
    // Asking a node for the wrong type gives false or 0.0 instead of failing, so these answers
    // alone do not tell a real 0 from a text.
    EXPECT_FALSE(raiz.buscar("t").booleano());
    EXPECT_EQ(raiz.buscar("t").numero(), 0.0);
    std::vector<std::string> l;
    for (const auto e : raiz.buscar("l")) l.push_back(graficos::escribir_json(e));
    EXPECT_EQ(l, (std::vector<std::string>{"1", "\"dos\"", "{\"tres\":3}"}));
    EXPECT_EQ(raiz.buscar("vacio").begin() != raiz.buscar("vacio").end(), false);
    // A scalar has no members, and looking in it finds nothing.
    EXPECT_EQ(raiz.buscar("t").begin() != raiz.buscar("t").end(), false);
    std::vector<std::string> claves;
    // Members come in the order of the text, with their keys decoded.
    for (const auto m : raiz) claves.emplace_back(m.clave());
    EXPECT_EQ(claves, (std::vector<std::string>{"número", "grande", "d", "t", "l", "vacio", "nulo", "si", "no"}));
}

// Integers are summed digit by digit up to 18 digits and converted by the library past that: on
// both sides of the edge, with signs and the zeros, each gives what the common parser gives.
TEST(JsonVistas, enteros_a_cada_lado_de_los_18_digitos_como_el_analizador_comun) {
    // 999999999999999999 has 18 digits and the next power of ten has 19. Doubles near there lie
    // 128 apart, so the 18-digit value rounds up to 1e18 and both ways of converting must round
    // alike.
    for (const std::string t : {"0", "-0", "7", "-7", "999999999999999999", "-999999999999999999", "1000000000000000000",
                                "-1000000000000000000", "9223372036854775807", "-9223372036854775808", "18446744073709551615",
                                "18446744073709551616", "-9223372036854775809", "[5]"}) {
        SCOPED_TRACE(t);
        const auto doc = DocumentoJson::analizar(t);
        const auto arbol = nucleo::json::analizar(t);
        ASSERT_TRUE(doc);
        ASSERT_TRUE(arbol);
        // "[5]" is no number, so 0.0 is expected, the same as numero() gives for an array.
        const double esperado = arbol->is_number() ? arbol->get<double>() : 0.0;
        const double v = doc->raiz().numero();
        EXPECT_EQ(v, esperado);
        // The comparison above takes 0.0 and -0.0 as equal, so the sign of "-0" needs a check of
        // its own.
        EXPECT_EQ(std::signbit(v), std::signbit(esperado));
    }
}

// Moved, the document keeps pointing at the decoded strings it made.
TEST(JsonVistas, un_documento_movido_sigue_valiendo) {
    // The escaped quotes in "a" force a decoded string, since its value differs from the bytes in
    // the text; "b" has no escapes and covers the other case.
    const std::string texto = R"({"a": "con \"escape\" largo de verdad para no caber en el propio objeto", "b": "sin"})";
    auto doc = DocumentoJson::analizar(texto);
    ASSERT_TRUE(doc);
    DocumentoJson primero = std::move(*doc);
    std::vector<DocumentoJson> movidos;
    movidos.push_back(std::move(primero));
    // Growing the list moves the document again.
    movidos.reserve(64);
    EXPECT_EQ(movidos.back().raiz().buscar("a").texto(), "con \"escape\" largo de verdad para no caber en el propio objeto");
    EXPECT_EQ(movidos.back().raiz().buscar("b").texto(), "sin");
}

}  // namespace
