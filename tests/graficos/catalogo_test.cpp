// The catalogue's record, builders, shared lists and labels.
#include "graficos/catalogo.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "fichas/modelos/marcas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"

namespace {

using graficos_editar::AjusteEditable;
using graficos_editar::Opciones;

// The language is state shared by the whole program, and several tests switch it. It is set to
// Spanish before each test and put back afterwards, even when an assertion ends the test early, so
// no test depends on the one before. Catalogo and Nombres are aliases, which gives two suite names
// to one fixture.
class EnIdioma : public ::testing::Test {
protected:
    void SetUp() override { idioma::poner_idioma("es"); }
    void TearDown() override { idioma::poner_idioma("es"); }
};

using Catalogo = EnIdioma;
using Nombres = EnIdioma;

TEST_F(Catalogo, json_con_todas_las_claves_en_orden) {
    // The value travels as text, "87.5", while the limits and the step stay numbers. pantalla is
    // not an argument: it comes out true here and false for the "Ray tracing" entry below.
    auto n = graficos_editar::opcion_numero("sg.ResolutionQuality", "Escala", "Pantalla", 87.5, 25, 100, 1, false);
    EXPECT_EQ(nucleo::json::escribir(Json(n)),
              R"({"clave":"sg.ResolutionQuality","nombre":"Escala","grupo":"Pantalla","tipo":"numero","valor":"87.5",)"
              R"("opciones":[],"min":25.0,"max":100.0,"paso":1.0,"principal":false,"pantalla":true,"interno":false})");
    auto l = graficos_editar::opcion_lista("K", "N", "Ray tracing", "1", {{"1", "Uno"}}, true);
    EXPECT_EQ(nucleo::json::escribir(Json(l)),
              R"({"clave":"K","nombre":"N","grupo":"Ray tracing","tipo":"lista","valor":"1","opciones":[["1","Uno"]],)"
              R"("min":null,"max":null,"paso":null,"principal":true,"pantalla":false,"interno":false})");
    // JSON has no way to write infinity, so a limit that is not finite goes out as null, like a
    // limit that is not set.
    n.max = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(Json(n)["max"].is_null());
}

TEST_F(Catalogo, constructores_y_grupo_traducido) {
    auto s = graficos_editar::opcion_si_no("bUseVSync", "VSync", "Otros", true, true);
    EXPECT_EQ(s.tipo, "si_no");
    EXPECT_EQ(s.valor, "1");
    EXPECT_FALSE(s.pantalla);
    idioma::poner_idioma("en");
    // The group is passed in Spanish and stored translated. pantalla is still true once the group
    // reads "Display", so the flag must not depend on comparing the translated label with
    // "Pantalla".
    s = graficos_editar::opcion_si_no("x", "x", "Pantalla", false, false);
    EXPECT_EQ(s.valor, "0");
    EXPECT_EQ(s.grupo, "Display");
    EXPECT_TRUE(s.pantalla);
    EXPECT_EQ(graficos_editar::grupo_traducido("Calidad"), "Quality");
    EXPECT_EQ(graficos_editar::grupo_traducido(""), "");
    // Groups are looked up by exact spelling; an unknown one, here only a change of case, comes
    // back as it was given.
    EXPECT_EQ(graficos_editar::grupo_traducido("calidad"), "calidad");
}

TEST_F(Catalogo, lista_anade_el_valor_actual_desconocido) {
    // The three modes are 0, 1 and 2. The file's value 5 is none of them, so a fourth option is
    // added; without it the value in use could not be shown as chosen.
    auto a = graficos_editar::opcion_lista("FullscreenMode", "Modo", "Pantalla", "5",
                                           graficos_editar::modos_pantalla("0", "1", "2"), true);
    ASSERT_EQ(a.opciones.size(), 4u);
    EXPECT_EQ(a.opciones.back(), (std::pair<std::string, std::string>{"5", "Actual (5)"}));
    // resoluciones has already added 2048x1152 to its own twelve, so opcion_lista finds the value
    // there and does not add it again as "Actual (...)".
    a = graficos_editar::opcion_lista("R", "R", "Pantalla", "2048x1152", graficos_editar::resoluciones("2048x1152"), true);
    ASSERT_EQ(a.opciones.size(), 13u);
    EXPECT_EQ(a.opciones.back(), (std::pair<std::string, std::string>{"2048x1152", "2048x1152"}));
    // An empty value counts as no value, so no "Actual ()" option is made.
    a = graficos_editar::opcion_lista("R", "R", "Pantalla", "", {{"1", "x"}}, true);
    EXPECT_EQ(a.opciones.size(), 1u);
    idioma::poner_idioma("en");
    a = graficos_editar::opcion_lista("R", "R", "Pantalla", "7", {}, true);
    EXPECT_EQ(a.opciones, (Opciones{{"7", "Current (7)"}}));
}

TEST_F(Catalogo, listas_compartidas) {
    EXPECT_EQ(graficos_editar::resoluciones("1920x1080").size(), 12u);
    EXPECT_EQ(graficos_editar::resoluciones("").size(), 12u);
    EXPECT_EQ(graficos_editar::modos_pantalla("a", "b", "c"),
              (Opciones{{"a", "Pantalla completa"}, {"b", "Ventana sin bordes"}, {"c", "Ventana"}}));
    struct Caso {
        const char* actual;
        std::optional<std::pair<std::string, std::string>> anadido;
    };
    // The limit is read as a number and rounded before it is looked up: 59.94 becomes 60, which is
    // already listed, but 58.6 becomes 59 and is added. Halves go away from zero, so -2.5 gives
    // -3. A number too large for 64 bits stops at the largest integer, spaces around it are
    // ignored, and text that is not a number adds nothing.
    const Caso casos[] = {{"59.94", std::nullopt},          {"58.6", {{"59", "59 FPS"}}}, {"", std::nullopt},
                          {"abc", std::nullopt},            {"144", std::nullopt},       {"0", std::nullopt},
                          {"-2.5", {{"-3", "-3 FPS"}}},     {"1e300", {{"9223372036854775807", "9223372036854775807 FPS"}}},
                          {" 50 ", {{"50", "50 FPS"}}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.actual);
        const auto l = graficos_editar::limites_fps(c.actual);
        ASSERT_GE(l.size(), 12u);
        EXPECT_EQ(l[0], (std::pair<std::string, std::string>{"0", "Sin límite"}));
        // Checking a fixed position shows that an added limit goes to the end and does not shift
        // the usual ones.
        EXPECT_EQ(l[7], (std::pair<std::string, std::string>{"144", "144 FPS"}));
        EXPECT_EQ(l.size(), c.anadido ? 13u : 12u);
        if (c.anadido) EXPECT_EQ(l.back(), *c.anadido);
    }
    // Levels beyond the given labels are named by their own number, and a range whose start is
    // past its end is empty.
    EXPECT_EQ(graficos_editar::niveles({"Bajo", "Medio"}, 0, 3), (Opciones{{"0", "Bajo"}, {"1", "Medio"}, {"2", "2"}, {"3", "3"}}));
    EXPECT_TRUE(graficos_editar::niveles({"Bajo"}, 3, 2).empty());
    EXPECT_EQ(graficos_editar::anisotropico(false).front(), (std::pair<std::string, std::string>{"1", "1x"}));
    EXPECT_EQ(graficos_editar::anisotropico(true).back(), (std::pair<std::string, std::string>{"16", "16x"}));
    EXPECT_EQ(graficos_editar::pantallas(2), (Opciones{{"1", "Pantalla 1 (principal)"}, {"2", "Pantalla 2"}}));
    idioma::poner_idioma("en");
    EXPECT_EQ(graficos_editar::pantallas(2), (Opciones{{"1", "Display 1 (main)"}, {"2", "Display 2"}}));
    // Lists and labels made once are made again for another language, and a list asked for with
    // other labels or another range is its own.
    EXPECT_EQ(graficos_editar::niveles({"Bajo", "Medio"}, 0, 1), (Opciones{{"0", "Low"}, {"1", "Medium"}}));
    EXPECT_EQ(graficos_editar::niveles({"Bajo", "Alto"}, 0, 1), (Opciones{{"0", "Low"}, {"1", "High"}}));
    // Labels belong to the level's number, not to its place in the range: starting at 1 takes the
    // second label, and level 2 has none left.
    EXPECT_EQ(graficos_editar::niveles({"Bajo", "Medio"}, 1, 2), (Opciones{{"1", "Medium"}, {"2", "2"}}));
    EXPECT_EQ(graficos_editar::limites_fps("60").front().second, "Unlimited");
    EXPECT_EQ(graficos_editar::modos_pantalla("a", "b", "c")[2].second, "Window");
    idioma::poner_idioma("es");
    // Going back to Spanish must give Spanish again, even though the same labels and range were
    // last asked for in English.
    EXPECT_EQ(graficos_editar::niveles({"Bajo", "Medio"}, 0, 1), (Opciones{{"0", "Bajo"}, {"1", "Medio"}}));
    EXPECT_EQ(graficos_editar::limites_fps("60").front().second, "Sin límite");
}

// A value naming a huge level or display count builds a short list, never one entry per number.
TEST_F(Catalogo, listas_enormes_tienen_tope) {
    EXPECT_EQ(graficos_editar::niveles({}, 0, 4000000000).size(), static_cast<std::size_t>(graficos_editar::kMaximoNiveles));
    EXPECT_EQ(graficos_editar::pantallas(4000000000).size(), graficos_editar::kMaximoPantallas);
    // The last level is the largest 64-bit integer, so a loop that stepped beyond it, or a count
    // computed carelessly, would overflow.
    EXPECT_EQ(graficos_editar::niveles({}, INT64_MAX - 1, INT64_MAX).size(), 2u);
}

TEST_F(Catalogo, familia_por_el_texto_exacto_del_motor) {
    // The whole text has to match, with its case. A version number is not ignored: "REDengine 3"
    // is accepted while "REDengine 4", "Unreal Engine 5" and "Source 2" are not.
    for (const char* m : {"Unreal Engine", "Unreal Engine 3", "Unity", "Source", "RAGE (Rockstar)", "REDengine",
                          "Dunia (Far Cry)", "REDengine 3"})
        EXPECT_TRUE(graficos_editar::familia_de(m)) << m;
    for (const char* m : {"unreal engine", "Unreal Engine 5", "", "Source 2", "REDengine 4"})
        EXPECT_FALSE(graficos_editar::familia_de(m)) << m;
}

TEST_F(Catalogo, claves_desconocidas_en_orden) {
    const std::vector<AjusteEditable> catalogo = {graficos_editar::opcion_si_no("@resolucion", "R", "Pantalla", true, true)};
    const std::map<std::string, std::string> cambios = {{"bUseVSync", "1"}, {"@resolucion", "1x1"}, {"FrameRateLimit", "60"}};
    // The result follows the order of the map's keys, which compares bytes, so the capital F comes
    // before the lower-case b. With an empty catalogue all three changes are unknown, and a key
    // that differs only in case is unknown too.
    EXPECT_EQ(graficos_editar::claves_desconocidas(cambios, catalogo), (std::vector<std::string>{"FrameRateLimit", "bUseVSync"}));
    EXPECT_EQ(graficos_editar::claves_desconocidas(cambios, {}).size(), 3u);
    EXPECT_EQ(graficos_editar::claves_desconocidas({{"@Resolucion", "1"}}, catalogo), (std::vector<std::string>{"@Resolucion"}));
}

TEST_F(Catalogo, interno_solo_en_ue3_y_rage_y_nunca_principal) {
    // The first two names are just their keys made readable, which is what marks an entry as
    // internal. "Densidad de población" is a real label, so it is not marked. The last has a
    // merely readable name too but is a main setting, and that rules the mark out.
    std::vector<AjusteEditable> e = {
        graficos_editar::opcion_si_no("AllowLightShafts", "Allow light shafts", "Calidad", true, false),
        graficos_editar::opcion_si_no("graphics|RT_Sombras", "RT Sombras", "Calidad", true, false),
        graficos_editar::opcion_si_no("CityDensity", "Densidad de población", "Calidad", true, false),
        graficos_editar::opcion_si_no("Raytracing_Enabled", "Raytracing Enabled", "Calidad", true, true),
    };
    auto ue3 = e;
    graficos_editar::marcar_internos(graficos_editar::Familia::unreal3, ue3);
    EXPECT_TRUE(ue3[0].interno);
    EXPECT_TRUE(ue3[1].interno);
    EXPECT_FALSE(ue3[2].interno);
    EXPECT_FALSE(ue3[3].interno);
    // For this family the same entries stay unmarked, including the two that Unreal Engine 3
    // marks.
    auto unreal = e;
    graficos_editar::marcar_internos(graficos_editar::Familia::unreal, unreal);
    for (const auto& x : unreal) EXPECT_FALSE(x.interno);
}

// The two catalogues mark their entries while labelling them; the marks must be those that
// judging each finished entry again gives, in every language and for keys that are awkward to
// make readable (a section part, a suffix in other case, letters beyond ASCII, a table label
// that is only the key).
TEST_F(Catalogo, las_marcas_del_catalogo_son_las_de_juzgar_cada_entrada) {
    const std::string ue3 =
        "[SystemSettings]\nResX=1920\nResY=1080\nFullscreen=True\nDetailMode=2\nMaxAnisotropy=4\nScreenPercentage=90\n"
        "AllowLightShafts=True\nA|AllowBloom=False\nShadowQUALITY=True\nMSAA=True\nbUseThing=True\nsg.Foo=True\n"
        "Sombra_Ñandú=True\nDynamicShadows=True\nÑuQuality=False\n";
    const std::string rage =
        "<Settings>\n  <graphics>\n    <ShadowQuality value=\"2\" />\n    <CityDensity value=\"0.5\" />\n"
        "    <SSAO value=\"1\" />\n    <DX12 value=\"true\" />\n    <RT_Sombras value=\"false\" />\n"
        "    <MSAA value=\"true\" />\n    <Raytracing_Enabled value=\"true\" />\n    <Añadido|Brillo value=\"1\" />\n"
        "  </graphics>\n</Settings>\n";
    // Each case pairs a family with the function that builds its catalogue and a text to feed it.
    // The text is held by pointer, which is valid because both strings outlive the table.
    struct Caso {
        graficos_editar::Familia familia;
        std::vector<AjusteEditable> (*catalogo)(std::string_view);
        const std::string* texto;
    };
    const Caso casos[] = {{graficos_editar::Familia::unreal3, graficos_editar::catalogo_unreal3, &ue3},
                          {graficos_editar::Familia::rage, graficos_editar::catalogo_rage, &rage}};
    for (const char* codigo : {"es", "en", "de"}) {
        idioma::poner_idioma(codigo);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(codigo) + " " + *c.texto);
            const auto marcado = c.catalogo(*c.texto);
            // A catalogue that came back empty or nearly so would make the comparison below pass
            // without testing anything.
            ASSERT_GT(marcado.size(), 6u);
            auto juzgado = marcado;
            // The marks are wiped first, so that marcar_internos has to reach them from the
            // finished entries instead of finding them already set.
            for (auto& e : juzgado) e.interno = false;
            graficos_editar::marcar_internos(c.familia, juzgado);
            for (std::size_t i = 0; i < marcado.size(); ++i)
                EXPECT_EQ(marcado[i].interno, juzgado[i].interno) << marcado[i].clave << " / " << marcado[i].nombre;
            // Two lists with no mark at all would also agree, so at least one internal entry is
            // required in each text and language.
            EXPECT_TRUE(std::any_of(marcado.begin(), marcado.end(), [](const auto& e) { return e.interno; }));
        }
    }
}

