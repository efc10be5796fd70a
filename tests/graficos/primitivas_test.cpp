/*
 * Checks the low-level readers and setters that work on the text of a game's settings: decoding a
 * file, then INI lines, RAGE and XML elements, Source lines, JSON values and registry DWORDs. The
 * setters change a string in place, and the tests compare the whole string, so a lost line end or
 * a touched neighbour fails as surely as a wrong value. Readers and setters must agree on what a
 * value is: poner_clave takes the entries leer_ini found, and the RAGE rows are read back after
 * writing. Files are needed just for leer_texto, and the registry test brings its own
 * prueba::Maquina.
 */
#include "graficos/primitivas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using graficos_editar::EntradaIni;
using graficos_editar::TextoAjustes;

// Opening the stream empties an existing file, so a test can reuse one name for many cases. Binary
// mode keeps "\r\n" and "\n" as given on Windows, and the temporary stream closes at the end of
// its statement, so the bytes are on disk before the path is returned.
fs::path escribir(const fs::path& carpeta, const std::string& nombre, std::string_view bytes) {
    const auto ruta = carpeta / nombre;
    std::ofstream(ruta, std::ios::binary) << bytes;
    return ruta;
}

// The three flags after the text tell, in order, that the file was UTF-16, that it was read as
// Latin-1, and that it began with the UTF-8 mark. The last two can be true together: a mark
// followed by bytes that are not valid UTF-8.
TEST(LeerTexto, codificaciones_de_los_archivos) {
    struct Caso {
        const char* nombre;
        std::string bytes;
        TextoAjustes esperado;
    };
    // The UTF-16 strings need an explicit length, as a plain literal would end at its first zero
    // byte. They are split so that a letter or digit after an escape is not taken as part of it.
    // An odd last byte is dropped, so "A\0B" gives "A"; a lone surrogate becomes U+FFFD, the bytes
    // EF BF BD. A single FF is too short for a UTF-16 mark and is read as the Latin-1 letter ÿ.
    const Caso casos[] = {
        {"utf16", std::string("\xFF\xFE" "A\0=\0" "1\0", 8), {"A=1", true, false, false}},
        {"utf16 byte impar", std::string("\xFF\xFE" "A\0B", 5), {"A", true, false, false}},
        {"utf16 sustituto suelto", std::string("\xFF\xFE\x00\xD8" "x\0", 6), {"\xEF\xBF\xBDx", true, false, false}},
        {"utf8 con marca", "\xEF\xBB\xBFVal=\xC3\xA9", {"Val=\xC3\xA9", false, false, true}},
        {"utf8 sin marca", "Val=\xC3\xA9", {"Val=\xC3\xA9", false, false, false}},
        {"latin1", "Val=\xE9", {"Val=\xC3\xA9", false, true, false}},
        {"marca y luego latin1", "\xEF\xBB\xBFVal=\xE9", {"Val=\xC3\xA9", false, true, true}},
        {"solo FF", "\xFF", {"\xC3\xBF", false, true, false}},
        {"vacio", "", {"", false, false, false}},
    };
    apoyo::CarpetaTemporal t;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = graficos_editar::leer_texto(escribir(t.ruta(), "a.ini", c.bytes));
        ASSERT_TRUE(r) << r.error().mensaje;
        EXPECT_EQ(*r, c.esperado);
    }
}

// Needs a folder that exists and a file that does not. The text of the message comes from the
// system, so the test asks only that there is one.
TEST(LeerTexto, archivo_ausente_da_el_error_del_sistema) {
    apoyo::CarpetaTemporal t;
    auto r = graficos_editar::leer_texto(t.ruta() / "no.ini");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().mensaje.empty());
}

// Results have at most three decimals, no trailing zeros, no exponent and no minus sign on zero:
// 0.9999 gives "1" and -0.0001 gives "0". Any change to the rounding must keep both 2.0005 as
// "2.001" and -1.0005 as "-1". The two longest rows spell out the exact value of the nearest
// double, so a fixed-size buffer sized for ordinary numbers would not hold them.
TEST(FormatearNumero, tres_decimales_sin_ceros) {
    const std::pair<double, const char*> casos[] = {{2, "2"},     {1.5, "1.5"},   {0.125, "0.125"}, {1.0 / 3, "0.333"},
                                                    {100, "100"}, {0.9999, "1"},  {-0.25, "-0.25"}, {-0.0001, "0"},
                                                    {1e6, "1000000"}, {0.05, "0.05"}, {-0.0, "0"},
                                                    {-3, "-3"}, {2.0005, "2.001"}, {999999999999999.0, "999999999999999"},
                                                    {1e15, "1000000000000000"}, {-1e15, "-1000000000000000"},
                                                    {123456789.5, "123456789.5"}, {0.0005, "0.001"}, {2.675, "2.675"},
                                                    {-1.0005, "-1"},
                                                    // Every digit of a huge value, none cut off.
                                                    {1e60, "999999999999999949387135297074018866963645011013410073083904"},
                                                    {1e100, "1000000000000000015902891109759918046836080856394528138978132755774"
                                                            "7838772170381060813469985856815104"}};
    for (const auto& [x, t] : casos) EXPECT_EQ(graficos_editar::formatear_numero(x), t) << x;
}

