// The engine writers, byte for byte: each fixture file is written in every encoding a game may
// use, edited, and compared whole with the expected file in that same encoding.
#include "graficos/escritores.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/primitivas.hpp"

namespace prueba_escritores {

namespace fs = std::filesystem;
using graficos_editar::Cambios;
using Escritor = std::function<void(std::string&, const Cambios&)>;

// The fixture with each (old, new) piece replaced once: the expected file of a case.
std::string con(std::string texto, std::initializer_list<std::pair<std::string_view, std::string_view>> cambios) {
    // Each search runs on the text as already changed and takes the first match. Order and enough
    // context therefore matter when a key appears twice, as sg.ShadowQuality does in the Unreal
    // fixture.
    for (const auto& [de, a] : cambios) {
        const auto p = texto.find(de);
        if (p == std::string::npos) {
            // ADD_FAILURE marks the test as failed but lets it go on; the fatal assertions need a
            // function that returns void, and this one returns a string.
            ADD_FAILURE() << "the fixture has no " << de;
            continue;
        }
        texto.replace(p, de.size(), a);
    }
    return texto;
}

// One row of a writer table: the requested changes and the whole file they must produce. Keys
// starting with @ are general settings that a writer spreads over its own keys; the others name a
// key of the file.
struct Caso {
    Cambios cambios;
    std::string esperado;  // UTF-8, lines ending in "\n"
};

// Runs each case in each encoding of apoyo::kCodificaciones. Comparing whole files also proves
// that untouched lines, comments and line ends survive, which a check of the edited keys would
// miss.
void comprobar(const std::string& fixture, const std::vector<Caso>& casos, const Escritor& escribir) {
    for (const auto& c : casos) {
        std::string nombre;
        for (const auto& [k, v] : c.cambios) nombre += k + "=" + v + " ";
        for (const auto cod : apoyo::kCodificaciones) {
            SCOPED_TRACE(nombre + apoyo::nombre_codificacion(cod));
            // The writer edits t.texto in place, so each run decodes a fresh copy. The decoded
            // value also carries the encoding, which codificar uses below to write the text back
            // the same way.
            auto t = graficos_editar::decodificar(apoyo::codificar(fixture, cod));
            escribir(t.texto, c.cambios);
            EXPECT_EQ(graficos_editar::codificar(t), apoyo::codificar(c.esperado, cod));
        }
    }
}

// ---- Unreal Engine ----------------------------------------------------------------------------

const std::string kUnreal =
    "; ajustes del jugador: café\n"
    "[/Script/Engine.GameUserSettings]\n"
    "sg.ResolutionQuality=100.000000\n"
    "sg.ShadowQuality=2\n"
    "sg.TextureQuality=2\n"
    "SG.EffectsQuality=1\n"
    "bUseVSync=False\n"
    "bUseDynamicResolution=true\n"
    "ResolutionSizeX=1920\n"
    "ResolutionSizeY=1080\n"
    "  LastUserConfirmedResolutionSizeX = 1920 ; confirmada\n"
    "FullscreenMode=1\n"
    "LastConfirmedFullscreenMode=1\n"
    "FrameRateLimit=0.000000\n"
    "[ScalabilityGroups]\n"
    "sg.ShadowQuality=2\n"
    "sg.resolutionquality=100\n";

TEST(EscritorUnreal, cada_fila) {
    // A quality level goes to both sg.ShadowQuality lines and to sg.TextureQuality, but not to
    // sg.ResolutionQuality or the uppercase SG.EffectsQuality. Resolution and FullscreenMode also
    // update their last confirmed twins. A rewritten line keeps its indent and loses its trailing
    // comment and the spaces around the equals sign. Whole numbers are written here with six
    // decimals, 144 as 144.000000, while 59.94 and abc change nothing. Booleans follow the
    // spelling in the file: False becomes True, true becomes false. A key that is not in the file,
    // such as bUseHDR, is not added.
    const std::vector<Caso> casos = {
        {{{"@calidad", "3"}},
         con(kUnreal, {{"sg.ShadowQuality=2", "sg.ShadowQuality=3"}, {"sg.TextureQuality=2", "sg.TextureQuality=3"},
                       {"[ScalabilityGroups]\nsg.ShadowQuality=2", "[ScalabilityGroups]\nsg.ShadowQuality=3"}})},
        {{{"@calidad", ""}}, kUnreal},
        {{{"@resolucion", "2560x1440"}},
         con(kUnreal, {{"ResolutionSizeX=1920", "ResolutionSizeX=2560"}, {"ResolutionSizeY=1080", "ResolutionSizeY=1440"},
                       {"  LastUserConfirmedResolutionSizeX = 1920 ; confirmada", "  LastUserConfirmedResolutionSizeX=2560"}})},
        {{{"@resolucion", "2560"}}, kUnreal},
        {{{"FullscreenMode", "2"}},
         con(kUnreal, {{"\nFullscreenMode=1", "\nFullscreenMode=2"}, {"LastConfirmedFullscreenMode=1", "LastConfirmedFullscreenMode=2"}})},
        {{{"FrameRateLimit", "144"}}, con(kUnreal, {{"FrameRateLimit=0.000000", "FrameRateLimit=144.000000"}})},
        {{{"FrameRateLimit", "59.94"}}, kUnreal},
        {{{"FrameRateLimit", "-30"}}, con(kUnreal, {{"FrameRateLimit=0.000000", "FrameRateLimit=-30.000000"}})},
        {{{"sg.ResolutionQuality", "75"}}, con(kUnreal, {{"sg.ResolutionQuality=100.000000", "sg.ResolutionQuality=75.000000"}})},
        {{{"sg.ResolutionQuality", "abc"}}, kUnreal},
        {{{"bUseVSync", "1"}, {"bUseDynamicResolution", "0"}},
         con(kUnreal, {{"bUseVSync=False", "bUseVSync=True"}, {"bUseDynamicResolution=true", "bUseDynamicResolution=false"}})},
        {{{"bUseHDR", "1"}}, kUnreal},
        {{{"ResolutionSizeX", "1600"}}, con(kUnreal, {{"ResolutionSizeX=1920", "ResolutionSizeX=1600"}})},
        {{{"@escala", "50"}, {"NoExiste", "5"}}, kUnreal},
    };
    comprobar(kUnreal, casos, graficos_editar::escribir_unreal);
}

// ---- Unreal Engine 3 --------------------------------------------------------------------------

const std::string kUnreal3 =
    "[Engine.Engine]\n"
    "Fullscreen=True\n"
    "[SystemSettings]\n"
    "Fullscreen=True\n"
    "Borderless=False\n"
    "ResX=1920\n"
    "ResY=1080\n"
    "MotionBlur=true\n"
    "DynamicShadows=TRUE\n"
    "MaxAnisotropy=4 ; señal\n";

TEST(EscritorUnreal3, cada_fila) {
    // Only [SystemSettings] is edited, so the Fullscreen line in [Engine.Engine] keeps its value.
    // Borderless needs Fullscreen off and Borderless on; a plain window leaves Borderless at
    // False, and full screen matches the fixture already. The new boolean copies the case of the
    // old first letter: true gives false, TRUE gives False.
    const std::vector<Caso> casos = {
        {{{"@pantalla", "sin_bordes"}},
         con(kUnreal3, {{"[SystemSettings]\nFullscreen=True", "[SystemSettings]\nFullscreen=False"},
                        {"Borderless=False", "Borderless=True"}})},
        {{{"@pantalla", "ventana"}}, con(kUnreal3, {{"[SystemSettings]\nFullscreen=True", "[SystemSettings]\nFullscreen=False"}})},
        {{{"@pantalla", "completa"}}, kUnreal3},
        {{{"@resolucion", "2560x1440"}}, con(kUnreal3, {{"ResX=1920", "ResX=2560"}, {"ResY=1080", "ResY=1440"}})},
        {{{"MotionBlur", "0"}, {"DynamicShadows", "0"}},
         con(kUnreal3, {{"MotionBlur=true", "MotionBlur=false"}, {"DynamicShadows=TRUE", "DynamicShadows=False"}})},
        {{{"MaxAnisotropy", "16"}}, con(kUnreal3, {{"MaxAnisotropy=4 ; señal", "MaxAnisotropy=16"}})},
        {{{"@calidad", "3"}, {"Bloom", "1"}}, kUnreal3},
    };
    comprobar(kUnreal3, casos, graficos_editar::escribir_unreal3);
}

// ---- REDengine 3 ------------------------------------------------------------------------------

const std::string kRed3 =
    "[Viewport]\n"
    "Resolution=\"1920x1080\"\n"
    "VSync=true\n"
    "[Rendering]\n"
    "GrassDensity=1200 ; densidad\n"
    "MotionBlur=False\n"
    "[Otra]\n"
    "GrassDensity=5\n";

TEST(EscritorRedengine3, cada_fila) {
    // Keys have the form section|key and match without regard to case, while the file keeps its
    // own spelling. GrassDensity is in two sections, and only the one under [Rendering] changes.
    // The resolution keeps its quotes, and 2560x1440p is refused whole instead of being cut to its
    // valid part. Text for a number, an absent key or a key without the bar changes nothing.
    const std::vector<Caso> casos = {
        {{{"@resolucion", "2560x1440"}}, con(kRed3, {{"\"1920x1080\"", "\"2560x1440\""}})},
        {{{"@resolucion", "2560x1440p"}}, kRed3},
        {{{"Rendering|GrassDensity", "2400"}}, con(kRed3, {{"GrassDensity=1200 ; densidad", "GrassDensity=2400"}})},
        {{{"rendering|grassdensity", "800"}}, con(kRed3, {{"GrassDensity=1200 ; densidad", "GrassDensity=800"}})},
        {{{"Rendering|GrassDensity", "high"}}, kRed3},
        {{{"Rendering|MotionBlur", "1"}, {"Viewport|VSync", "0"}},
         con(kRed3, {{"MotionBlur=False", "MotionBlur=True"}, {"VSync=true", "VSync=false"}})},
        {{{"Rendering|NoEsta", "1"}, {"SinBarra", "1"}, {"@calidad", "2"}}, kRed3},
    };
    comprobar(kRed3, casos, graficos_editar::escribir_redengine3);
}

TEST(EscritorRedengine3, bak_se_refresca_solo_si_existia) {
    apoyo::CarpetaTemporal tmp;
    const fs::path a = tmp.ruta() / "user.settings";
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // refrescar_bak reads the file.
    std::ofstream(a, std::ios::binary) << "nuevo";
    graficos_editar::refrescar_bak(a);
    EXPECT_FALSE(fs::exists(tmp.ruta() / "user.settings.bak"));
    std::ofstream(tmp.ruta() / "user.settings.bak", std::ios::binary) << "viejo";
    // The same call now finds a .bak, whose old text must be replaced whole by that of the
    // settings file.
    graficos_editar::refrescar_bak(a);
    std::ifstream f(tmp.ruta() / "user.settings.bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "nuevo");
}

// ---- Source -----------------------------------------------------------------------------------

const std::string kSource =
    "\"video.cfg\"\n"
    "{\n"
    "\t\"setting.cpu_level\"\t\t\"2\"\n"
    "\t\"setting.videocfg_shadow_quality\"\t\t\"0\"\n"
    "\t\"setting.videocfg_texture_detail\"\t\t\"0\"\n"
    "\t\"setting.r_texturefilteringquality\"\t\t\"0\"\n"
    "\t\"setting.shaderquality\"\t\t\"0\"\n"
    "\t\"setting.videocfg_particle_detail\"\t\t\"0\"\n"
    "\t\"setting.videocfg_ao_detail\"\t\t\"0\"\n"
    "\t\"setting.msaa_samples\"\t\t\"0\"\n"
    "\t\"setting.videocfg_hdr_detail\"\t\t\"3\"\n"
    "\t\"SETTING.FULLSCREEN\"\t\t\"1\"\n"
    "\t\"setting.nowindowborder\"\t\t\"0\"\n"
    "\t\"setting.defaultres\"\t\t\"1920\"\n"
    "\t\"setting.defaultresheight\"\t\t\"1080\"\n"
    "\t\"setting.sinvalor\"\n"
    "}\n";

TEST(EscritorSource, cada_fila) {
    // A quality level has its own value for each key, not one number for all: level 2 puts 2 in
    // shadows, 3 in texture filtering, 1 in shaderquality, 4 in msaa_samples and -1 in
    // videocfg_hdr_detail. cpu_level is not part of it and changes only by its own name. Level 7
    // and abc match no level, so the file stays as it is. Keys match without regard to case, as
    // SETTING.FULLSCREEN shows. A key without a value, like setting.sinvalor, is left alone.
    const std::vector<Caso> casos = {
        {{{"@calidad", "2"}},
         con(kSource, {{"shadow_quality\"\t\t\"0", "shadow_quality\"\t\t\"2"},
                       {"texture_detail\"\t\t\"0", "texture_detail\"\t\t\"2"},
                       {"filteringquality\"\t\t\"0", "filteringquality\"\t\t\"3"},
                       {"shaderquality\"\t\t\"0", "shaderquality\"\t\t\"1"},
                       {"particle_detail\"\t\t\"0", "particle_detail\"\t\t\"2"},
                       {"ao_detail\"\t\t\"0", "ao_detail\"\t\t\"2"},
                       {"msaa_samples\"\t\t\"0", "msaa_samples\"\t\t\"4"},
                       {"hdr_detail\"\t\t\"3", "hdr_detail\"\t\t\"-1"}})},
        {{{"@calidad", "7"}}, kSource},
        {{{"@calidad", "abc"}}, kSource},
        {{{"@pantalla", "sin_bordes"}},
         con(kSource, {{"FULLSCREEN\"\t\t\"1", "FULLSCREEN\"\t\t\"0"}, {"nowindowborder\"\t\t\"0", "nowindowborder\"\t\t\"1"}})},
        {{{"@pantalla", "completa"}}, kSource},
        {{{"@resolucion", "2560x1440"}},
         con(kSource, {{"defaultres\"\t\t\"1920", "defaultres\"\t\t\"2560"}, {"defaultresheight\"\t\t\"1080", "defaultresheight\"\t\t\"1440"}})},
        {{{"setting.cpu_level", "3"}}, con(kSource, {{"cpu_level\"\t\t\"2", "cpu_level\"\t\t\"3"}})},
        {{{"setting.sinvalor", "1"}, {"@limite", "60"}, {"setting.ausente", "1"}}, kSource},
    };
    comprobar(kSource, casos, graficos_editar::escribir_source);
}

// ---- RAGE -------------------------------------------------------------------------------------

const std::string kRage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- configuración -->\n"
    "<Settings>\n"
    "  <graphics>\n"
    "    <Tessellation value=\"1\" />\n"
    "    <ShadowQuality value=\"1\" />\n"
    "    <ReflectionQuality value=\"1\" />\n"
    "    <TextureQuality value=\"1\" />\n"
    "    <ParticleQuality value=\"1\" />\n"
    "    <WaterQuality value=\"1\" />\n"
    "    <GrassQuality value=\"1\" />\n"
    "    <ShaderQuality value=\"1\" />\n"
    "    <PostFX value=\"1\" />\n"
    "    <LodScale value=\"0.500000\" />\n"
    "    <FXAA value=\"true\" />\n"
    "    <MSAA value=\"0\" />\n"
    "  </graphics>\n"
    "  <video>\n"
    "    <ScreenWidth value=\"1920\" />\n"
    "    <ScreenHeight value=\"1080\" />\n"
    "    <ScreenWidth value=\"1920\" />\n"
    "  </video>\n"
    "</Settings>\n";

// Builds the file expected after a quality change. The nine numbers go in the order of nombres,
// which is not the order of the elements in the file: Tessellation is first there and last here.
std::string rage_niveles(const int (&n)[9]) {
    const char* nombres[] = {"ShadowQuality", "ReflectionQuality", "TextureQuality", "ParticleQuality", "WaterQuality",
                             "GrassQuality",  "ShaderQuality",     "PostFX",         "Tessellation"};
    std::string t = kRage;
    for (int i = 0; i < 9; ++i) {
        // The opening bracket anchors the name. These nine elements start at 1 in kRage and are
        // replaced once each; a missing one would make replace throw std::out_of_range.
        const std::string de = std::string("<") + nombres[i] + " value=\"1\"";
        t.replace(t.find(de), de.size(), std::string("<") + nombres[i] + " value=\"" + std::to_string(n[i]) + "\"");
    }
    return t;
}

TEST(EscritorRage, cada_fila) {
    // Level 3 is not 3 throughout: textures, particles, water and shaders stop at 2. Level 1
    // equals the fixture, whose nine values are 1; abc puts 2 in all nine, while an empty level
    // changes nothing. LodScale gets six decimals, and abc becomes 0.000000 there. ScreenWidth
    // appears twice and only the first is changed. Names must match in exact case, so screenwidth
    // is ignored, and @pantalla has no effect in this format.
    const std::vector<Caso> casos = {
        {{{"@calidad", "3"}}, rage_niveles({3, 3, 2, 2, 2, 3, 2, 3, 3})},
        {{{"@calidad", "1"}}, kRage},
        {{{"@calidad", "abc"}}, rage_niveles({2, 2, 2, 2, 2, 2, 2, 2, 2})},
        {{{"@calidad", ""}}, kRage},
        {{{"@resolucion", "2560x1440"}},
         con(kRage, {{"ScreenWidth value=\"1920\"", "ScreenWidth value=\"2560\""}, {"ScreenHeight value=\"1080\"", "ScreenHeight value=\"1440\""}})},
        {{{"LodScale", "0.75"}}, con(kRage, {{"0.500000", "0.750000"}})},
        {{{"LodScale", "abc"}}, con(kRage, {{"0.500000", "0.000000"}})},
        {{{"FXAA", "0"}}, con(kRage, {{"FXAA value=\"true\"", "FXAA value=\"false\""}})},
        {{{"MSAA", "4"}}, con(kRage, {{"MSAA value=\"0\"", "MSAA value=\"4\""}})},
        {{{"@pantalla", "ventana"}, {"screenwidth", "800"}, {"Ausente", "1"}}, kRage},
    };
    // The lambda fixes the third argument, since Escritor takes only the text and the changes.
    comprobar(kRage, casos, [](std::string& t, const Cambios& c) { graficos_editar::escribir_rage(t, c, false); });
    // With true as the last argument, level 3 raises ParticleQuality and WaterQuality from 2 to 3;
    // the other seven values stay as in the table above.
    comprobar(kRage, {{{{"@calidad", "3"}}, rage_niveles({3, 3, 2, 3, 3, 3, 2, 3, 3})}},
              [](std::string& t, const Cambios& c) { graficos_editar::escribir_rage(t, c, true); });
}

TEST(EscritorRage, enhanced_por_el_origen_en_cualquier_caja) {
    // The path alone decides: enhanced in the game folder's name counts in upper or lower case,
    // and with or without a space in GTA V.
    EXPECT_TRUE(graficos_editar::es_enhanced("C:/Users/a/Documents/Rockstar Games/GTAV ENHANCED/settings.xml"));
    EXPECT_TRUE(graficos_editar::es_enhanced("/juegos/gta v enhanced/settings.xml"));
    EXPECT_FALSE(graficos_editar::es_enhanced("C:/Users/a/Documents/Rockstar Games/GTA V/settings.xml"));
}

// ---- Dunia ------------------------------------------------------------------------------------

const std::string kDunia =
    "<GamerProfile>\n"
    "\t<RenderProfile Quality=\"high\" VSyncPreset=\"off\" FrameRateLockEnabled=\"1\" FrameRateLockValue=\"60\" "
    "FrameRateLock=\"60\" ResolutionScale=\"1\" VideoModeProfile=\"1\" MotionBlur=\"1\" />\n"
    "\t<VideoModeProfileFullscreen width=\"1920\" height=\"1080\" windowMode=\"0\" />\n"
    "\t<VideoModeProfileWindow width=\"1280\" height=\"720\" />\n"
    "\t<ResolutionConfig FidelityFxSuperResolutionEnabled=\"1\" FidelityFxSuperResolutionMode=\"1\" />\n"
    "\t<quality ShadowQuality=\"high\" TerrainQuality=\"high\" />\n"
    "</GamerProfile>\n";

TEST(EscritorDunia, cada_fila) {
    // The FSR switch and its mode are separate: no clears the switch and keeps the mode. A limit
    // of 0 turns the lock off and keeps the stored 60, while 144 goes to both lock values. Scale
    // 85 is stored as 0.85. VideoModeProfile is 1, so resolution and borderless go to
    // VideoModeProfileFullscreen, and the window size 1280x720 stays. Changing one quality
    // attribute sets the RenderProfile Quality to custom, unless the same request gives that
    // Quality a value, which then stands. MotionBlur takes yes as 0.
    const std::vector<Caso> casos = {
        {{{"@fsr", "no"}}, con(kDunia, {{"SuperResolutionEnabled=\"1\"", "SuperResolutionEnabled=\"0\""}})},
        {{{"@fsr", "3"}}, con(kDunia, {{"SuperResolutionMode=\"1\"", "SuperResolutionMode=\"3\""}})},
        {{{"@vsync", "1"}}, con(kDunia, {{"VSyncPreset=\"off\"", "VSyncPreset=\"on\""}})},
        {{{"@limite", "0"}}, con(kDunia, {{"FrameRateLockEnabled=\"1\"", "FrameRateLockEnabled=\"0\""}})},
        {{{"@limite", "144"}},
         con(kDunia, {{"FrameRateLockValue=\"60\"", "FrameRateLockValue=\"144\""}, {"FrameRateLock=\"60\"", "FrameRateLock=\"144\""}})},
        {{{"@escala", "85"}}, con(kDunia, {{"ResolutionScale=\"1\"", "ResolutionScale=\"0.85\""}})},
        {{{"@escala", "abc"}}, kDunia},
        {{{"@pantalla", "sin_bordes"}}, con(kDunia, {{"windowMode=\"0\"", "windowMode=\"6\""}})},
        {{{"@pantalla", "ventana"}}, con(kDunia, {{"VideoModeProfile=\"1\"", "VideoModeProfile=\"0\""}})},
        {{{"@resolucion", "2560x1440"}},
         con(kDunia, {{"width=\"1920\" height=\"1080\"", "width=\"2560\" height=\"1440\""}})},
        {{{"quality|ShadowQuality", "ultra"}},
         con(kDunia, {{"Quality=\"high\"", "Quality=\"custom\""}, {"ShadowQuality=\"high\"", "ShadowQuality=\"ultra\""}})},
        {{{"RenderProfile|Quality", "ultra"}, {"quality|ShadowQuality", "ultra"}},
         con(kDunia, {{"Quality=\"high\"", "Quality=\"ultra\""}, {"ShadowQuality=\"high\"", "ShadowQuality=\"ultra\""}})},
        {{{"RenderProfile|MotionBlur", "yes"}}, con(kDunia, {{"MotionBlur=\"1\"", "MotionBlur=\"0\""}})},
        {{{"SinBarra", "1"}, {"RenderProfile|Ausente", "1"}, {"@calidad", "2"}}, kDunia},
    };
    comprobar(kDunia, casos, graficos_editar::escribir_dunia);
}

// ---- REDengine (JSON) -------------------------------------------------------------------------

const std::string kRed =
    R"({"version": 3, "data": [{"group_name": "/video/display", "options": [)"
    R"({"name": "Resolution", "type": "string_list", "value": "1920x1080", "index": 1, "values": ["1280x720", "1920x1080", "2560x1440"]},)"
    R"({"name": "OutputMonitor", "type": "int", "value": 1},)"
    R"({"name": "VSync", "type": "bool", "value": false},)"
    R"({"name": "MaxFPS", "type": "int", "value": 60}]},)"
    R"({"group_name": "/graphics/basic", "options": [{"name": "Sharpness", "type": "float", "value": 1.50},)"
    R"({"name": "Nombre", "value": "á"}]}], "vacio": {}, "lista": []})";

// The file as the writer must print it: four spaces per level, keys in their first order, empty
// containers on one line and no line end after the last bracket. The arguments are JSON text put
// in as it is, except that resolucion gets its quotes here.
std::string red_esperado(std::string_view resolucion, std::string_view indice, std::string_view monitor,
                         std::string_view indice_monitor, std::string_view vsync, std::string_view nitidez) {
    std::string r =
        "{\n"
        "    \"version\": 3,\n"
        "    \"data\": [\n"
        "        {\n"
        "            \"group_name\": \"/video/display\",\n"
        "            \"options\": [\n"
        "                {\n"
        "                    \"name\": \"Resolution\",\n"
        "                    \"type\": \"string_list\",\n"
        "                    \"value\": \"" + std::string(resolucion) + "\",\n"
        "                    \"index\": " + std::string(indice) + ",\n"
        "                    \"values\": [\n"
        "                        \"1280x720\",\n"
        "                        \"1920x1080\",\n"
        "                        \"2560x1440\"\n"
        "                    ]\n"
        "                },\n"
        "                {\n"
        "                    \"name\": \"OutputMonitor\",\n"
        "                    \"type\": \"int\",\n"
        "                    \"value\": " + std::string(monitor) + std::string(indice_monitor.empty() ? "" : ",") + "\n";
    // OutputMonitor has no index in the fixture; an empty indice_monitor leaves out this line and
    // the comma before it, so the expected text stays valid JSON.
    if (!indice_monitor.empty()) r += "                    \"index\": " + std::string(indice_monitor) + "\n";
    r += "                },\n"
         "                {\n"
         "                    \"name\": \"VSync\",\n"
         "                    \"type\": \"bool\",\n"
         "                    \"value\": " + std::string(vsync) + "\n"
         "                },\n"
         "                {\n"
         "                    \"name\": \"MaxFPS\",\n"
         "                    \"type\": \"int\",\n"
         "                    \"value\": 60\n"
         "                }\n"
         "            ]\n"
         "        },\n"
         "        {\n"
         "            \"group_name\": \"/graphics/basic\",\n"
         "            \"options\": [\n"
         "                {\n"
         "                    \"name\": \"Sharpness\",\n"
         "                    \"type\": \"float\",\n"
         "                    \"value\": " + std::string(nitidez) + "\n"
         "                },\n"
         "                {\n"
         "                    \"name\": \"Nombre\",\n"
         "                    \"value\": \"á\"\n"
         "                }\n"
         "            ]\n"
         "        }\n"
         "    ],\n"
         "    \"vacio\": {},\n"
         "    \"lista\": []\n"
         "}";
    return r;
}

TEST(EscritorRedengine, reescrito_entero_con_cuatro_espacios) {
    struct CasoRed {
        Cambios cambios;
        std::string esperado;
    };
    // Even with no changes the text is laid out anew, and 1.50 becomes 1.5. The index follows the
    // value's place in values, counted from 0, so 2560x1440 gives 2; 800x600 is not in the list,
    // so the value is written and the index stays 1. OutputMonitor has no list and gains an index
    // one below its value, 2 giving 1. Each change is judged alone: abc for MaxFPS is dropped
    // while VSync and Sharpness in the same request are applied. A key needs its full group path.
    const CasoRed casos[] = {
        {{}, red_esperado("1920x1080", "1", "1", "", "false", "1.5")},
        {{{"/video/display|Resolution", "2560x1440"}}, red_esperado("2560x1440", "2", "1", "", "false", "1.5")},
        {{{"/video/display|Resolution", "800x600"}}, red_esperado("800x600", "1", "1", "", "false", "1.5")},
        {{{"/video/display|OutputMonitor", "2"}}, red_esperado("1920x1080", "1", "2", "1", "false", "1.5")},
        {{{"/video/display|VSync", "true"}, {"/video/display|MaxFPS", "abc"}, {"/graphics/basic|Sharpness", "0.25"}},
         red_esperado("1920x1080", "1", "1", "", "true", "0.25")},
        {{{"/video/display|VSync", "si"}, {"/graphics/basic|Sharpness", "inf"}}, red_esperado("1920x1080", "1", "1", "", "false", "1.5")},
        {{{"Resolution", "1x1"}, {"/video|Resolution", "1x1"}}, red_esperado("1920x1080", "1", "1", "", "false", "1.5")},
    };
    for (const auto& c : casos) {
        // The fixture is a single line, so it has no line ends to keep. The byte order mark must
        // come back in the encoded result when it was there, and must not appear when it was not.
        for (const std::string prefijo : {"", "\xEF\xBB\xBF"}) {
            auto t = graficos_editar::decodificar(prefijo + kRed);
            // This writer has to parse the whole document and can fail, so its result is checked
            // before the text is compared.
            ASSERT_TRUE(graficos_editar::escribir_redengine(t.texto, c.cambios).ok());
            EXPECT_EQ(graficos_editar::codificar(t), prefijo + c.esperado);
        }
        auto t = graficos_editar::decodificar(apoyo::codificar(kRed, apoyo::Codificacion::utf16le));
        ASSERT_TRUE(graficos_editar::escribir_redengine(t.texto, c.cambios).ok());
        EXPECT_EQ(graficos_editar::codificar(t), apoyo::codificar(c.esperado, apoyo::Codificacion::utf16le));
    }
}

TEST(EscritorRedengine, texto_que_no_es_json_falla_sin_tocarlo) {
    // Truncated JSON, an empty text and a repeated key are all refused. The repeated key matters
    // because the file is rewritten from the parsed document, where one of the two values could be
    // lost.
    for (const std::string malo : {"{\"data\": [", "", "{\"a\": 1, \"a\": 2}"}) {
        std::string t = malo;
        const auto r = graficos_editar::escribir_redengine(t, {{"/video/display|VSync", "1"}});
        EXPECT_FALSE(r.ok()) << malo;
        EXPECT_FALSE(r.mensaje().empty());
        EXPECT_EQ(t, malo);
    }
}

}  // namespace prueba_escritores
