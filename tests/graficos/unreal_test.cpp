/*
 * Feeds short settings texts to the reader for Unreal's GameUserSettings.ini and compares the
 * record that comes back field by field. Texts pass through leer, which yields an empty optional
 * when the record would have neither a quality nor a full resolution. Tables of cases cover
 * quality groups, resolution, window mode, frame limit and vertical sync; later tests add what
 * Engine.ini fills in, the Marvel rules and the JSON form. The Benchmark fixture works on CSV
 * files of a fixture machine instead, because there the upscaler comes from the newest results,
 * checked against the ini text.
 */
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/graficos.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;
using graficos::AjustesGraficos;

// The content is handed over as text, so no file has to exist at this path. The path is fixed
// because it comes back as origen in the record, where the JSON test compares it.
std::optional<AjustesGraficos> leer(const std::string& texto) {
    return graficos::leer_gameusersettings(texto, "C:/Juego/Saved/Config/Windows/GameUserSettings.ini");
}

// Levels 0 to 3 are named bajo, medio, alto and ultra, and calidad is the name of the rounded
// mean. A level above 3 counts as 3 but keeps its own text in detalles: 3 and 4 give (3 + 3) / 2 =
// 3.0, while Texture still reads 4. A mean of 2.5 gives ultra.
TEST(Unreal, grupos_de_escalabilidad_y_secciones_por_defecto) {
    struct Caso {
        const char* nombre;
        const char* texto;
        std::optional<std::string> calidad;
        std::optional<float> media;
        std::map<std::string, std::string> detalles;
        // The render scale is no quality level: it has its own field and stays out of both the
        // mean and detalles.
        std::optional<std::uint32_t> escala;
    };
    // A section is skipped when its name starts with Default, whatever the letter case, so
    // [DEFAULTGAME] is passed over while [Defaul] and [Dëfault] are read. Lines above the first
    // section are read too. After a scale of 100, a later 0 leaves no scale. The last row carries
    // a 1x1 resolution because SG. in capitals gives no group, and without either there would be
    // no record to inspect.
    const Caso casos[] = {
        {"grupos con tope 3", "[ScalabilityGroups]\nsg.ShadowQuality=3\nsg.TextureQuality=4\n", "ultra", 3.0f,
         {{"Shadow", "3"}, {"Texture", "4"}}, std::nullopt},
        {"palabra en un grupo no cuenta", "sg.ShadowQuality=Epic\nsg.TextureQuality=1\n", "medio", 1.0f, {{"Texture", "1"}},
         std::nullopt},
        {"[DefaultSettings] se ignora", "[DefaultSettings]\nsg.ShadowQuality=0\n[ScalabilityGroups]\nsg.ShadowQuality=3\n",
         "ultra", 3.0f, {{"Shadow", "3"}}, std::nullopt},
        {"antes de toda sección se lee", "sg.ShadowQuality=0\n[DefaultSettings]\nsg.TextureQuality=3\n", "bajo", 0.0f,
         {{"Shadow", "0"}}, std::nullopt},
        {"[Default] corto también se ignora", "[Default]\nsg.ShadowQuality=0\n[X]\nsg.ShadowQuality=2\n", "alto", 2.0f,
         {{"Shadow", "2"}}, std::nullopt},
        {"[Defaul] no es por defecto", "[Defaul]\nsg.ShadowQuality=1\n", "medio", 1.0f, {{"Shadow", "1"}}, std::nullopt},
        {"[DEFAULTGAME] en mayúsculas se ignora", "[DEFAULTGAME]\nsg.ShadowQuality=0\n[X]\nsg.ShadowQuality=1\n", "medio", 1.0f,
         {{"Shadow", "1"}}, std::nullopt},
        {"[Dëfault] no es por defecto", "[Dëfault]\nsg.ShadowQuality=1\n", "medio", 1.0f, {{"Shadow", "1"}}, std::nullopt},
        {"escala 100 sin nivel", "sg.ResolutionQuality=100\nsg.ShadowQuality=2\n", "alto", 2.0f, {{"Shadow", "2"}}, 100u},
        {"escala 100 y luego 0", "sg.ResolutionQuality=100\nsg.resolutionquality=0\nsg.ShadowQuality=2\n", "alto", 2.0f,
         {{"Shadow", "2"}}, std::nullopt},
        {"grupo sin Quality", "sg.ViewDistance=2.5\n", "ultra", 2.5f, {{"ViewDistance", "2.5"}}, std::nullopt},
        {"SG. en mayúsculas no es grupo", "SG.ShadowQuality=3\nResolutionSizeX=1\nResolutionSizeY=1\n", std::nullopt,
         std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto a = leer(c.texto);
        // ASSERT leaves the test at once, which keeps the lines below from reading through an
        // empty optional.
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->calidad, c.calidad);
        EXPECT_EQ(a->calidad_media, c.media);
        EXPECT_EQ(a->detalles, c.detalles);
        EXPECT_EQ(a->escala_render, c.escala);
    }
}