// Each line gives its second and fourth pieces between quotes, trimmed; the fourth runs to the
// line's end when its closing quote is missing, and a line with fewer than three quotes is no entry.
TEST_F(Catalogo, source_lee_cada_linea_entre_comillas) {
    struct Caso {
        const char* linea;
        const char* valor;  // the resolution's height as read, or nothing
    };
    // In the fifth case the quotes cut the line into the key, a space, 10 and 80, so 10 is the
    // value and the rest is ignored. The third shows that the key is trimmed and compared without
    // regard to case. In the last two there are only two quotes, so the line is skipped.
    const Caso casos[] = {
        {"\t\"setting.defaultresheight\"\t\t\"1080\"\r\n", "1080"},
        {"\"setting.defaultresheight\" \"  1080  \"\n", "1080"},
        {"\" setting.DefaultResHeight \" \"1080\"\n", "1080"},
        {"\"setting.defaultresheight\" \"1080\r\n", "1080"},
        {"\"setting.defaultresheight\" \"10\"80\" \"x\"\n", "10"},
        {"\"setting.defaultresheight\" \"\"\n", ""},
        {"\"setting.defaultresheight\" 1080\n", nullptr},
        {"setting.defaultresheight \"1080\"\n", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linea);
        // The tested line sits between two good ones: the width before it, which is needed to form
        // the resolution, and an entry after it, which shows that an unclosed quote does not run
        // on into the next line.
        const auto cat = graficos_editar::catalogo_source(std::string("\"setting.defaultres\" \"1920\"\n") + c.linea +
                                                          "\"setting.gpu_level\" \"2\"\n");
        const auto r = std::find_if(cat.begin(), cat.end(), [](const auto& e) { return e.clave == "@resolucion"; });
        if (!c.valor) {
            // The width alone makes no resolution entry. An empty height is different: it was
            // read, so the entry exists with the value "1920x".
            EXPECT_EQ(r, cat.end());
            continue;
        }
        ASSERT_NE(r, cat.end());
        EXPECT_EQ(r->valor, std::string("1920x") + c.valor);
        EXPECT_TRUE(std::any_of(cat.begin(), cat.end(), [](const auto& e) { return e.clave == "setting.gpu_level" && e.valor == "2"; }));
    }
}