// A line is split at its first "=", so "C=x=y" keeps "x=y" as its value. Spaces around key and
// value go, as does the "\r" of a CRLF end, and a line starting with ";" gives no entry.
TEST(LeerIni, secciones_comentarios_y_valores_con_igual) {
    EXPECT_EQ(graficos_editar::leer_ini("[Sec]\r\nA = 1\r\n;B=2\nC=x=y"),
              (std::vector<EntradaIni>{{"Sec", "A", "1"}, {"Sec", "C", "x=y"}}));
    // Keys before any header belong to the section "". A line without "=" is skipped, while "D="
    // is kept with an empty value, so two entries remain out of five lines.
    const auto e = graficos_editar::leer_ini("Antes=1\n  [ Con Espacios ]  \nsinigual\n[]\nD=\n");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], (EntradaIni{"", "Antes", "1"}));
    EXPECT_EQ(e[1], (EntradaIni{"", "D", ""}));  // "[]" names the empty section
}

// The section argument has three meanings: no value changes the key in all sections, "" changes it
// just before the first header, and a name changes it in that section. Sections and keys match in
// any case, but whole: "A" does not match "[AB]".
TEST(PonerIni, cambia_solo_el_valor_de_las_lineas_de_la_clave) {
    struct Caso {
        const char* nombre;
        std::string texto;
        std::optional<std::string> seccion;
        const char* clave;
        std::string esperado;
    };
    // The rewritten line keeps its indentation, the key as the file spells it and its line end.
    // The spaces around "=" and the trailing "; nativa" are replaced along with the old value, so
    // "  ResolutionSizeX = 1920 ; nativa" becomes "  ResolutionSizeX=2560".
    const std::string ue = "[/Script/Engine.GameUserSettings]\r\n  ResolutionSizeX = 1920 ; nativa\r\nOtra=1\r\n";
    // X appears before any header, in A and, in lower case, in B, so each choice of section gives
    // a different result.
    const std::string dos = "X=0\n[A]\nX=1\n[B]\nx=2\n";
    const Caso casos[] = {
        {"seccion en otra caja, sangria y final CRLF", ue, "/script/engine.gameusersettings", "resolutionsizex",
         "[/Script/Engine.GameUserSettings]\r\n  ResolutionSizeX=2560\r\nOtra=1\r\n"},
        {"seccion vacia: solo antes de la primera cabecera", dos, "", "X", "X=2560\n[A]\nX=1\n[B]\nx=2\n"},
        {"sin seccion: todas", dos, std::nullopt, "X", "X=2560\n[A]\nX=2560\n[B]\nx=2560\n"},
        {"seccion dada", dos, "b", "X", "X=0\n[A]\nX=1\n[B]\nx=2560\n"},
        {"clave ausente: igual byte a byte", ue, std::nullopt, "ResolutionSizeY", ue},
        {"seccion ausente", dos, "C", "X", dos},
        {"comentario no coincide", ";X=1\n", std::nullopt, "X", ";X=1\n"},
        {"ultima linea sin final", "A=1\nX=5", std::nullopt, "X", "A=1\nX=2560"},
        {"finales raros se conservan", "X=1\r\r\n", std::nullopt, "X", "X=2560\r\r\n"},
        {"seccion de nombre mas largo no coincide", "[AB]\nX=1\n", "A", "X", "[AB]\nX=1\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string t = c.texto;
        // Passing "" for a missing section would silently limit the change to the lines before the
        // first header, so the two are kept apart here. The view points into the row's own string,
        // which outlives the call.
        graficos_editar::poner_ini(t, c.seccion ? std::optional<std::string_view>(*c.seccion) : std::nullopt, c.clave, "2560");
        EXPECT_EQ(t, c.esperado);
    }
}

// The entries tell which section to write to: x is first found in B, so B changes to 9 and the X
// in C keeps its 2. A key that is not among the entries is never added, so "Z" leaves the text as
// it was.
TEST(PonerIni, poner_clave_usa_la_seccion_donde_aparece_primero) {
    const std::string texto = "[A]\nY=0\n[B]\nX=1\n[C]\nX=2\n";
    std::string t = texto;
    // leer_ini finishes its list before poner_clave starts to change t, so the entries describe
    // the text as it was.
    graficos_editar::poner_clave(graficos_editar::leer_ini(t), t, "x", "9");
    EXPECT_EQ(t, "[A]\nY=0\n[B]\nX=9\n[C]\nX=2\n");
    t = texto;
    graficos_editar::poner_clave(graficos_editar::leer_ini(t), t, "Z", "9");
    EXPECT_EQ(t, texto);
}

// The two functions differ in strictness. leer_bool knows just the words true and false, in any
// case and without trimming, and gives no value for "1" or " true". texto_bool always answers: "1"
// and "true" in any case mean true, and the other rows, even "yes" and "true ", mean false.
TEST(Booleanos, leer_y_escribir_en_la_caja_del_archivo) {
    EXPECT_EQ(graficos_editar::leer_bool("TRUE"), true);
    EXPECT_EQ(graficos_editar::leer_bool("false"), false);
    for (const char* t : {"", "1", "0", "yes", " true"}) EXPECT_EQ(graficos_editar::leer_bool(t), std::nullopt) << t;
    struct Caso {
        const char *nuevo, *actual, *esperado;
    };
    // The case of the new word follows the first character of the value now in the file: a
    // lower-case letter gives "true", while a capital, a digit or an empty value gives "True". The
    // é and É rows require that character to be read as a whole, not as its first byte, which is
    // C3 in both.
    const Caso casos[] = {
        {"1", "false", "true"},  {"TRUE", "False", "True"}, {"0", "", "False"},        {"yes", "true", "false"},
        {"tRuE", "1", "True"},   {"true ", "x", "false"},   {"1", "\xC3\xA9t", "true"}, {"1", "\xC3\x89t", "True"},
    };
    for (const auto& c : casos) EXPECT_EQ(graficos_editar::texto_bool(c.nuevo, c.actual), c.esperado) << c.nuevo << "/" << c.actual;
}

// Covers the reader first, then the setter, then both together on lines with missing quotes.
TEST(Rage, leer_y_poner_elementos) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Settings>\r\n  <graphics>\r\n    <ScreenWidth value=\"1920\" />\r\n"
        "    <Tessellation value=\"2\"/>\r\n    <roto value=\"1\">\r\n  </graphics>\r\n  <video>\r\n    <ScreenWidth value=\"800\" />\r\n"
        "    <screenwidth value=\"5\" />\r\n    <Sin value=\"abierto\r\n  </video>\r\n</Settings>\r\n";
    const auto e = graficos_editar::leer_elementos_rage(xml);
    using E = graficos_editar::ElementoRage;
    // An element belongs to the last section opened above it. Names keep their case, so
    // ScreenWidth and screenwidth are two elements. A tag that is not self-closed still counts,
    // and a value without its closing quote runs to the end of the line, without the "\r".
    EXPECT_EQ(e, (std::vector<E>{{"graphics", "ScreenWidth", "1920"},
                                 {"graphics", "Tessellation", "2"},
                                 {"graphics", "roto", "1"},
                                 {"video", "ScreenWidth", "800"},
                                 {"video", "screenwidth", "5"},
                                 {"video", "Sin", "abierto"}}));
    // Only a `value="` with a space before it counts; a line that holds one only inside a longer
    // name is neither an element nor a section.
    const auto raros = graficos_editar::leer_elementos_rage(
        "<a>\n<D novalue=\"4\" value=\"5\" />\n<E xvalue=\"6\" />\n<F value=x />\n<value=\"7\" />\n<G value=\"\" v=\"value=\"\n");
    // The element's name is all the text before the counted value, so D carries its other
    // attribute with it. The F line has no quoted value and therefore reads as a section, which G
    // then belongs to. G takes its first value, the empty one.
    EXPECT_EQ(raros, (std::vector<E>{{"a", "D novalue=\"4\"", "5"}, {"F value=x /", "G", ""}}));
    std::string t = xml;
    graficos_editar::poner_valor_rage(t, "ScreenWidth", "2560");
    std::string esperado = xml;
    // The first "1920" in the sample is the ScreenWidth of graphics, the one place where the text
    // may change.
    esperado.replace(esperado.find("1920"), 4, "2560");
    EXPECT_EQ(t, esperado);  // only the first, the later one untouched
    t = "<ScreenHeight value=\"1\" />";
    // Unlike the INI setter, this one matches names by exact case, so the text stays the same.
    graficos_editar::poner_valor_rage(t, "screenheight", "2");
    EXPECT_EQ(t, "<ScreenHeight value=\"1\" />");
    // A value not closed on its line is what the reader reads of it: that line's rest, never the
    // lines up to a later quote.
    struct Caso {
        const char *que, *texto, *nombre, *esperado;
    };
    // In the third row the value is the empty rest of its line, so 2 goes in before "\r\n" and the
    // quote on the next line stays. In the last two rows "<A" within a line is not the element A:
    // it has to begin the line.
    const Caso casos[] = {
        {"unclosed at the end", "<A value=\"sin cierre", "A", "<A value=\"2"},
        {"unclosed before other lines", "<A value=\"x\n<B value=\"1\" />\n", "A", "<A value=\"2\n<B value=\"1\" />\n"},
        {"unclosed and empty", "<A value=\"\r\n\"\n", "A", "<A value=\"2\r\n\"\n"},
        {"the name inside another element's value", "<B value=\"<A value=\"1\"\n<A value=\"3\" />\n", "A",
         "<B value=\"<A value=\"1\"\n<A value=\"2\" />\n"},
        {"not at a line's start", "<x><A value=\"1\" />\n", "A", "<x><A value=\"1\" />\n"},
    };
    for (const auto& c : casos) {
        t = c.texto;
        graficos_editar::poner_valor_rage(t, c.nombre, "2");
        EXPECT_EQ(t, c.esperado) << c.que;
        // Reading back catches a setter that puts the value where the reader does not look. When
        // the reader finds no element of that name, as it may where nothing was changed, there is
        // no value to compare.
        const auto leidos = graficos_editar::leer_elementos_rage(t);
        const auto it = std::find_if(leidos.begin(), leidos.end(), [&](const auto& e) { return e.nombre == c.nombre; });
        if (it != leidos.end()) EXPECT_EQ(it->valor, "2") << c.que;
    }
}

