/*
 * Tests how a Cyberpunk UserSettings.json becomes a graphics record and a list of editable
 * options. A helper builds the JSON text from compact group lists, and the parsing tests hand that
 * text straight to graficos::leer_cyberpunk. The two search tests write it under the local app
 * data folder of a MaquinaGraficos and let graficos::leer_ajustes find it by game name. That
 * object must exist before the file is written or searched for, because it supplies the folder.
 */
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/catalogo.hpp"
#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"

namespace {

using apoyo::MaquinaGraficos;

// A UserSettings.json with the given groups: group path → list of (name, value).
std::string ajustes(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Json>>>>& grupos) {
    Json data = Json::array();
    for (const auto& [g, ops] : grupos) {
        Json o = Json::array();
        for (const auto& [n, v] : ops) o.push_back({{"name", n}, {"type", "Name"}, {"value", v}});
        data.push_back({{"group_name", g}, {"options", o}});
    }
    return nucleo::json::escribir(Json{{"version", 3}, {"data", data}}, nucleo::json::Formato::bonito);
}

TEST(Cyberpunk, calidad_por_preset_o_por_opciones_avanzadas) {
    // High, High and Low count as 2, 2 and 0, so the average is 4/3. Custom is no level and the
    // number 2 is no text, so both stay out of the average and out of detalles.
    const std::vector<std::pair<std::string, Json>> avanzadas = {
        {"Sombras", "High"}, {"Texturas", "High"}, {"Niebla", "Low"}, {"Otra", "Custom"}, {"Numero", 2}};
    struct Caso {
        std::optional<std::string> preset;
        std::optional<std::string> calidad;
        std::optional<float> media;
    };
    // A known preset decides both quality and average, so Low gives 0 although the advanced
    // options average 1.33. Custom, a missing preset and the lowercase high are not recognised and
    // fall back to that average. Both ray tracing presets count as ultra, RayTracing_Low included.
    const Caso casos[] = {
        {"Custom", "medio", 1.33f},  {std::nullopt, "medio", 1.33f}, {"Low", "bajo", 0.0f},  {"Medium", "medio", 1.0f},
        {"High", "alto", 2.0f},      {"Ray Tracing: Overdrive", "ultra", 3.0f}, {"RayTracing_Low", "ultra", 3.0f},
        {"high", "medio", 1.33f},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.preset.value_or("(sin preset)"));
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, Json>>>> g = {{"/graphics/advanced", avanzadas}};
        if (c.preset) g.push_back({"/graphics/presets", {{"QuickPresets", *c.preset}}});
        auto a = graficos::leer_cyberpunk(ajustes(g), "UserSettings.json");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->motor, "REDengine");
        EXPECT_EQ(a->calidad, c.calidad);
        // The average is rounded to two decimals: a plain 4/3 differs from 1.33f by far more than
        // the few float steps EXPECT_FLOAT_EQ allows.
        EXPECT_FLOAT_EQ(*a->calidad_media, *c.media);
        EXPECT_EQ(a->detalles,
                  (std::map<std::string, std::string>{{"Niebla", "Low"}, {"Sombras", "High"}, {"Texturas", "High"}}));
    }
}

TEST(Cyberpunk, pantalla_fps_escalado_y_generacion) {
    struct Caso {
        const char* nombre;
        std::vector<std::pair<std::string, Json>> video, presets, rt;
        std::optional<std::string> pantalla;
        std::optional<std::uint32_t> fps;
        std::optional<std::string> escalado, generacion;
        bool leida;
        std::optional<bool> rayos, vsync;
    };
    // A stored limit of 60 counts only while MaximumFPS_OnOff is true, as a boolean or as the text
    // True, and +144 reads as 144. VSync is on for a rate such as 60 Hz and empty when the option
    // is absent. The scaling mode comes from the option named after the technique, with stray
    // quotes removed, but TAAU shows no mode. generacion_leida tells an option that is Off or
    // blank (true, no technique) from one that is not in the file (false).
    const Caso casos[] = {
        {"fps apagado", {{"MaximumFPS_OnOff", false}, {"MaximumFPS_Value", 60}, {"WindowMode", "WindowedBorderless"}}, {},
         {{"RayTracing", false}}, "sin bordes", {}, {}, {}, false, false, {}},
        {"fps encendido", {{"MaximumFPS_OnOff", true}, {"MaximumFPS_Value", 60}, {"WindowMode", "Windowed"}, {"VSync", "Off"}},
         {}, {{"RayTracing", "True"}}, "ventana", 60u, {}, {}, false, true, false},
        {"fps como texto True", {{"MaximumFPS_OnOff", "True"}, {"MaximumFPS_Value", "+144"}, {"WindowMode", "Fullscreen"},
                                 {"VSync", "60 Hz"}},
         {}, {}, "completa", 144u, {}, {}, false, {}, true},
        {"DLSS ultra rendimiento", {}, {{"ResolutionScaling", "DLSS"}, {"DLSS", "Ultra_Performance"}}, {}, {}, {},
         "DLSS (ultra rendimiento)", {}, false, {}, {}},
        {"FSR2 sin modo", {}, {{"ResolutionScaling", "FSR2"}}, {}, {}, {}, "FSR 2.1", {}, false, {}, {}},
        {"FSR4 calidad", {}, {{"ResolutionScaling", "FSR4"}, {"FSR4", "Quality"}}, {}, {}, {}, "FSR 4 (calidad)", {}, false,
         {}, {}},
        {"XESS equilibrado", {}, {{"ResolutionScaling", "XESS"}, {"XESS", "\"Balanced\""}}, {}, {}, {}, "XeSS (equilibrado)",
         {}, false, {}, {}},
        {"TAAU", {}, {{"ResolutionScaling", "TAAU"}, {"TAAU", "Quality"}}, {}, {}, {}, "TAAU", {}, false, {}, {}},
        {"escalado Off", {}, {{"ResolutionScaling", "Off"}, {"FrameGeneration", "Off"}}, {}, {}, {}, {}, {}, true, {}, {}},
        {"generación FSR3", {}, {{"FrameGeneration", "FSR3"}}, {}, {}, {}, {}, "FSR 3.1", true, {}, {}},
        {"generación vacía", {}, {{"FrameGeneration", ""}}, {}, {}, {}, {}, {}, true, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<std::pair<std::string, Json>> video = c.video;
        // The resolution is added to every row because a file with too little in it gives no
        // record at all, as the VSync-only file in the next test shows.
        video.push_back({"Resolution", "3840x2160"});
        auto a = graficos::leer_cyberpunk(
            ajustes({{"/video/display", video}, {"/graphics/presets", c.presets}, {"/graphics/raytracing", c.rt}}), "u");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->resolucion, "3840x2160");
        EXPECT_EQ(a->pantalla, c.pantalla);
        EXPECT_EQ(a->limite_fps, c.fps);
        EXPECT_EQ(a->escalado, c.escalado);
        EXPECT_EQ(a->generacion_frames, c.generacion);
        EXPECT_EQ(a->generacion_leida, c.leida);
        EXPECT_EQ(a->trazado_rayos, c.rayos);
        EXPECT_EQ(a->vsync, c.vsync);
    }
}