TEST_F(Nombres, la_raiz_se_busca_sin_mirar_mayusculas) {
    struct Caso {
        const char* clave;
        const char* nombre;
        bool solo_legible;
    };
    const Caso casos[] = {
        {"ShadowQUALITY", "Sombras", false},
        {"sg.TextureQualityquality", "Texturas", false},
        {"MOTIONBLUR", "Desenfoque de movimiento", false},
        {"Quality", "Quality", true},  // nothing left of the stem: made readable
        {"MSAA", "MSAA", true},        // the table's label is the key itself
        {"AllowLightShafts", "Allow light shafts", true},
        {"ÑuQuality", "Ñu quality", true},
        {"sg.PostProcessÉclat", "Post process Éclat", true},
        {"setting.ShadowDetailÅ", "Shadow detail Å", true},
    };
    for (const auto& c : casos) {
        // The flag starts as the opposite of what is expected, so the check fails if
        // nombre_de_clave forgets to write it on some path.
        bool solo_legible = !c.solo_legible;
        EXPECT_EQ(graficos_editar::nombre_de_clave(c.clave, solo_legible), c.nombre) << c.clave;
        EXPECT_EQ(solo_legible, c.solo_legible) << c.clave;
        EXPECT_EQ(graficos_editar::nombre_de_clave(c.clave), c.nombre) << c.clave;
    }
}