// Three quoted pairs with a quality word are enough to replace the groups as the source of the
// mean: High is 2, Epic 3 and Low 0, so 5 / 3 gives alto. Raro is no known word, so its pair is
// neither counted nor listed. The group's 0 leaves the mean but stays in detalles.
TEST(Unreal, pares_entre_comillas_con_palabras_mandan_sobre_los_grupos) {
    const std::string texto =
        "sg.ShadowQuality=0\n"
        "Graficos=((\"Sombras\", \"High\"),(\"Texturas\",\"Epic\"),(\"Efectos\", \"Low\"),(\"Otro\",\"Raro\"))\n";
    auto a = leer(texto);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->calidad, "alto");
    // This comparison allows a few units in the last place, so an unrounded 5 / 3 would fail; the
    // mean has to be rounded to two decimals.
    EXPECT_FLOAT_EQ(*a->calidad_media, 1.67f);
    EXPECT_EQ(a->detalles, (std::map<std::string, std::string>{
                               {"Efectos", "Low"}, {"Shadow", "0"}, {"Sombras", "High"}, {"Texturas", "Epic"}}));

    // Two word pairs are not enough: the groups stay.
    auto b = leer("sg.ShadowQuality=0\nG=((\"A\", \"High\"),(\"B\",\"Epic\"))\n");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->calidad, "bajo");
    // A pair list that was passed over must leave nothing in detalles either.
    EXPECT_EQ(b->detalles.count("A"), 0u);
}

// The five groups alone would give 14 / 5 = 2.8 and ultra. A preset that names a level puts its
// own number in place of that mean. Its key matches in either case and the last one counts, so
// Medium gives 1.0.
TEST(Unreal, preset_activo_sustituye_la_media) {
    auto a = leer("sg.ShadowQuality=3\nsg.TextureQuality=3\nsg.EffectsQuality=3\nsg.FoliageQuality=3\nsg.PostProcessQuality=2\n"
                  "ActiveGraphicsPreset=High\nactivegraphicspreset=Medium\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->calidad, "medio");
    EXPECT_EQ(a->calidad_media, 1.0f);
    // Custom names no level, so the mean of the groups stands.
    auto b = leer("sg.ShadowQuality=3\nActiveGraphicsPreset=Custom\n");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->calidad, "ultra");
}