// Tag and attribute match in any case, and the file's own spelling stays. Just the text between
// the quotes is replaced, so the neighbouring Quality is unchanged.
TEST(Xml, poner_atributo_entre_las_mismas_comillas) {
    const std::string xml = "<GamerProfile>\n  <RenderProfile Quality=\"high\" VSyncPreset=\"off\" />\n</GamerProfile>\n";
    std::string t = xml;
    graficos_editar::poner_atributo_xml(t, "renderprofile", "vsyncpreset", "on");
    EXPECT_EQ(t, "<GamerProfile>\n  <RenderProfile Quality=\"high\" VSyncPreset=\"on\" />\n</GamerProfile>\n");
    struct Caso {
        const char *nombre, *texto, *atributo;
    };
    // Three ways to find the name and still change nothing: the attribute is not there, its name
    // is the end of a longer one, or it stands after the ">" that closes the tag. An absent
    // attribute is not added.
    const Caso sin_cambio[] = {
        {"atributo ausente", "<RenderProfile Quality=\"high\"/>", "VSync"},
        {"nombre dentro de otro atributo", "<RenderProfile XQuality=\"1\"/>", "Quality"},
        {"fuera de la etiqueta", "<RenderProfile A=\"1\"> Quality=\"x\"", "Quality"},
    };
    for (const auto& c : sin_cambio) {
        SCOPED_TRACE(c.nombre);
        std::string s = c.texto;
        graficos_editar::poner_atributo_xml(s, "RenderProfile", c.atributo, "nuevo");
        EXPECT_EQ(s, c.texto);
    }
    // Only an occurrence after white space counts, here after a no-break space.
    std::string s = "<RenderProfile XQuality=\"1\"\xC2\xA0Quality=\"2\"/>";
    // The first match, inside XQuality, must be passed over without ending the search: the 1 stays
    // and the 2 becomes 9.
    graficos_editar::poner_atributo_xml(s, "RenderProfile", "Quality", "9");
    EXPECT_EQ(s, "<RenderProfile XQuality=\"1\"\xC2\xA0Quality=\"9\"/>");
}

