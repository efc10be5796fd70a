/*
 * Runs the graphics-settings readers for three engines on made-up settings text, registry values
 * and files, and checks the record each one returns. The first tests hand text straight to a
 * reader. The Unity fixture and the two search tests at the end set up a MaquinaGraficos with
 * registry keys or files, then go through leer_ajustes or leer_engine_ini, so finding and decoding
 * the source is tested too. A reader that finds nothing usable returns an empty result, which is
 * why a test asserts the result before looking inside it.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/graficos.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo::MaquinaGraficos;
using graficos::AjustesGraficos;

// Wraps bare elements in the declaration, Settings and graphics tags. Callers end each element
// with its own newline, because nothing is added between them and the closing tag.
std::string gta(const std::string& elementos) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <graphics>\n" + elementos + "  </graphics>\n</Settings>\n";
}

TEST(Gta, calidades_resolucion_y_modos) {
    // An empty calidad or media means the record must exist and yet hold no quality, which differs
    // from the reader refusing the text.
    struct Caso {
        const char* nombre;
        std::string texto;
        std::optional<std::string> calidad;
        std::optional<float> media;
        std::map<std::string, std::string> detalles;
    };
    // The expected means fit a scale of 0 to 3 where each setting is stretched from its own top.
    // TextureQuality 1 of 2 gives 1.5. SSAO 4 of 2 would give 6 and is capped at 3. There is no
    // floor: SSAO -2 gives -3, which with ShadowQuality at 3 averages 0. GrassQuality 2 of 3 gives
    // 2 and ParticleQuality 0.5 of 2 gives 0.75, so the mean 1.375 is kept as 1.38. The last case
    // carries a resolution, so a record exists although no quality could be read.
    const Caso casos[] = {
        {"dos al máximo", gta("<ShadowQuality value=\"3\" />\n<TextureQuality value=\"2\" />\n"), "ultra", 3.0f,
         {{"ShadowQuality", "3"}, {"TextureQuality", "2"}}},
        {"textura 1 sola", gta("<TextureQuality value=\"1\" />\n"), "medio", 1.5f, {{"TextureQuality", "1"}}},
        {"por encima del máximo", gta("<SSAO value=\"4\" />\n"), "ultra", 3.0f, {{"SSAO", "4"}}},
        {"negativo", gta("<SSAO value=\"-2\" />\n<ShadowQuality value=\"3\" />\n"), "bajo", 0.0f,
         {{"SSAO", "-2"}, {"ShadowQuality", "3"}}},
        {"2.000000 se guarda 2", gta("<GrassQuality value=\"2.000000\" />\n<ParticleQuality value=\"0.5\" />\n"), "medio",
         1.38f, {{"GrassQuality", "2"}, {"ParticleQuality", "0.5"}}},
        {"el primer elemento repetido manda", gta("<WaterQuality value=\"0\" />\n<WaterQuality value=\"2\" />\n"), "bajo",
         0.0f, {{"WaterQuality", "0"}}},
        {"no numérico se salta", gta("<ShaderQuality value=\"alto\" />\n<ScreenWidth value=\"1\" />\n<ScreenHeight value=\"2\" />\n"),
         std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto a = graficos::leer_gta(c.texto, "settings.xml");
        // A failed ASSERT leaves the whole test, not just this case, so the cases after it do not
        // run. It is needed because the next lines dereference the result.
        ASSERT_TRUE(a);
        EXPECT_EQ(a->motor, "RAGE (Rockstar)");
        EXPECT_EQ(a->calidad, c.calidad);
        // EXPECT_FLOAT_EQ allows a few units in the last place, which a value like 1.38 may need
        // after the arithmetic.
        if (c.media) EXPECT_FLOAT_EQ(*a->calidad_media, *c.media);
        else EXPECT_FALSE(a->calidad_media);
        // The details keep the number as found, before scaling or capping: SSAO stays "4" and "-2"
        // although the mean is limited.
        EXPECT_EQ(a->detalles, c.detalles);
    }

    // VSync 2 counts as on, just as 1 would. "True" with a capital is not the literal "true", so
    // ray tracing comes out as false rather than empty.
    auto a = graficos::leer_gta(gta("<ScreenWidth value=\"2560\" />\n<ScreenHeight value=\"1440\" />\n<Windowed value=\"2\" />\n"
                                    "<VSync value=\"2\" />\n<Raytracing_Enabled value=\"True\" />\n"),
                                "s");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->resolucion, "2560x1440");
    EXPECT_EQ(a->calidad, std::nullopt);
    EXPECT_EQ(a->pantalla, "sin bordes");
    EXPECT_EQ(a->vsync, true);
    EXPECT_EQ(a->trazado_rayos, false);
    // Windowed 10 must be taken as a whole number with no known mode; a reader that looked at the
    // first digit alone would report mode 1.
    a = graficos::leer_gta(gta("<ScreenWidth value=\"1\" />\n<ScreenHeight value=\"1\" />\n<Windowed value=\"10\" />\n"
                               "<VSync value=\"0\" />\n<Raytracing_Enabled value=\"true\" />\n"),
                           "s");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pantalla, std::nullopt);
    EXPECT_EQ(a->vsync, false);
    EXPECT_EQ(a->trazado_rayos, true);
    // Half a resolution plus VSync is not enough for a record.
    EXPECT_FALSE(graficos::leer_gta(gta("<ScreenWidth value=\"1\" />\n<VSync value=\"1\" />\n"), "s"));
    // The value has no closing quote, as in a file cut short, and must be refused without reading
    // past the end.
    EXPECT_FALSE(graficos::leer_gta("<ShadowQuality value=\"3", "s"));
    // The match is exact: the first element differs in case and the second has two spaces before
    // value, so neither is found.
    EXPECT_EQ(graficos::valor_gta("<shadowquality value=\"1\"/><ShadowQuality  value=\"2\"/>", "ShadowQuality"), std::nullopt);
}

TEST(Ue3, seccion_detalle_y_modos) {
    struct Caso {
        const char* nombre;
        const char* texto;
        std::optional<std::string> calidad;
        std::optional<float> media;
        std::optional<std::string> detalle;
        std::optional<std::string> pantalla;
    };
    // DetailMode runs from 0 to 2, so 1 becomes 1.5, and 5 is capped at 3.0 while the detail still
    // says "5". Section, key and true/false values match in any case, and "1.0" is stored as "1".
    // Borderless wins over Fullscreen when both are true, and with neither key present the screen
    // mode stays empty.
    const Caso casos[] = {
        {"detalle 2", "[SystemSettings]\nDetailMode=2\n", "ultra", 3.0f, "2", std::nullopt},
        {"detalle 1", "[systemsettings]\r\ndetailmode=1.0\r\n", "medio", 1.5f, "1", std::nullopt},
        {"detalle 5 con tope", "[SystemSettings]\nDetailMode=5\n", "ultra", 3.0f, "5", std::nullopt},
        {"sin bordes manda", "[SystemSettings]\nDetailMode=0\nFullscreen=True\nBorderless=TRUE\n", "bajo", 0.0f, "0",
         "sin bordes"},
        {"ventana", "[SystemSettings]\nDetailMode=0\nFullscreen=False\nBorderless=False\n", "bajo", 0.0f, "0", "ventana"},
        {"completa", "[SystemSettings]\nDetailMode=0\nFullscreen=true\n", "bajo", 0.0f, "0", "completa"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto a = graficos::leer_systemsettings(c.texto, "BmSystemSettings.ini");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->motor, "Unreal Engine 3");
        EXPECT_EQ(a->calidad, c.calidad);
        // Exact comparison works here because 0, 1.5 and 3 have exact float forms; it also checks
        // that a mean is present.
        EXPECT_EQ(a->calidad_media, c.media);
        // The count guards at(), which would throw on a missing key and hide which case failed.
        EXPECT_EQ(a->detalles.count("DetailMode") ? std::optional(a->detalles.at("DetailMode")) : std::nullopt, c.detalle);
        EXPECT_EQ(a->pantalla, c.pantalla);
    }
    // ResX and ResY appear before the section and under [Engine] as decoys. The two roundings
    // differ: 1920.7 is cut to 1920, while a ScreenPercentage of 99.5 goes up to 100. "yes" does
    // not count as true for UseVsync, and the key Other is left out of the details.
    auto a = graficos::leer_systemsettings("ResX=1\nResY=1\n[Engine]\nResX=2\nResY=2\n[SystemSettings]\nResX=1920.7\n"
                                           "ResY=1080\nUseVsync=yes\nScreenPercentage=99.5\nBloom=True\nMaxAnisotropy=16\n"
                                           "Other=1\n",
                                           "x");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->resolucion, "1920x1080");
    EXPECT_EQ(a->vsync, false);
    EXPECT_EQ(a->escala_render, 100u);
    EXPECT_EQ(a->detalles, (std::map<std::string, std::string>{{"bloom", "True"}, {"maxanisotropy", "16"}}));
    // Both DetailMode lines lie outside [SystemSettings], so there is no record at all.
    EXPECT_FALSE(graficos::leer_systemsettings("DetailMode=2\n[Engine]\nDetailMode=2\n", "x"));
}

// A key given twice, in any case and in either of two [SystemSettings] sections, takes its last
// value; spaces around the key and value do not count.
TEST(Ue3, la_ultima_linea_de_una_clave_gana) {
    // Width goes 800, then 2560; the RESX=1 in between belongs to [Engine] and is skipped. The
    // last line has no newline and must still be read, or the height would stay at 600.
    auto a = graficos::leer_systemsettings("[SystemSettings]\nResX=800\nResY=600\nbloom=False\nDetailMode=0\n"
                                           "[Engine]\nRESX=1\n[SYSTEMSETTINGS]\n  resx = 2560 \nBLOOM\t=\tTrue\r\n"
                                           "DETAILMODE=2\nResY=1440",
                                           "x");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->resolucion, "2560x1440");
    EXPECT_EQ(a->calidad, "ultra");
    EXPECT_EQ(a->detalles, (std::map<std::string, std::string>{{"DetailMode", "2"}, {"bloom", "True"}}));
}

// The lines found once serve the record and the editable list, which end the section differently:
// for the record any line starting with "[" ends it, for the list only a header. Comments and
// lines without "=" are no entries; keys and values come trimmed.
TEST(Ue3, las_lineas_marcan_las_que_lee_el_registro) {
    // ResX=1 comes before the section, and "[ systemsettings]" with its inner space is a different
    // header, so neither ResX=1 nor ResY=3 is listed. "[Suelto=True" has no closing bracket: the
    // list takes it as an entry, while for the record it ends the section until [SYSTEMSETTINGS]
    // opens it again.
    const std::string texto =
        "ResX=1\n[SystemSettings]\r\n ResX = 1280 \r\n;ResY=1\nsin igual\n[Suelto=True\nResY=720\n[Otra]\nResY=2\n"
        "[ systemsettings]\nResY=3\n[SYSTEMSETTINGS]\nBloom=False";
    std::vector<std::tuple<std::string, std::string, bool>> obtenidas;
    for (const auto& l : graficos::lineas_systemsettings(texto))
        obtenidas.emplace_back(std::string(l.clave), std::string(l.valor), l.del_registro);
    const std::vector<std::tuple<std::string, std::string, bool>> esperadas = {
        {"ResX", "1280", true}, {"[Suelto", "True", false}, {"ResY", "720", false}, {"Bloom", "False", true}};
    EXPECT_EQ(obtenidas, esperadas);
    // ResY=720 comes after the line that ended the section for the record: it has no resolution.
    const auto a = graficos::leer_systemsettings(texto + "\nDetailMode=1", "x");
    ASSERT_TRUE(a);
    // ResX=1280 did reach the record, but a width without a height gives no resolution.
    EXPECT_FALSE(a->resolucion);
    EXPECT_EQ(a->detalles, (std::map<std::string, std::string>{{"DetailMode", "1"}, {"bloom", "False"}}));
}

// Gives each test its own machine, since the framework builds a new fixture object per test;
// registry values set in one do not reach the next.
class Unity : public ::testing::Test {
protected:
    MaquinaGraficos m;
    // Takes the inside of a JSON object and places it under the one key these tests read. Four
    // backslashes in the source become two in the JSON, which stand for one in the key path.
    void registro(const std::string& valores) {
        m.maquina.registro_json("{\"HKCU\\\\Software\\\\Estudio\\\\Juego\": {" + valores + "}}");
    }
};

TEST_F(Unity, valores_del_registro) {
    // Names are accepted with or without an _h and number at the end. Quality 3 on a scale up to 5
    // gives 3 / 5 * 3 = 1.8. Of the four frame-rate values 144 must be reported, which is neither
    // the smallest nor the largest. VSyncCount 0 decides against the text value "1" in UseVSync.
    registro(R"("Screenmanager Resolution Width_h182942802": {"dword": 2560},
                "Screenmanager Resolution Height_h2627697771": {"dword": 1440},
                "Screenmanager Fullscreen mode_h3630240806": {"dword": 2},
                "Screenmanager Is Fullscreen mode_h3981298716": {"dword": 1},
                "UnityGraphicsQuality_h1669003810": {"dword": 3},
                "TargetFPS_h1": {"dword": 144},
                "MaxFps": {"dword": 10},
                "FrameRateCap": {"dword": 2000},
                "VSyncCount": {"dword": 0},
                "UseVSync": "1",
                "FpsLimit": {"qword": 60})");
    auto a = graficos::leer_unity("Estudio", "Juego");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->motor, "Unity");
    EXPECT_EQ(a->origen, "HKCU\\Software\\Estudio\\Juego");
    EXPECT_EQ(a->resolucion, "2560x1440");
    EXPECT_EQ(a->pantalla, "completa");
    EXPECT_EQ(a->calidad, "alto");
    EXPECT_FLOAT_EQ(*a->calidad_media, 1.8f);
    EXPECT_EQ(a->detalles, (std::map<std::string, std::string>{{"Nivel de calidad", "3"}}));
    EXPECT_EQ(a->limite_fps, 144u);
    EXPECT_EQ(a->vsync, false);
}

TEST_F(Unity, modo_1_no_lo_cambia_el_otro_valor_y_calidad_con_tope) {
    // Mode 1 means borderless, even though the second value says 0. Quality 6 would scale to 3.6
    // and is capped at 3.0.
    registro(R"("Screenmanager Fullscreen mode": {"dword": 1}, "Screenmanager Is Fullscreen mode": {"dword": 0},
                "UnityGraphicsQuality": {"dword": 6})");
    auto a = graficos::leer_unity("Estudio", "Juego");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pantalla, "sin bordes");
    EXPECT_EQ(a->calidad, "ultra");
    EXPECT_EQ(a->calidad_media, 3.0f);
    EXPECT_FALSE(graficos::leer_unity("Estudio", "Otro"));
}

TEST_F(Unity, por_la_busqueda_desde_app_info) {
    registro(R"("Screenmanager Resolution Width": {"dword": 800}, "Screenmanager Resolution Height": {"dword": 600})");
    const auto juego = m.maquina.unidad('D') / "Juego";
    // The first line names the company and the second the product; together they form the registry
    // key. Spaces and the carriage return around them must be trimmed, or the key would not be
    // found.
    m.escribir(juego / "Juego_Data" / "app.info", " Estudio \r\nJuego\n");
    auto a = graficos::leer_ajustes("Juego", juego, {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->resolucion, "800x600");
    EXPECT_EQ(a->calidad, std::nullopt);

    // A name that would lead elsewhere in the registry is refused.
    m.maquina.registro_json(R"({"HKCU\\Software\\Estudio\\Juego\\Sub": {"Screenmanager Resolution Width": {"dword": 1},
                                "Screenmanager Resolution Height": {"dword": 1}}})");
    // The key Juego\Sub was just given a full resolution, so a reader that simply joined the name
    // to the path would find it and this test would fail.
    m.escribir(juego / "Juego_Data" / "app.info", "Estudio\nJuego\\Sub\n");
    EXPECT_FALSE(graficos::leer_ajustes("Juego", juego, {}, std::nullopt));
    // A control character inside the product name is refused as well.
    m.escribir(juego / "Juego_Data" / "app.info", "Estudio\nJu\x01ego\n");
    EXPECT_FALSE(graficos::leer_ajustes("Juego", juego, {}, std::nullopt));
    // Not UTF-8, or one line only: the step fails.
    m.escribir(juego / "Juego_Data" / "app.info", "Estudio\n\xff");
    EXPECT_FALSE(graficos::leer_ajustes("Juego", juego, {}, std::nullopt));
    m.escribir(juego / "Juego_Data" / "app.info", "Estudio\n");
    EXPECT_FALSE(graficos::leer_ajustes("Juego", juego, {}, std::nullopt));
}

TEST_F(Unity, claves_aprendidas_por_su_forma) {
    registro(R"("Screenmanager Resolution Width": {"dword": 1}, "Screenmanager Resolution Height": {"dword": 1})");
    // The values exist under the right key, so what is refused is the form of each path: company
    // without product, another hive, lower-case prefix, and nothing after Software. Registry names
    // ignore case on Windows, yet the prefix must match exactly here.
    EXPECT_FALSE(graficos::leer_engine_ini({}, {"HKCU\\Software\\Estudio", "HKLM\\Software\\Estudio\\Juego",
                                                "hkcu\\software\\Estudio\\Juego", "HKCU\\Software\\"}));
    auto a = graficos::leer_engine_ini({}, {"HKCU\\Software\\Estudio\\Juego"});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, "HKCU\\Software\\Estudio\\Juego");
}

TEST(Ue3Busqueda, archivo_de_systemsettings_bajo_my_games_y_por_candidato) {
    MaquinaGraficos m;
    // The folder lacks the colon of the title searched below, so the search must match names
    // without it. The file is UTF-16, which must be decoded before the section can be found.
    const auto ini = m.escribir(m.mis_juegos() / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini",
                                apoyo::codificar("[SystemSettings]\nResX=1280\nResY=720\n", apoyo::Codificacion::utf16le));
    auto a = graficos::leer_ajustes("Batman: Arkham City", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, ini.string());
    EXPECT_EQ(a->resolucion, "1280x720");
    // Here the path is passed in directly, so no title or folder search takes part.
    const auto solo = m.escribir(m.usuario() / "x" / "SystemSettings.ini", "[SystemSettings]\nDetailMode=1\n");
    a = graficos::leer_engine_ini({solo}, {});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->calidad, "medio");
}

TEST(GtaBusqueda, el_archivo_de_la_edicion_enhanced) {
    MaquinaGraficos m;
    const auto xml = m.escribir(m.usuario() / "Documents" / "Rockstar Games" / "GTAV Enhanced" / "settings.xml",
                                apoyo::codificar(gta("<ShadowQuality value=\"3\" />\n"), apoyo::Codificacion::utf8_bom_crlf));
    auto a = graficos::leer_ajustes("Grand Theft Auto V Enhanced", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, xml.string());
    EXPECT_EQ(a->calidad, "ultra");
    // The only file on this machine belongs to the other edition and must not be offered for this
    // title.
    EXPECT_FALSE(graficos::leer_ajustes("GTA V Legacy", std::nullopt, {}, std::nullopt));
}

}  // namespace