TEST_F(Nombres, etiquetas_de_claves_por_idioma) {
    struct Caso {
        const char *clave, *es, *en;
    };
    // Only one "sg." is taken off, so the doubled prefix leaves "sg.ShadowQuality", which has no
    // label and is just made readable. A key that is nothing but the suffix is treated the same
    // way. Readable names do not change with the language.
    const Caso casos[] = {
        {"sg.ShadowQuality", "Sombras", "Shadows"},
        {"sg.FoliageQuality", "Vegetación", "Foliage"},
        {"ShadowQuality", "Sombras", "Shadows"},
        {"CityDensity", "Densidad de población", "Population density"},
        {"bEnableCAS", "Nitidez (AMD CAS)", "Sharpening (AMD CAS)"},
        {"sg.ResolutionQuality", "Resolution quality", "Resolution quality"},
        {"QualityQUALITY", "Quality QUALITY", "Quality QUALITY"},
        {"quality", "quality", "quality"},
        {"TextureQualityquality", "Texturas", "Textures"},
        {"sg.sg.ShadowQuality", "sg.Shadow quality", "sg.Shadow quality"},
    };
    for (const auto& c : casos) {
        // Each key is asked for in Spanish and at once in English, so a label remembered from the
        // first call would show up in the second.
        idioma::poner_idioma("es");
        EXPECT_EQ(graficos_editar::nombre_de_clave(c.clave), c.es) << c.clave;
        idioma::poner_idioma("en");
        EXPECT_EQ(graficos_editar::nombre_de_clave(c.clave), c.en) << c.clave;
    }
}