TEST(Unreal, resolucion_pantalla_fps_y_vsync) {
    struct Caso {
        const char* nombre;
        const char* texto;
        // A width of 0 gives way to the confirmed width, and decimals are cut, not rounded: 1920.9
        // becomes 1920.
        std::optional<std::string> resolucion;
        // The current mode comes first, then the confirmed one, then the preferred one. An unknown
        // current value such as 3 still hides the others, so the result is empty.
        std::optional<std::string> pantalla;
        // Empty and 0 differ: empty means that the file gave no usable limit, 0 means that the
        // limit is off.
        std::optional<std::uint32_t> fps;
        // The word True switches it on; 1 reads as false, and a missing key leaves this empty.
        std::optional<bool> vsync;
    };
    const char* r = "ResolutionSizeX=2560\nResolutionSizeY=1440\n";
    const std::string base = r;
    // The switch's name is compared without letter case or separators, even a middle dot.
    // FrameRateLimitMode outranks the switch: Custom without a value of its own gives empty,
    // despite the 144 and the False beside it. Digits in a mode are the limit, so Fps60 gives 60.
    // With no digits, or with a number too large for 32 bits, the limit already read stays, here
    // 30.
    const Caso casos[] = {
        {"resolución confirmada cuando la otra es 0",
         "ResolutionSizeX=0\nLastUserConfirmedResolutionSizeX=1920\nResolutionSizeY=1080\n", "1920x1080", {}, {}, {}},
        {"resolución truncada", "ResolutionSizeX=1920.9\nResolutionSizeY=1080.2\n", "1920x1080", {}, {}, {}},
        {"FullscreenMode=3 tapa a las demás",
         "ResolutionSizeX=1\nResolutionSizeY=1\nFullscreenMode=3\nPreferredFullscreenMode=1\n", "1x1", {}, {}, {}},
        {"modo confirmado", "ResolutionSizeX=1\nResolutionSizeY=1\nLastConfirmedFullscreenMode=1\nPreferredFullscreenMode=0\n",
         "1x1", "sin bordes", {}, {}},
        {"modo preferido", "ResolutionSizeX=1\nResolutionSizeY=1\nPreferredFullscreenMode=2\n", "1x1", "ventana", {}, {}},
        {"FrameRateLimit redondeado", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=144.000000\n", "1x1", {}, 144u, {}},
        {"interruptor apagado", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=144.0\nbUseFrameRateLimit=False\n",
         "1x1", {}, 0u, {}},
        {"interruptor con el nombre más corto", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=60\nLimitFrameRate=off\n",
         "1x1", {}, 0u, {}},
        {"interruptor escrito con separadores", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=60\nlimit_frame.rate=0\n",
         "1x1", {}, 0u, {}},
        {"interruptor en mayúsculas", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=60\nLIMIT_FRAME_RATE=false\n",
         "1x1", {}, 0u, {}},
        {"interruptor con separadores fuera de ASCII",
         "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=60\nLimit\u00B7Frame\u00B7Rate=off\n", "1x1", {}, 0u, {}},
        {"un nombre casi de interruptor no cuenta", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=60\nLimitFrameRat=0\n",
         "1x1", {}, 60u, {}},
        {"modo Custom sin valor",
         "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=144.0\nbUseFrameRateLimit=False\nFrameRateLimitMode=Custom\n",
         "1x1", {}, std::nullopt, {}},
        {"modo Custom con valor", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimitMode=Custom\nCustomFrameRateLimit=90\n",
         "1x1", {}, 90u, {}},
        {"modo Unlimited", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=60\nFrameRateLimitMode=Unlimited\n", "1x1", {},
         0u, {}},
        {"modo Fps60", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimitMode=Fps60\n", "1x1", {}, 60u, {}},
        {"modo sin cifras conserva", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=30\nFrameRateLimitMode=Vsync\n",
         "1x1", {}, 30u, {}},
        {"modo con cifras enormes conserva",
         "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=30\nFrameRateLimitMode=F99999999999\n", "1x1", {}, 30u, {}},
        {"FrameRateLimit no numérico", "ResolutionSizeX=1\nResolutionSizeY=1\nFrameRateLimit=60fps\n", "1x1", {}, {}, {}},
        {"bUseVSync=True", "ResolutionSizeX=1\nResolutionSizeY=1\nbUseVSync=True\n", "1x1", {}, {}, true},
        {"bUseVSync=1 es falso", "ResolutionSizeX=1\nResolutionSizeY=1\nbUseVSync=1\n", "1x1", {}, {}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto a = leer(c.texto);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->resolucion, c.resolucion);
        EXPECT_EQ(a->pantalla, c.pantalla);
        EXPECT_EQ(a->limite_fps, c.fps);
        EXPECT_EQ(a->vsync, c.vsync);
    }
}

// A frame limit and vertical sync make no record by themselves, and a width without a height is no
// resolution.
TEST(Unreal, sin_calidad_ni_resolucion_no_hay_registro) {
    EXPECT_FALSE(leer("FrameRateLimit=60\nbUseVSync=True\n"));
    EXPECT_FALSE(leer(""));
    EXPECT_FALSE(leer("ResolutionSizeX=1920\n"));
}

// The upscaler's name is searched for inside the value in any letter case, so "AMD fsr 2" gives
// FSR. The bracketed word comes from a quality pair: Performance becomes rendimiento, while
// Sharpness adds nothing. TAA is not taken for an upscaler.
TEST(Unreal, escalado_de_la_lista_de_pares) {
    auto a = leer("sg.ShadowQuality=2\nOpciones=((\"UpscalingMethod\", \"NVIDIA DLSS\"),(\"UpscalingQuality\",\"Performance\"))\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->escalado, "DLSS (rendimiento)");
    auto b = leer("sg.ShadowQuality=2\nOpciones=((\"Upscaler\", \"AMD fsr 2\"),(\"Sharpness\",\"1\"))\n");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->escalado, "FSR");
    auto c = leer("sg.ShadowQuality=2\nOpciones=((\"Upscaler\", \"TAA\"))\n");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->escalado, std::nullopt);
}

// Variables that start with r., in either case, fill in what the settings file left empty. The
// first gives DLSS with its level and DLSSG=1 gives frame generation. foo.DLSS lacks the prefix,
// so its quality does not replace equilibrado.
TEST(Unreal, engine_ini_completa_escalado_y_generacion) {
    auto a = leer("sg.ShadowQuality=2\n");
    ASSERT_TRUE(a);
    graficos::completar_con_engine_ini(*a,
                                       "[SystemSettings]\nr.NGX.DLSS.Quality=Balanced\nR.Streamer.DLSSG=1\nfoo.DLSS=quality\n"
                                       "r=1\n");
    EXPECT_EQ(a->escalado, "DLSS (equilibrado)");
    EXPECT_EQ(a->generacion_frames, "DLSS");
    EXPECT_TRUE(a->generacion_leida);

    // What the settings file already said stays.
    auto b = leer("sg.ShadowQuality=2\nXeSSQuality=Quality\n");
    ASSERT_TRUE(b);
    graficos::completar_con_engine_ini(*b, "r.FidelityFX.FSR3.QualityMode=performance\n");
    EXPECT_EQ(b->escalado, "XeSS (calidad)");
    // Names keep their letter case, and blanks around name and value are trimmed. A bare r. is
    // accepted, while x.r.C is not, because the prefix has to open the name.
    EXPECT_EQ(graficos::variables_r("R.A=1\nr.=2\n r.B = 3 \nx.r.C=4\n"),
              (graficos::Pares{{"R.A", "1"}, {"r.", "2"}, {"r.B", "3"}}));
}

// The section name brings in the Marvel rules. Missing groups are filled in while Shadow keeps its
// own 0; a sum of 16 over nine groups, as eight at 2 would make, gives 1.78. The upscaler ends up
// empty although DLSSMode is present.
TEST(Unreal, marvel_completa_grupos_y_borra_escalado) {
    auto a = leer("[/Script/Marvel.MarvelGameUserSettings]\nsg.ShadowQuality=0\nDLSSMode=Quality\nbFSRFrameGeneration=True\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->calidad, "alto");
    EXPECT_FLOAT_EQ(*a->calidad_media, 1.78f);
    EXPECT_EQ(a->detalles.size(), 9u);
    EXPECT_EQ(a->detalles.at("Shadow"), "0");
    EXPECT_EQ(a->detalles.at("Foliage"), "2");
    EXPECT_EQ(a->escalado, std::nullopt);
    EXPECT_TRUE(a->generacion_leida);
    EXPECT_EQ(a->generacion_frames, "FSR");

    // No group and no resolution are given, yet there is a record, since the groups filled in
    // supply a quality.
    auto b = leer("[/Script/Marvel.MarvelGameUserSettings]\nbDlssFrameGeneration=False\n");
    ASSERT_TRUE(b);
    // True with no name means that the file says frame generation is off, which is not the same as
    // saying nothing.
    EXPECT_TRUE(b->generacion_leida);
    EXPECT_EQ(b->generacion_frames, std::nullopt);
}

TEST(Unreal, json_del_registro_en_orden_y_sin_generaciones_vacias) {
    auto a = leer("sg.ShadowQuality=1\nsg.TextureQuality=1\nsg.EffectsQuality=3\nResolutionSizeX=2560\nResolutionSizeY=1440\n");
    ASSERT_TRUE(a);
    // The raw text is compared, so key order and number form count. Widening the float 1.67 to a
    // double would print 1.66999995 and more digits, so it has to be written at float precision.
    // Empty fields appear as null, while an empty generaciones is left out.
    EXPECT_EQ(nucleo::json::escribir(Json(*a)),
              R"({"motor":"Unreal Engine","origen":"C:/Juego/Saved/Config/Windows/GameUserSettings.ini","calidad":"alto",)"
              R"("calidad_media":1.67,"resolucion":"2560x1440","pantalla":null,"limite_fps":null,"vsync":null,)"
              R"("escalado":null,"escala_render":null,"generacion_frames":null,"generacion_leida":false,)"
              R"("trazado_rayos":null,"detalles":{"Effects":"3","Shadow":"1","Texture":"1"}})");
    a->generaciones = {"FSR"};
    // JSON has no infinity, so the conversion itself has to put null in the value.
    a->calidad_media = std::numeric_limits<float>::infinity();
    const Json j = *a;
    EXPECT_TRUE(j["calidad_media"].is_null());
    EXPECT_EQ(j["generaciones"], Json::array({"FSR"}));
}

// A caller after the values alone skips the upscaler and frame-generation scans: the same files
// are taken or refused, and the rest of the record is the same.
TEST(Unreal, lectura_de_valores_toma_los_mismos_archivos) {
    // The Marvel text without groups matters here: if the short reading did not fill them in, it
    // would refuse a file that the full reading takes.
    const std::string textos[] = {
        "sg.ShadowQuality=2\nOpciones=((\"UpscalingMethod\", \"NVIDIA DLSS\"),(\"UpscalingQuality\",\"Performance\"))\n",
        "sg.ShadowQuality=3\nDLSSMode=Quality\nbEnableFrameGeneration=True\nResolutionSizeX=1920\nResolutionSizeY=1080\n",
        "[/Script/Marvel.MarvelGameUserSettings]\nsg.ShadowQuality=0\nDLSSMode=Quality\nbFSRFrameGeneration=True\n",
        "[/Script/Marvel.MarvelGameUserSettings]\nbDlssFrameGeneration=False\n",
        "DLSSMode=Quality\nFrameGenerationMode=On\n",
        "",
    };
    for (const auto& t : textos) {
        SCOPED_TRACE(t);
        auto completo = leer(t);
        auto valores = graficos::leer_gameusersettings_valores(t, "C:/Juego/Saved/Config/Windows/GameUserSettings.ini");
        ASSERT_EQ(completo.has_value(), valores.has_value());
        if (!completo) continue;
        // The fields that the short reading skips are cleared in both records, so that the
        // comparison below covers the rest.
        for (auto* a : {&*completo, &*valores}) {
            a->escalado.reset();
            a->generacion_frames.reset();
            a->generacion_leida = false;
        }
        EXPECT_EQ(*completo, *valores);
    }
}

// ---- Marvel Rivals' benchmark results ----------------------------------------------------------

class Benchmark : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so CSV files written by one test do not reach
    // the next through this member.
    apoyo::MaquinaGraficos m;
    fs::path carpeta() { return m.local() / "Marvel" / "Saved" / "Benchmark"; }
    // The starting value is one that no CSV here produces, so the three outcomes can be told
    // apart: kept, erased or replaced.
    std::optional<std::string> escalado(const std::string& ini) {
        AjustesGraficos a;
        a.escalado = "FSR (calidad)";
        graficos::escalado_de_benchmark(a, ini);
        return a.escalado;
    }
};

TEST_F(Benchmark, el_csv_mas_reciente_nombra_el_escalado_si_coincide_con_el_ini) {
    m.escribir(carpeta() / "viejo.csv", "AntiAliasingSuperSamplingMode: 1 (AMD FSR)\n", 10);
    // This is the newest file, 20 against 10. It has to be decoded from UTF-16 before its lines
    // can be matched, and the doubled bracket after Quality must not end up in the name.
    m.escribir(carpeta() / "nuevo.csv",
               apoyo::codificar("Nombre,Valor\nAntiAliasingSuperSamplingMode: 3 (NVIDIA DLSS)\nSSMode: 2 (Quality))\n",
                                apoyo::Codificacion::utf16le),
               20);
    struct Caso {
        const char* ini;
        std::optional<std::string> escalado;
    };
    // The ini's numbers have to agree with the newest CSV. Mode 3 matches and gives DLSS; the
    // level is added when the quality matches too, 2 with 2, and left out for 1. Mode 1 erases the
    // upscaler even though the older file lists it, so that file is not consulted.
    const Caso casos[] = {
        {"AntiAliasingSuperSamplingMode=3\nSuperSamplingQuality=2\n", "DLSS (quality)"},
        {"AntiAliasingSuperSamplingMode=3\nSuperSamplingQuality=1\n", "DLSS"},
        {"AntiAliasingSuperSamplingMode = 3\n", "DLSS"},
        {"AntiAliasingSuperSamplingMode=1\nSuperSamplingQuality=2\n", std::nullopt},
        {"SuperSamplingQuality=2\n", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ini);
        EXPECT_EQ(escalado(c.ini), c.escalado);
    }
}

TEST_F(Benchmark, sin_carpeta_se_borra_y_sin_localappdata_se_conserva) {
    EXPECT_EQ(escalado("AntiAliasingSuperSamplingMode=3\n"), std::nullopt);
    // With no local folder there is nowhere to look for results, so the value is kept; with the
    // folder known but no results in it, as above, it is erased.
    m.maquina.entorno().fijar_carpeta(plataforma::Carpeta::localappdata, std::nullopt);
    ASSERT_FALSE(graficos::carpeta_local());
    EXPECT_EQ(escalado("AntiAliasingSuperSamplingMode=3\n"), "FSR (calidad)");
}

TEST_F(Benchmark, solo_cuentan_las_extensiones_csv) {
    m.escribir(carpeta() / "run.CSV", "x", 1);
    m.escribir(carpeta() / "run.csv.bak", "x", 2);
    m.escribir(carpeta() / "csv", "x", 3);
    // The extension matches in any letter case and is the last one in the name: run.csv.bak ends
    // in .bak, and a file named csv has none.
    const auto l = graficos::archivos_csv(carpeta());
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].filename(), "run.CSV");
}

TEST(LeerBenchmark, lineas_reconocidas_y_la_ultima_gana) {
    // A line needs a colon followed by a space, and a bracketed text. The padded C line adds no
    // second key, and the later 5 with Cinco stands. D shows that an empty value is accepted and
    // that the last line needs no line break.
    const auto m = graficos::leer_benchmark(
        "sin dos puntos (x)\nA:1 (pegado)\nB: sin parentesis\n  C : 4 ( Cuatro ))) \r\nC: 5 (Cinco)\nD: (vacío)");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.at("C"), (std::pair<std::string, std::string>{"5", "Cinco"}));
    EXPECT_EQ(m.at("D"), (std::pair<std::string, std::string>{"", "vacío"}));
}

}  // namespace