// The value is what lies between the third quote and the fourth, or the line end if there is no
// fourth. Tabs, key spelling and anything after the value are left alone, and every line with the
// key is changed, not just the first.
TEST(Source, poner_linea_conserva_tabuladores_y_finales) {
    struct Caso {
        const char *nombre, *texto, *esperado;
    };
    // A key without a value has two quotes, so there is no place to write and the line stays. With
    // three quotes the value ends before "\r\n"; searching on for a closing quote would reach the
    // next line and swallow the start of "b".
    const Caso casos[] = {
        {"linea normal", "\t\"setting.fullscreen\"\t\t\"1\"\r\n", "\t\"setting.fullscreen\"\t\t\"0\"\r\n"},
        {"clave en otra caja", "\"Setting.FullScreen\" \"1\"\n", "\"Setting.FullScreen\" \"0\"\n"},
        {"clave sin valor", "\t\"setting.fullscreen\"\r\n", "\t\"setting.fullscreen\"\r\n"},
        {"todas las lineas", "\"setting.fullscreen\" \"1\"\n\"setting.fullscreen\" \"2\"",
         "\"setting.fullscreen\" \"0\"\n\"setting.fullscreen\" \"0\""},
        {"otra clave", "\"setting.other\" \"1\"\n", "\"setting.other\" \"1\"\n"},
        {"tres comillas no pierden el final", "\"setting.fullscreen\" \"1\r\n\"b\" \"2\"\n",
         "\"setting.fullscreen\" \"0\r\n\"b\" \"2\"\n"},
        {"comillas de mas", "\"setting.fullscreen\" \"1\" \"resto\"\n", "\"setting.fullscreen\" \"0\" \"resto\"\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string t = c.texto;
        graficos_editar::poner_linea_source(t, "setting.fullscreen", "0");
        EXPECT_EQ(t, c.esperado);
    }
}

// A JSON string gives its bare text, without quotes. Other values give their compact JSON form, so
// null becomes the word "null" and a list loses its spaces but keeps the quotes of the strings
// inside it.
TEST(Json, texto_de_un_valor) {
    EXPECT_EQ(graficos_editar::texto_valor_json(Json("DLSS")), "DLSS");
    EXPECT_EQ(graficos_editar::texto_valor_json(Json(1920)), "1920");
    EXPECT_EQ(graficos_editar::texto_valor_json(Json(true)), "true");
    EXPECT_EQ(graficos_editar::texto_valor_json(Json(nullptr)), "null");
    EXPECT_EQ(graficos_editar::texto_valor_json(*nucleo::json::analizar("[1, \"a\"]")), "[1,\"a\"]");
}

// The list holds DWORD values alone: the text and the 64-bit value are skipped, not converted.
// 4294967295 is the largest DWORD and must stay unsigned. Ancho_h1 comes before Alto_h2, as in the
// sample, so the result is not sorted by name.
TEST(Registro, origen_y_valores_dword) {
    prueba::Maquina m;
    m.registro_json(R"({"HKCU\\Software\\Estudio\\Juego": {"Ancho_h1": {"dword": 2560}, "Texto": "x",
                        "Grande": {"qword": 5}, "Alto_h2": {"dword": 4294967295}}})");
    EXPECT_EQ(graficos_editar::leer_dwords_registro("HKCU\\Software\\Estudio\\Juego"),
              (std::vector<std::pair<std::string, std::uint32_t>>{{"Ancho_h1", 2560}, {"Alto_h2", 4294967295u}}));
    EXPECT_TRUE(graficos_editar::leer_dwords_registro("HKCU\\Software\\Estudio\\Otro").empty());
    // An origin has to start with "HKCU" in that exact form, followed by a key path. Another root,
    // the bare root, lower case and the long name all fail with the same message, and the reader
    // turns that failure into an empty list.
    for (const char* raro : {"HKLM\\Software\\Estudio\\Juego", "HKCU", "hkcu\\Software", "HKEY_CURRENT_USER\\Software"}) {
        auto r = graficos_editar::abrir_clave_registro(raro, false);
        ASSERT_FALSE(r) << raro;
        EXPECT_EQ(r.error().mensaje, "origen raro");
        EXPECT_TRUE(graficos_editar::leer_dwords_registro(raro).empty());
    }
    auto abierta = graficos_editar::abrir_clave_registro("HKCU\\Software\\Estudio\\Juego", true);
    ASSERT_TRUE(abierta);
    // The write returns a status code, with 0 for success. The next read opens the key anew and
    // must see 1280 in the same first place, so changing a value does not move it.
    EXPECT_EQ(abierta->escribir(plataforma::Valor::dword("Ancho_h1", 1280)), 0);
    EXPECT_EQ(graficos_editar::leer_dwords_registro("HKCU\\Software\\Estudio\\Juego").front().second, 1280u);
    // The form of this origin is right but the key does not exist, and opening it must fail rather
    // than create it.
    EXPECT_FALSE(graficos_editar::abrir_clave_registro("HKCU\\Software\\Nadie", false));
}

}  // namespace