TEST_F(Nombres, idioma_sin_fila_propia_usa_el_ingles) {
    // The table is looked up by the Spanish word. A missing row, an empty table and a null table
    // all fall back to the English name, while "es" and "en" take their own argument and ignore
    // the table, even though it has a row for "Agua".
    const idioma::Mapa aleman = {{"Agua", "Wasser"}};
    EXPECT_EQ(graficos_editar::nombre_en_idioma("Sombras", "Shadows", "de", &aleman), "Shadows");
    EXPECT_EQ(graficos_editar::nombre_en_idioma("Agua", "Water", "de", &aleman), "Wasser");
    EXPECT_EQ(graficos_editar::nombre_en_idioma("Agua", "Water", "de", nullptr), "Water");
    const idioma::Mapa vacio;
    EXPECT_EQ(graficos_editar::nombre_en_idioma("Agua", "Water", "de", &vacio), "Water");
    EXPECT_EQ(graficos_editar::nombre_en_idioma("Agua", "Water", "es", &aleman), "Agua");
    EXPECT_EQ(graficos_editar::nombre_en_idioma("Agua", "Water", "en", &aleman), "Water");
    // The program's own tables carry every row's label.
    idioma::poner_idioma("de");
    EXPECT_EQ(graficos_editar::nombre_de_clave("sg.ShadowQuality"), "Schatten");
}