TEST(Cyberpunk, generaciones_numeros_y_textos_que_no_sirven) {
    // The list of frame generation techniques goes by the presence of the options, not their
    // values: both FSR ones are false and still count. They collapse into one FSR entry, which
    // comes before DLSS although DLSS is first in the file.
    const std::string t = ajustes({{"/graphics/presets", {{"DLSSFrameGen", true}, {"FSR3_FrameGeneration", false},
                                                          {"FSR4_FrameGeneration", false}}},
                                   {"/audio", {{"Volumen", 1.50}}},
                                   {"/video/display", {{"Resolution", "1920x1080"}}}});
    auto a = graficos::leer_cyberpunk(t, "u");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->generaciones, (std::vector<std::string>{"FSR", "DLSS"}));
    EXPECT_EQ(a->calidad, std::nullopt);
    // A root that is not an object, truncated JSON and a file with VSync alone each give an empty
    // result.
    EXPECT_FALSE(graficos::leer_cyberpunk("[1, 2]", "u"));
    EXPECT_FALSE(graficos::leer_cyberpunk("{\"data\": [", "u"));
    EXPECT_FALSE(graficos::leer_cyberpunk(ajustes({{"/video/display", {{"VSync", "On"}}}}), "u"));
    EXPECT_EQ(graficos::nombre_tecnica(" XESS "), "XeSS");
    EXPECT_EQ(graficos::nombre_tecnica("DLSS"), "DLSS");
}

TEST(CyberpunkBusqueda, el_archivo_de_localappdata) {
    MaquinaGraficos m;
    const auto archivo = m.escribir(m.local() / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json",
                                    apoyo::codificar(ajustes({{"/video/display", {{"Resolution", "2560x1440"}}}}),
                                                     apoyo::Codificacion::utf8_bom_crlf));
    auto a = graficos::leer_ajustes("Cyberpunk 2077", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, archivo.string());
    EXPECT_EQ(a->resolucion, "2560x1440");
}

// The file is parsed once for the record and its editable list; what the list says must be what
// it says from the file alone.
TEST(CyberpunkBusqueda, una_lectura_para_el_registro_y_la_lista) {
    // A fixed GPU and monitor count keep the editable list from depending on the computer that
    // runs the tests.
    class Equipo final : public graficos::Equipo {
    public:
        std::optional<std::string> modelo_gpu() override { return "NVIDIA GeForce RTX 3070"; }
        std::uint64_t monitores() override { return 2; }
    } equipo;
    MaquinaGraficos m;
    const auto texto = ajustes({{"/video/display", {{"Resolution", "2560x1440"}, {"OutputMonitor", 1}}},
                                {"/graphics/advanced", {{"ShadowQuality", "High"}}}});
    const auto archivo = m.escribir(m.local() / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json", texto);
    graficos::Lecturas lecturas;
    auto a = graficos::leer_ajustes("Cyberpunk 2077", std::nullopt, {}, std::nullopt, &lecturas);
    ASSERT_TRUE(a);
    ASSERT_NE(lecturas.documento(archivo), nullptr);
    // This call gets no lecturas, so it needs the file intact on disk and has to come before the
    // overwrite below.
    const auto desde_archivo = graficos_editar::opciones_editables(*a, equipo);
    // Two empty lists would compare equal and make the last check prove nothing.
    ASSERT_FALSE(desde_archivo.empty());
    // Changed on disk since: the list comes from what was read.
    m.escribir(archivo, "{}");
    EXPECT_EQ(graficos_editar::opciones_editables(*a, equipo, &lecturas), desde_archivo);
}

}  // namespace