TEST_F(Nombres, nombre_legible) {
    // A leading b goes only when a capital follows, so "bool" stays whole. "sg." is taken off
    // before "setting.", which is why only one order of the two loses both. The last capital of a
    // run starts the next word: "HTTPResponse" gives "HTTP response". Words split at a capital are
    // lowered, those after an underscore keep their case, and a capital after a digit does not
    // split. Underscores at the ends vanish, but two inside leave two spaces.
    const std::pair<const char*, const char*> casos[] = {
        {"bEnableCAS", "Enable CAS"},
        {"sg.ResolutionQuality", "Resolution quality"},
        {"setting.mat_vsync", "mat vsync"},
        {"setting.r_low_latency", "r low latency"},
        {"UseVSync", "Use V sync"},
        {"HDRMode", "HDR mode"},
        {"b", "b"},
        {"bool", "bool"},
        {"AllowLightShafts", "Allow light shafts"},
        {"_Raytracing_Enabled_", "Raytracing Enabled"},
        {"bÉtat", "État"},
        {"sg.setting.X", "X"},
        {"setting.sg.X", "sg.X"},
        {"", ""},
        {"ÁrbolÑandú", "Árbol Ñandú"},
        // A capital past ASCII only in the second block of eight bytes, or only in the bytes after it.
        {"PostProcessÉclat", "Post process Éclat"},
        {"ShadowDetailÅ", "Shadow detail Å"},
        // Capitals in runs, after digits and spaces, at either end.
        {"ABCDef", "ABC def"},
        {"getHTTPResponse2XX", "get HTTP response2XX"},
        {"a_B", "a B"},
        {"X_y", "X y"},
        {"__", ""},
        {"aB", "a B"},
        {"aBc", "a bc"},
        {"A", "A"},
        {"bX", "X"},
        {"b_X", "b X"},
        {"Ab_Cd", "Ab Cd"},
        {"a__B", "a  B"},
        {"aB_", "a B"},
        {"x9Y", "x9Y"},
    };
    for (const auto& [clave, legible] : casos) EXPECT_EQ(graficos_editar::nombre_legible(clave), legible) << clave;
    // Keys longer than the room kept on the stack are made readable all the same.
    EXPECT_EQ(graficos_editar::nombre_legible(std::string(200, 'a') + "BigKey_"), std::string(200, 'a') + " big key");
    // The key has 1 + 127 + 1 = 129 bytes. The underscore at the start goes and a space comes in
    // before the B, so the result has 129 bytes as well.
    EXPECT_EQ(graficos_editar::nombre_legible("_" + std::string(127, 'a') + "B"), std::string(127, 'a') + " B");
}

TEST(SinRepetidas, queda_la_primera_de_cada_clave_en_su_orden) {
    std::vector<graficos_editar::AjusteEditable> entradas;
    // The names number the entries, so the result shows which of the repeated ones was kept. The
    // empty key is a key like the others: entry 7 stays and entry 8 goes.
    for (const auto& [clave, nombre] : std::vector<std::pair<const char*, const char*>>{
             {"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}, {"b", "5"}, {"a", "6"}, {"", "7"}, {"", "8"}})
        entradas.push_back(graficos_editar::opcion_si_no(clave, nombre, "Otros", true, false));
    graficos_editar::sin_repetidas(entradas);
    std::vector<std::string> quedan;
    for (const auto& e : entradas) quedan.push_back(e.clave + "=" + e.nombre);
    EXPECT_EQ(quedan, (std::vector<std::string>{"a=1", "b=2", "c=4", "=7"}));
}

TEST(SinRepetidas, cientos_de_claves_que_solo_difieren_al_final) {
    // Keys that share long beginnings, differ in a byte past each eight-byte step or only in
    // length, many more than a small table holds.
    std::vector<std::string> distintas;
    // These share sixteen equal bytes and differ only in the digits after them, so a comparison
    // that looked just at the beginning would merge them all.
    for (int i = 0; i < 150; ++i) distintas.push_back(std::string(16, 'k') + std::to_string(i));
    // "abcdefgh" is a whole prefix of the next key, and the three long ones have 15 or 16 bytes
    // and differ in length or in the last letter. Together with the 150 above this makes 157
    // distinct keys.
    for (const char* c : {"abcdefgh", "abcdefgh\x01", "abcdefghabcdefgh", "abcdefghabcdefg", "abcdefghabcdefgi", "a", ""})
        distintas.emplace_back(c);
    std::vector<graficos_editar::AjusteEditable> entradas;
    // Three rounds give 471 entries. The name holds the round, so a "0" in the result proves that
    // the first copy was the one kept.
    for (std::size_t vuelta = 0; vuelta < 3; ++vuelta)
        for (std::size_t i = 0; i < distintas.size(); ++i)
            entradas.push_back(graficos_editar::opcion_si_no(distintas[i], std::to_string(vuelta), "Otros", true, false));
    graficos_editar::sin_repetidas(entradas);
    ASSERT_EQ(entradas.size(), distintas.size());
    // Comparing position by position also checks that the keys that remain keep the order in which
    // they first appeared.
    for (std::size_t i = 0; i < distintas.size(); ++i) {
        EXPECT_EQ(entradas[i].clave, distintas[i]);
        EXPECT_EQ(entradas[i].nombre, "0") << i;
    }
}

TEST(MarcaGpu, fabricante_por_el_nombre) {
    // A product name such as Quadro is enough without the maker's name. AMD wins when Intel is
    // named as well, even if Intel comes first. "ATI" by itself decides nothing, so "Gráfica ATI"
    // is "Otra" while "ATI Radeon" is AMD. An empty name is "Otra" too.
    const std::pair<const char*, const char*> casos[] = {
        {"Microsoft Basic Display Adapter", "Otra"}, {"Intel(R) Arc(TM) A770 Graphics", "Intel"},
        {"Quadro P2000", "NVIDIA"},                  {"ATI Radeon HD 5450", "AMD"},
        {"AMD Radeon RX 7800 XT", "AMD"},            {"Intel AMD mezcla", "AMD"},
        {"NVIDIA GEFORCE RTX", "NVIDIA"},            {"Gráfica ATI", "Otra"},
        {"", "Otra"},
    };
    for (const auto& [n, m] : casos) EXPECT_EQ(graficos_editar::marca_gpu(n), m) << n;
}

}  // namespace
