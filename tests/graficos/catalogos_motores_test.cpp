// The editable-settings catalogue of every engine family, from fixture files in every encoding a
// game may write. Each family's catalogue of its fixture is also kept as a JSON file under
// tests/fixtures/graficos_catalogos, which the front end's tests read too: one contract for both.
// KESTRUN_ESCRIBIR_CATALOGOS=1 rewrites those files from what the code gives now.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "biblioteca/biblioteca.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/catalogo.hpp"
#include "graficos/graficos_editar.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using graficos_editar::AjusteEditable;
using graficos_editar::Opciones;

// Stands in for the machine's hardware, so that catalogue entries depending on the graphics card
// or the number of displays come out the same wherever the tests run. Tests set the two fields
// before asking for a catalogue, and both calls just return them.
class EquipoFijo : public graficos::Equipo {
public:
    // Left empty it means that no card model is known, which is a case of its own: the REDengine
    // test expects the entries of all vendors then, and none of them for a card it does not
    // recognise.
    std::optional<std::string> modelo;
    std::uint64_t n = 2;
    std::optional<std::string> modelo_gpu() override { return modelo; }
    std::uint64_t monitores() override { return n; }
};

// Several tests lean on details of this text. The quality levels differ (TextureQuality is 2, the
// others 3), bUseVSync comes twice with opposite values, and bShowFPS sits in a section that is
// not a settings one. Changing any of them also changes the golden JSON.
const std::string kUnreal =
    "[ScalabilityGroups]\n"
    "sg.ResolutionQuality=87.500000\n"
    "sg.ViewDistanceQuality=3\n"
    "sg.ShadowQuality=3\n"
    "sg.TextureQuality=2\n"
    "sg.FoliageQuality=3\n"
    "\n"
    "[/Script/Engine.GameUserSettings]\n"
    "bUseVSync=False\n"
    "bUseDynamicResolution=False\n"
    "ResolutionSizeX=2560\n"
    "ResolutionSizeY=1440\n"
    "FullscreenMode=1\n"
    "FrameRateLimit=144.000000\n"
    "bUseHDRDisplayOutput=True\n"
    "bHasPerformedBenchmark=True\n"
    "bEnableCAS=true\n"
    "bCustomThing=1\n"
    "bUseVSync=True\n"
    "AudioQualityLevel=2\n"
    "[/Script/Juego.Otros]\n"
    "bShowFPS=True\n";

// AllowBloom is placed under another section on purpose: it looks like a picture switch, and must
// still be left out because it does not belong to SystemSettings. There is no Borderless key, so
// the screen mode has two choices and not three.
const std::string kUnreal3 =
    "[Engine.Engine]\n"
    "AllowBloom=True\n"
    "[SystemSettings]\n"
    "ResX=1920\n"
    "ResY=1080\n"
    "Fullscreen=True\n"
    "UseVsync=False\n"
    "DetailMode=2\n"
    "MaxAnisotropy=16\n"
    "ScreenPercentage=100\n"
    "AllowLightShafts=True\n"
    "DynamicShadows=False\n";

// The last key has no value beside it. A reader that takes strings in pairs must not pair it with
// the closing brace or fail on it.
const std::string kSource =
    "\"video.cfg\"\n"
    "{\n"
    "\t\"setting.defaultres\"\t\t\"2560\"\n"
    "\t\"setting.defaultresheight\"\t\t\"1440\"\n"
    "\t\"setting.fullscreen\"\t\t\"0\"\n"
    "\t\"setting.mat_vsync\"\t\t\"0\"\n"
    "\t\"setting.videocfg_shadow_quality\"\t\t\"2\"\n"
    "\t\"setting.msaa_samples\"\t\t\"4\"\n"
    "\t\"setting.videocfg_fsr_detail\"\t\t\"0\"\n"
    "\t\"setting.r_low_latency\"\t\t\"1\"\n"
    "\t\"setting.solo_clave\"\n"
    "}\n";

// The same engine name with an older set of keys: gpu_level and shaderquality in place of the
// videocfg ones. It has no general quality entry, and its csm_quality_level of 5 lies beyond the
// offered choices, so it has to show as the current value.
const std::string kSourceAntiguo =
    "\"config\"\n{\n"
    "\t\"setting.gpu_level\"\t\"3\"\n"
    "\t\"setting.cpu_level\"\t\"1\"\n"
    "\t\"setting.shaderquality\"\t\"1\"\n"
    "\t\"setting.csm_quality_level\"\t\"5\"\n"
    "\t\"setting.fullscreen\"\t\"1\"\n"
    "}\n";

// Booleans come here in several spellings (true, false, True) beside switches written as 1, and
// FrameLimit is not a whole number. ShadowQuality at 5 goes past the four levels that have names,
// which makes the list of choices grow.
const std::string kRage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Settings>\n"
    "  <version value=\"27\" />\n"
    "  <graphics>\n"
    "    <Tessellation value=\"3\" />\n"
    "    <ShadowQuality value=\"5\" />\n"
    "    <CityDensity value=\"0.750000\" />\n"
    "    <SSAO value=\"2\" />\n"
    "    <AnisotropicFiltering value=\"16\" />\n"
    "    <Raytracing_Enabled value=\"true\" />\n"
    "    <RT_Reflections value=\"false\" />\n"
    "    <DX12 value=\"True\" />\n"
    "    <HdStreamingInFlight value=\"1\" />\n"
    "  </graphics>\n"
    "  <video>\n"
    "    <ScreenWidth value=\"1920\" />\n"
    "    <ScreenHeight value=\"1080\" />\n"
    "    <Windowed value=\"2\" />\n"
    "    <VSync value=\"1\" />\n"
    "    <FrameLimit value=\"58.6\" />\n"
    "  </video>\n"
    "</Settings>\n";

// Besides good options it holds ones that must be dropped or mended: a number written as text, a
// step that is no number, a list without its choices, an option without a name and one without a
// value. The vendor test edits this text by searching for exact pieces of it, so its spacing and
// line breaks matter.
const std::string kRedengine = R"({"version": 3, "data": [
  {"group_name": "/video/display", "options": [
    {"name": "OutputMonitor", "type": "int_list", "value": 0, "values": [0]},
    {"name": "Resolution", "type": "string_list", "value": "2560x1440", "values": ["1920x1080", "2560x1440"]},
    {"name": "WindowMode", "type": "name_list", "value": "Fullscreen", "values": ["Windowed", "Fullscreen"]},
    {"name": "HDRModes", "type": "name_list", "value": "None", "values": ["None", "PQ"]},
    {"name": "PaperWhiteLevel", "type": "int", "value": 100, "min_value": 80, "max_value": 500, "step_value": 10},
    {"name": "Odyssey3D_StereoEnabled", "type": "bool", "value": false},
    {"name": "Odyssey3D_Depth", "type": "int", "value": 1, "min_value": 0, "max_value": 10},
    {"name": "VSync", "type": "bool", "value": true},
    {"name": "MaximumFPS_OnOff", "type": "bool", "value": true},
    {"name": "MaximumFPS_Value", "type": "int", "value": 60, "min_value": 30, "max_value": 300}
  ]},
  {"group_name": "/audio/volume", "options": [
    {"name": "MasterVolume", "type": "int", "value": 100, "min_value": 0, "max_value": 100}
  ]},
  {"group_name": "/graphics/presets", "options": [
    {"name": "DLSS_Mode", "type": "name_list", "value": "Quality", "values": ["Off", "Quality"]},
    {"name": "ReflexMode", "type": "int_list", "value": 1, "values": [0, 1, 2]},
    {"name": "XellMode", "type": "bool", "value": false},
    {"name": "FSR_AntiLag2Mode", "type": "bool", "value": false},
    {"name": "TextureQuality", "type": "string_list", "value": "High", "values": ["Low", "Medium", "High"]},
    {"name": "DLSSD_UNSUPPORTED", "type": "bool", "value": true}
  ]},
  {"group_name": "/graphics/advanced", "options": [
    {"name": "ShadowQuality", "type": "int", "value": "5", "min_value": 0, "max_value": 5},
    {"name": "Sharpness", "type": "float", "value": 0.25, "min_value": 0, "max_value": 1, "step_value": "x"},
    {"name": "CascadedShadowsRange", "type": "name_list", "value": "High"},
    {"type": "bool", "value": true},
    {"name": "SinValor", "type": "bool"}
  ]},
  {"group_name": "/graphics/raytracing", "options": [
    {"name": "RayTracing", "type": "bool", "value": true}
  ]}
]})";

// The sources compete here: VSyncPreset says Off while VSync says 1, and there is a fullscreen and
// a window size with VideoModeProfile choosing between them. The level words come in mixed case,
// and one of them, extreme, is not a level.
const std::string kDunia =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<GamerProfile>\n"
    "  <RenderProfile Quality=\"Custom\" VideoModeProfile=\"1\" VSyncPreset=\"Off\" VSync=\"1\" FrameRateLockEnabled=\"0\" "
    "FrameRateLockValue=\"60\" ResolutionScale=\"0.85\" MotionBlur=\"0\" DxrShadows=\"1\" />\n"
    "  <VideoModeProfileFullscreen width=\"2560\" height=\"1440\" windowMode=\"2\" />\n"
    "  <VideoModeProfileWindow width=\"1280\" height=\"720\" />\n"
    "  <ResolutionConfig FidelityFxSuperResolutionEnabled=\"1\" />\n"
    "  <quality TerrainQuality=\"HIGH\" LodScale=\"high\" WaterQuality=\"extreme\" VolumetricFogQuality=\"medium\" "
    "ShadowQuality=\"ultrahigh\" NewThingQuality=\"low\" />\n"
    "</GamerProfile>\n";

// Keys are offered with their section in front, as in Rendering/RT|EnableRT, so a section name
// containing a slash is part of the fixture. LimitFPS=0 is here because zero is not one of this
// engine's usual limits.
const std::string kRedengine3 =
    "[Viewport]\n"
    "Resolution=\"1920x1080\"\n"
    "FullScreenMode=2\n"
    "VSync=true\n"
    "[Engine]\n"
    "LimitFPS=0\n"
    "[PostProcess]\n"
    "SSAOEnabled=2\n"
    "AllowMotionBlur=false\n"
    "AllowBloom=1\n"
    "[Rendering]\n"
    "HairWorksLevel=1\n"
    "MaxTextureAnizotropy=8\n"
    "SSREnabled=True\n"
    "[Rendering/RT]\n"
    "EnableRT=false\n";

// One row of the golden comparison. The file name is kept apart from the engine name because two
// rows are both Source, with different key sets, and need a JSON file each.
struct Motor {
    const char* archivo;  // the fixture's golden name
    // Must be spelled exactly as the catalogue knows it: another case or a version number after it
    // gives an empty list.
    const char* motor;
    const std::string* texto;
};
// Adding a row also needs its golden file, since the comparison stops when it cannot open it.
// Unity has no row because its settings come from the registry and not from a file's bytes; it has
// a test of its own.
const Motor kMotores[] = {
    {"unreal", "Unreal Engine", &kUnreal},        {"unreal3", "Unreal Engine 3", &kUnreal3},
    {"source", "Source", &kSource},               {"source_antiguo", "Source", &kSourceAntiguo},
    {"rage", "RAGE (Rockstar)", &kRage},          {"redengine", "REDengine", &kRedengine},
    {"dunia", "Dunia (Far Cry)", &kDunia},        {"redengine3", "REDengine 3", &kRedengine3},
};

// The helpers here turn a text into a catalogue by the same road: write the bytes under the test's
// own root, name the engine and the path in a record, and ask for the editable options. GoogleTest
// builds a new fixture object for each test, so a card or display count set in one does not reach
// the next.
class CatalogosMotores : public ::testing::Test {
protected:
    // The language is shared by the whole process, and the expected labels are in Spanish, so it
    // is set here and not left to whatever ran before.
    void SetUp() override { idioma::poner_idioma("es"); }
    // Some tests switch to English, and a failed ASSERT returns from the test at once, before any
    // line that would switch back. Doing it here as well covers that way out.
    void TearDown() override { idioma::poner_idioma("es"); }

    apoyo::MaquinaGraficos m;
    EquipoFijo equipo;

    // Takes raw bytes, so the caller chooses the encoding. The path is the same on each call and
    // the earlier file is replaced; the returned list is a value of its own, so a catalogue from a
    // previous call can still be compared with the new one.
    std::vector<AjusteEditable> de_archivo(const char* motor, std::string_view bytes) {
        const auto ruta = apoyo::MaquinaGraficos::escribir(m.maquina.raiz() / "ajustes" / "archivo", bytes);
        graficos::AjustesGraficos a;
        a.motor = motor;
        a.origen = ruta.string();
        return graficos_editar::opciones_editables(a, equipo);
    }
    std::vector<AjusteEditable> de_texto(const char* motor, const std::string& texto) { return de_archivo(motor, texto); }
    // From the bytes the settings were read from, with the file changed on disk since: the
    // answer must describe what was read, in the file's own encoding.
    std::vector<AjusteEditable> de_lectura(const char* motor, std::string_view bytes) {
        // Written under another name than the file of de_archivo, so the two helpers do not
        // disturb each other when a test uses both in turn.
        const auto ruta = apoyo::MaquinaGraficos::escribir(m.maquina.raiz() / "ajustes" / "leido", bytes);
        graficos::Lecturas lecturas;
        // An empty list on a failed read is enough to fail the test, since the caller compares it
        // with a catalogue already known not to be empty.
        if (!graficos::leer_texto_bom(ruta, &lecturas)) return {};
        // The new text has no setting in it. If the catalogue went back to the disk in place of
        // using the kept reading, the answer could not match the original one.
        apoyo::MaquinaGraficos::escribir(ruta, "cambiado después\n");
        graficos::AjustesGraficos a;
        a.motor = motor;
        a.origen = ruta.string();
        return graficos_editar::opciones_editables(a, equipo, &lecturas);
    }
};

// Gives the first entry with that key, or null. The pointer goes into the list passed in: keep the
// list in a variable if the pointer is to be kept. On a temporary list, as in some checks below,
// the entry can be used only within the same expression.
const AjusteEditable* buscar(const std::vector<AjusteEditable>& c, std::string_view clave) {
    for (const auto& a : c)
        if (a.clave == clave) return &a;
    return nullptr;
}

// Keeps the list's order, so comparing the result checks which entries are offered and also the
// order in which the page gets them.
std::vector<std::string> claves(const std::vector<AjusteEditable>& c) {
    std::vector<std::string> r;
    for (const auto& a : c) r.push_back(a.clave);
    return r;
}

// Takes the stored value of each choice and drops its label, for the checks where the wording does
// not matter but the values and their order do.
std::vector<std::string> valores(const Opciones& o) {
    std::vector<std::string> r;
    for (const auto& x : o) r.push_back(x.first);
    return r;
}

// The pretty form with a final newline is the exact content of the golden files. Changing the
// format or the newline here means writing all of them again.
std::string texto_json(const std::vector<AjusteEditable>& c) {
    return nucleo::json::escribir(Json(c), nucleo::json::Formato::bonito) + "\n";
}

// Makes each engine's catalogue from plain UTF-8 first, compares it with the golden file, and then
// uses that same catalogue as the expected answer for each encoding, once read from disk and once
// from a kept reading.
TEST_F(CatalogosMotores, cada_motor_coincide_con_su_archivo_json_en_cada_codificacion) {
    const fs::path carpeta = fs::path(apoyo::carpeta_fixtures()) / "graficos_catalogos";
    // The variable only has to exist: an empty value or 0 also turns writing on, because the test
    // is for null and not for the content.
    const bool escribir = std::getenv("KESTRUN_ESCRIBIR_CATALOGOS") != nullptr;
    for (const auto& mo : kMotores) {
        SCOPED_TRACE(mo.archivo);
        const auto base = de_texto(mo.motor, *mo.texto);
        // Must come before the writing and the comparisons. With an empty catalogue the encodings
        // would agree with one another about nothing, and writing mode would store an empty list
        // as the contract.
        ASSERT_FALSE(base.empty());
        const auto ruta = carpeta / (std::string(mo.archivo) + ".json");
        if (escribir) {
            fs::create_directories(carpeta);
            // The stream is a temporary, so it is closed at the end of this statement and the text
            // is on disk when the file is opened again below.
            std::ofstream(ruta, std::ios::binary) << texto_json(base);
        }
        // Binary here and in the writing, so that no platform changes the line ends and the
        // comparison stays byte for byte.
        std::ifstream f(ruta, std::ios::binary);
        ASSERT_TRUE(f) << ruta;
        // The extra parentheses round the first iterator are needed: without them the line would
        // declare a function and not a string.
        const std::string dorado((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(texto_json(base), dorado);
        for (auto c : apoyo::kCodificaciones) {
            SCOPED_TRACE(apoyo::nombre_codificacion(c));
            EXPECT_EQ(de_archivo(mo.motor, apoyo::codificar(*mo.texto, c)), base);
            EXPECT_EQ(de_lectura(mo.motor, apoyo::codificar(*mo.texto, c)), base);
        }
    }
}

// An empty list is the one answer for all these failures: an engine name that does not match
// exactly, a file that is not there, a readable file with no known setting, and broken JSON. The
// first two use a good Unreal text, so only the name can be the reason.
TEST_F(CatalogosMotores, motor_desconocido_o_archivo_ilegible_da_lista_vacia) {
    EXPECT_TRUE(de_texto("unreal engine", kUnreal).empty());
    EXPECT_TRUE(de_texto("Unreal Engine 5", kUnreal).empty());
    graficos::AjustesGraficos a;
    a.motor = "Unreal Engine";
    a.origen = (m.maquina.raiz() / "no_existe.ini").string();
    EXPECT_TRUE(graficos_editar::opciones_editables(a, equipo).empty());
    EXPECT_TRUE(de_texto("Unreal Engine", "sin nada conocido\n").empty());
    EXPECT_TRUE(de_texto("REDengine", "{no es json").empty());
}

// A file that repeats a key, or holds a key that two steps would offer, offers it once: the first.
TEST_F(CatalogosMotores, una_clave_nunca_dos_veces) {
    // The kind is checked along with the value because it tells which step won. DetailMode=True
    // could be a switch, but the list step comes first, so it must stay a list holding the text
    // True.
    struct Caso {
        const char* motor;
        const char* texto;
        const char* clave;
        const char* tipo;
        const char* valor;
    };
    // In a switch the value is turned into 1 or 0, while a list keeps the file's own text. So
    // Bloom=True followed by Bloom=False gives 1, and the RAGE VSync of true stays true.
    const Caso casos[] = {
        {"Unreal Engine", "sg.ShadowQuality=3\nsg.ShadowQuality=1\n", "sg.ShadowQuality", "lista", "3"},
        {"Unreal Engine 3", "[SystemSettings]\nDetailMode=True\n", "DetailMode", "lista", "True"},
        {"Unreal Engine 3", "[SystemSettings]\nBloom=True\nBloom=False\n", "Bloom", "si_no", "1"},
        {"RAGE (Rockstar)", "<graphics>\n<VSync value=\"true\" />\n</graphics>\n", "VSync", "lista", "true"},
        {"Dunia (Far Cry)", "<quality WaterQuality=\"low\" WaterQuality=\"high\" />", "quality|WaterQuality", "lista", "low"},
        {"REDengine", R"({"data":[{"group_name":"/video/display","options":[{"name":"VSync","type":"bool","value":true},)"
                      R"({"name":"VSync","type":"bool","value":false}]}]})", "/video/display|VSync", "si_no", "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto cat = de_texto(c.motor, c.texto);
        // Asking for exactly one also covers none at all, and as an ASSERT it stops the test
        // there, so the two lookups below cannot return null.
        ASSERT_EQ(std::count_if(cat.begin(), cat.end(), [&](const auto& a) { return a.clave == c.clave; }), 1);
        EXPECT_EQ(buscar(cat, c.clave)->tipo, c.tipo);
        EXPECT_EQ(buscar(cat, c.clave)->valor, c.valor);
    }
}

// ---- Unreal Engine ------------------------------------------------------------------------

TEST_F(CatalogosMotores, unreal_calidad_general) {
    // An empty list of choices in a case means that the general quality must not be offered at
    // all; the value is then not looked at.
    struct Caso {
        const char* texto;
        std::string valor;
        std::vector<std::string> opciones;
    };
    // When the levels agree, as in 3 and 3, that level is the general one. When they differ, as in
    // 3 and 2, the value is empty and an empty choice is put in front. ResolutionQuality is a
    // percentage and takes no part, so 7 beside it is still taken as one common level, with no
    // choice added for it. The prefix is case-sensitive: SG gives nothing.
    const Caso casos[] = {
        {"sg.ShadowQuality=3\nsg.TextureQuality=3\n", "3", {"0", "1", "2", "3", "4"}},
        {"sg.ShadowQuality=3\nsg.TextureQuality=2\n", "", {"", "0", "1", "2", "3", "4"}},
        {"sg.ShadowQuality=7\nsg.ResolutionQuality=3\n", "7", {"0", "1", "2", "3", "4"}},
        {"SG.ShadowQuality=3\n", "", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto cat = de_texto("Unreal Engine", c.texto);
        const auto* a = buscar(cat, "@calidad");
        if (c.opciones.empty()) {
            EXPECT_FALSE(a);
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_EQ(a->valor, c.valor);
        EXPECT_EQ(valores(a->opciones), c.opciones);
        EXPECT_TRUE(a->principal);
    }
    const auto cat = de_texto("Unreal Engine", "sg.ShadowQuality=3\nsg.TextureQuality=2\n");
    EXPECT_EQ(buscar(cat, "@calidad")->opciones[0].second, "Personalizada");
    // The empty choice takes the first place here, so index 4 is level 3 and not level 4.
    EXPECT_EQ(buscar(cat, "@calidad")->opciones[4].second, "Épico");
    EXPECT_EQ(buscar(cat, "sg.ShadowQuality")->nombre, "Sombras");
}

// Checks how a stored number is shown in its list or field, and which texts make the entry
// disappear instead.
TEST_F(CatalogosMotores, unreal_fps_vsync_y_escala) {
    struct Caso {
        const char* texto;
        const char* clave;
        // No value means that the key must not be offered, which differs from an empty value:
        // FrameRateLimit with nothing after the sign is still offered, holding an empty text.
        std::optional<std::string> valor;
    };
    // Limits are rounded to whole frames, so 144.000000 becomes 144 and 59.5 becomes 60, while the
    // scale keeps up to three decimals and 66.6666 becomes 66.667. VSync takes the words True and
    // False, so a 1 is not offered as a switch.
    const Caso casos[] = {
        {"FrameRateLimit=144.000000\n", "FrameRateLimit", "144"},
        {"FrameRateLimit=0.000000\n", "FrameRateLimit", "0"},
        {"FrameRateLimit=\n", "FrameRateLimit", ""},
        {"FrameRateLimit=59.5\n", "FrameRateLimit", "60"},
        {"bUseVSync=1\n", "bUseVSync", std::nullopt},
        {"bUseVSync=False\n", "bUseVSync", "0"},
        {"sg.ResolutionQuality=abc\n", "sg.ResolutionQuality", std::nullopt},
        {"sg.ResolutionQuality=66.6666\n", "sg.ResolutionQuality", "66.667"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto cat = de_texto("Unreal Engine", c.texto);
        const auto* a = buscar(cat, c.clave);
        // Compares presence first and stops the case there if it is wrong, so the value below is
        // read only when both sides have one.
        ASSERT_EQ(a != nullptr, c.valor.has_value());
        if (a) EXPECT_EQ(a->valor, *c.valor);
    }
    const auto cat = de_texto("Unreal Engine", "FrameRateLimit=144.000000\n");
    EXPECT_EQ(buscar(cat, "FrameRateLimit")->opciones.size(), 12u);
    EXPECT_EQ(de_texto("Unreal Engine", "FrameRateLimit=0.000000\n")[0].opciones[0].second, "Sin límite");
}

// Follows the whole Unreal fixture through the step that picks up switches nobody listed by name:
// which ones get in, under which group and name, and which are marked as internal because they
// have no better label than their key.
TEST_F(CatalogosMotores, unreal_interruptores_de_la_seccion_de_ajustes) {
    const auto cat = de_texto("Unreal Engine", kUnreal);
    const auto* hdr = buscar(cat, "bUseHDRDisplayOutput");
    ASSERT_TRUE(hdr);
    EXPECT_EQ(hdr->nombre, "HDR");
    EXPECT_TRUE(hdr->pantalla);
    const auto* dinamica = buscar(cat, "bUseDynamicResolution");
    ASSERT_TRUE(dinamica);
    EXPECT_EQ(dinamica->nombre, "Resolución dinámica");
    EXPECT_EQ(dinamica->valor, "0");
    EXPECT_TRUE(dinamica->pantalla);
    EXPECT_EQ(buscar(cat, "bEnableCAS")->grupo, "Otros");
    // It is True in a settings section like the others, so neither its section nor its value can
    // be what keeps it out.
    EXPECT_FALSE(buscar(cat, "bHasPerformedBenchmark"));
    // "1" is no boolean: a number, labelled by its key.
    ASSERT_TRUE(buscar(cat, "bCustomThing"));
    EXPECT_EQ(buscar(cat, "bCustomThing")->tipo, "numero");
    EXPECT_TRUE(buscar(cat, "bCustomThing")->interno);
    EXPECT_FALSE(buscar(cat, "bShowFPS"));  // outside the settings sections
    EXPECT_FALSE(buscar(cat, "AudioQualityLevel"));  // not about the picture
    EXPECT_EQ(std::count_if(cat.begin(), cat.end(), [](const auto& a) { return a.clave == "bUseVSync"; }), 1);
    EXPECT_EQ(buscar(cat, "bUseVSync")->valor, "0");  // the first in the file
    EXPECT_EQ(buscar(cat, "FullscreenMode")->opciones[1].second, "Ventana sin bordes");
    // Goes through the whole list in both directions: the one unknown key must be internal, and no
    // known one may be.
    for (const auto& a : cat) EXPECT_EQ(a.interno, a.clave == "bCustomThing") << a.clave;
}

// ---- Unreal Engine 3 and Unity ------------------------------------------------------------

TEST_F(CatalogosMotores, unreal3_pantalla_y_claves_internas) {
    // Not const, because it is filled again in English further down. That second filling leaves
    // the pointers p and luz pointing at entries that are gone, so they must not be used after it.
    auto cat = de_texto("Unreal Engine 3", kUnreal3);
    const auto* p = buscar(cat, "@pantalla");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->valor, "completa");
    EXPECT_EQ(valores(p->opciones), (std::vector<std::string>{"completa", "ventana"}));
    const auto* luz = buscar(cat, "AllowLightShafts");
    ASSERT_TRUE(luz);
    // There is no Spanish row for this key, so the name is the key itself split into words, and
    // that is what makes the entry internal.
    EXPECT_EQ(luz->nombre, "Allow light shafts");
    EXPECT_TRUE(luz->interno);
    EXPECT_FALSE(buscar(cat, "AllowBloom"));  // outside SystemSettings
    // The raw key is absorbed by the screen mode entry; offering both would let the page give two
    // answers for one setting.
    EXPECT_FALSE(buscar(cat, "Fullscreen"));
    EXPECT_FALSE(buscar(cat, "DetailMode")->interno);  // main
    EXPECT_FALSE(buscar(cat, "DynamicShadows")->interno);  // "Sombras dinámicas" from the table
    // The English row says no more than the key made readable, so it counts as internal there.
    idioma::poner_idioma("en");
    cat = de_texto("Unreal Engine 3", kUnreal3);
    EXPECT_TRUE(buscar(cat, "AllowLightShafts")->interno);
    EXPECT_TRUE(buscar(cat, "DynamicShadows")->interno);
    idioma::poner_idioma("es");

    // An absent value stands for no screen mode entry at all, with an empty list beside it.
    struct Caso {
        const char* texto;
        std::optional<std::string> valor;
        std::vector<std::string> opciones;
    };
    // The mere presence of Borderless adds the third choice, but only the word True turns it on:
    // Borderless=1 still lists sin_bordes while the mode in force is ventana. Fullscreen=1 is not
    // a boolean either, so there the mode cannot be told and is not offered.
    const Caso casos[] = {
        {"[SystemSettings]\nFullscreen=False\nBorderless=True\n", "sin_bordes", {"completa", "sin_bordes", "ventana"}},
        {"[SystemSettings]\nFullscreen=False\nBorderless=1\n", "ventana", {"completa", "sin_bordes", "ventana"}},
        {"[SystemSettings]\nFullscreen=True\n", "completa", {"completa", "ventana"}},
        {"[SystemSettings]\nFullscreen=1\n", std::nullopt, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Read before the values-only object below comes to life. That object lasts until the end
        // of this turn of the loop, so the next case gets its full lists again.
        const auto k = de_texto("Unreal Engine 3", c.texto);
        const auto* a = buscar(k, "@pantalla");
        ASSERT_EQ(a != nullptr, c.valor.has_value());
        if (!a) continue;
        EXPECT_EQ(a->valor, *c.valor);
        EXPECT_EQ(valores(a->opciones), c.opciones);
        // Read for its values alone, the mode keeps its value and no list, with or without Borderless.
        const graficos_editar::SoloValores solo;
        // Called directly with the text, with no file in between. The value must be the same as in
        // the full catalogue, and only the list of choices may be missing.
        const auto v = graficos_editar::catalogo_unreal3(c.texto);
        const auto* m = buscar(v, "@pantalla");
        ASSERT_TRUE(m);
        EXPECT_EQ(m->valor, *c.valor);
        EXPECT_TRUE(m->opciones.empty());
    }
}

// Unity keeps its settings as registry values whose names end in a hash. The catalogue must
// recognise them by the part before it but give back the complete name as the key, since that is
// what has to be written later.
TEST_F(CatalogosMotores, unity_del_registro_con_nombres_completos) {
    // The backslashes are doubled for JSON; the raw string leaves them as they are. Two names
    // differ from the usual one (OtraVsync without a hash, vSyncCount with a 2), and Texto is a
    // string that no entry may come from.
    m.maquina.registro_json(R"({"HKCU\\Software\\Estudio\\Juego": {
        "Screenmanager Resolution Width_h182942802": {"dword": 2560},
        "Screenmanager Resolution Height_h2627697771": {"dword": 1440},
        "Screenmanager Fullscreen mode_h3630240806": {"dword": 1},
        "UnityGraphicsQuality_h1669003810": {"dword": 9},
        "VSync_h123": {"dword": 1},
        "vSyncCount_h9": {"dword": 2},
        "OtraVsync": {"dword": 0},
        "Texto": "x"}})");
    graficos::AjustesGraficos a;
    a.motor = "Unity";
    a.origen = "HKCU\\Software\\Estudio\\Juego";
    // The width and height values become one resolution entry, so neither of their names appears
    // in the list.
    const auto cat = graficos_editar::opciones_editables(a, equipo);
    // A vsync value past 1 is no switch: it is offered as the number it is.
    EXPECT_EQ(claves(cat), (std::vector<std::string>{"@resolucion", "Screenmanager Fullscreen mode_h3630240806",
                                                     "UnityGraphicsQuality_h1669003810", "VSync_h123", "OtraVsync",
                                                     "vSyncCount_h9"}));
    EXPECT_EQ(cat[5].tipo, "numero");
    EXPECT_EQ(cat[5].valor, "2");
    EXPECT_EQ(cat[0].valor, "2560x1440");
    EXPECT_EQ(cat[1].valor, "1");
    EXPECT_EQ(cat[1].opciones[1], (std::pair<std::string, std::string>{"1", "Ventana sin bordes"}));
    // There are only three modes and the numbers are not consecutive: 2 is missing, so a position
    // in the list must not be taken for a value.
    EXPECT_EQ(valores(cat[1].opciones), (std::vector<std::string>{"0", "1", "3"}));
    // Level 9 is beyond the known ones, so it is added at the end as the current value; without it
    // the page would have nothing to show as chosen.
    EXPECT_EQ(cat[2].opciones.back().second, "Actual (9)");
    EXPECT_EQ(cat[3].valor, "1");
    EXPECT_EQ(cat[4].valor, "0");
    // The same path under the other root. The values were put under HKCU, so nothing may be found
    // here.
    a.origen = "HKLM\\Software\\Estudio\\Juego";
    EXPECT_TRUE(graficos_editar::opciones_editables(a, equipo).empty());
}

// ---- Source and RAGE --------------------------------------------------------------------------

TEST_F(CatalogosMotores, source_calidad_general_y_pantalla) {
    // Each case gives a few lines of the file and the general level they must be recognised as; an
    // empty text means that they fit no single level.
    struct Caso {
        const char* lineas;
        std::string calidad;
    };
    // The level is the one whose values agree with all the keys present, and some levels share
    // values. An hdr_detail of -1 fits both 2 and 3: alone it gives 2, and msaa_samples at 8
    // beside it settles on 3. With shadow quality at 2, the same 8 samples fit no level, so the
    // answer is empty.
    const Caso casos[] = {
        {"\"setting.videocfg_shadow_quality\" \"2\"\n\"setting.msaa_samples\" \"4\"\n", "2"},
        {"\"setting.videocfg_shadow_quality\" \"2\"\n\"setting.msaa_samples\" \"8\"\n", ""},
        {"\"setting.videocfg_hdr_detail\" \"-1\"\n", "2"},
        {"\"setting.videocfg_hdr_detail\" \"-1\"\n\"setting.msaa_samples\" \"8\"\n", "3"},
        {"\"setting.videocfg_hdr_detail\" \"3\"\n\"setting.msaa_samples\" \"2\"\n", "1"},
        {"\"setting.videocfg_dynamic_shadows\" \"1\"\n", "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lineas);
        const auto cat = de_texto("Source", c.lineas);
        const auto* a = buscar(cat, "@calidad");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->valor, c.calidad);
        EXPECT_EQ(a->opciones.front().first, c.calidad.empty() ? "" : "0");
        // Four levels, plus the empty choice in front when none of them matches.
        EXPECT_EQ(a->opciones.size(), c.calidad.empty() ? 5u : 4u);
    }
    const auto cat = de_texto("Source", kSource);
    EXPECT_EQ(buscar(cat, "@pantalla")->valor, "ventana");
    EXPECT_EQ(buscar(cat, "@pantalla")->opciones.size(), 3u);
    EXPECT_EQ(buscar(cat, "setting.msaa_samples")->opciones[1].second, "2x MSAA");
    EXPECT_EQ(buscar(cat, "setting.r_low_latency")->nombre, "Baja latencia (Reflex / Anti-Lag)");
    EXPECT_EQ(de_texto("Source", "\"setting.fullscreen\" \"0\"\n\"setting.nowindowborder\" \"1\"\n")[0].valor, "sin_bordes");
    // A key with no value is no setting, and it was the only thing in the file, so the whole list
    // is empty.
    EXPECT_TRUE(de_texto("Source", "\"setting.fullscreen\"\n").empty());
    // Only the first two strings of a line count as key and value; what follows them is ignored.
    EXPECT_EQ(de_texto("Source", "\"setting.mat_vsync\" \"1\" \"otro\" \"x\"\n")[0].valor, "1");

    const auto antiguo = de_texto("Source", kSourceAntiguo);
    // The older keys have no general level to be matched against, so this entry must be missing
    // and not merely empty.
    EXPECT_FALSE(buscar(antiguo, "@calidad"));
    EXPECT_TRUE(buscar(antiguo, "setting.gpu_level")->principal);
    EXPECT_FALSE(buscar(antiguo, "setting.cpu_level")->principal);
    EXPECT_EQ(buscar(antiguo, "setting.shaderquality")->nombre, "Sombreado");
    EXPECT_EQ(buscar(antiguo, "setting.csm_quality_level")->opciones.back().second, "Actual (5)");
}

TEST_F(CatalogosMotores, rage_niveles_grupos_e_internos) {
    const auto cat = de_texto("RAGE (Rockstar)", kRage);
    const auto* sombras = buscar(cat, "ShadowQuality");
    ASSERT_TRUE(sombras);
    // The first four levels have names. The file holds 5, so the list goes on to 5 with the bare
    // numbers as labels, and the current value is one of the ordinary choices.
    EXPECT_EQ(sombras->opciones, (Opciones{{"0", "Normal"}, {"1", "Alta"}, {"2", "Muy alta"}, {"3", "Ultra"}, {"4", "4"}, {"5", "5"}}));
    const auto* calidad = buscar(cat, "@calidad");
    ASSERT_TRUE(calidad);
    // The levels in the fixture do not fit one general setting, so the value is empty and its
    // choice invites to pick one.
    EXPECT_EQ(calidad->valor, "");
    EXPECT_EQ(calidad->opciones.front(), (std::pair<std::string, std::string>{"", "Elige…"}));
    EXPECT_EQ(buscar(cat, "Raytracing_Enabled")->grupo, "Ray tracing");
    EXPECT_TRUE(buscar(cat, "Raytracing_Enabled")->principal);
    EXPECT_EQ(buscar(cat, "RT_Reflections")->grupo, "Ray tracing");
    EXPECT_FALSE(buscar(cat, "RT_Reflections")->principal);
    EXPECT_EQ(buscar(cat, "DX12")->grupo, "Otros");
    EXPECT_TRUE(buscar(cat, "DX12")->interno);
    EXPECT_EQ(buscar(cat, "CityDensity")->nombre, "Densidad de población");
    EXPECT_FALSE(buscar(cat, "CityDensity")->interno);
    EXPECT_EQ(buscar(cat, "CityDensity")->valor, "0.75");
    const auto& limite = buscar(cat, "FrameLimit")->opciones;
    // Twelve usual limits and two more for 58.6: the nearest whole number, 59, and then the exact
    // value marked as current. Choosing the current one must not change what the file holds, which
    // is why the rounded figure is not enough.
    ASSERT_EQ(limite.size(), 14u);
    EXPECT_EQ(limite[12], (std::pair<std::string, std::string>{"59", "59 FPS"}));
    EXPECT_EQ(limite[13], (std::pair<std::string, std::string>{"58.6", "Actual (58.6)"}));
    // The order is that of the page and not of the numbers: 2 comes before 1.
    EXPECT_EQ(valores(buscar(cat, "Windowed")->opciones), (std::vector<std::string>{"0", "2", "1"}));
    // "1" is no boolean: the number it is.
    EXPECT_EQ(buscar(cat, "HdStreamingInFlight")->tipo, "numero");
}

// A level far beyond the scale asks for one choice per level: the list stops at its cap and the
// value still shows as its own choice.
TEST_F(CatalogosMotores, rage_nivel_enorme_no_agota_la_memoria) {
    // The number does not fit in a signed 32-bit integer, so the case also covers the conversion
    // and not just the length of the list.
    const auto cat = de_texto("RAGE (Rockstar)", "<graphics>\n<ShadowQuality value=\"4000000000\" />\n</graphics>\n");
    const auto* a = buscar(cat, "ShadowQuality");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->opciones.size(), static_cast<std::size_t>(graficos_editar::kMaximoNiveles) + 1);
    EXPECT_EQ(a->opciones.back(), (std::pair<std::string, std::string>{"4000000000", "Actual (4000000000)"}));
    // A negative level must not stretch the scale either: five choices, one more than the four
    // levels with names.
    const auto raro = de_texto("RAGE (Rockstar)", "<ShadowQuality value=\"-2\" />\n");
    EXPECT_EQ(buscar(raro, "ShadowQuality")->opciones.size(), 5u);
}

// ---- REDengine --------------------------------------------------------------------------------

TEST_F(CatalogosMotores, redengine_filtros_por_fabricante_hdr_y_estereo) {
    // Which of the four vendor entries have to be in the catalogue for a given card model.
    struct Caso {
        std::optional<std::string> modelo;
        bool dlss, reflex, xell, antilag;
    };
    // An unknown model keeps all four, since nothing can be ruled out. A known one keeps those of
    // its own vendor, and a model of no recognised vendor, like the basic display adapter, keeps
    // none.
    const Caso casos[] = {
        {std::nullopt, true, true, true, true},
        {"AMD Radeon RX 7800 XT", false, false, false, true},
        {"NVIDIA GeForce RTX 4070", true, true, false, false},
        {"Intel(R) Arc(TM) A770 Graphics", false, false, true, false},
        {"Microsoft Basic Display Adapter", false, false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modelo.value_or("sin perfil"));
        // Has to be set before the catalogue is asked for, as the filter looks at the model while
        // the list is being made.
        equipo.modelo = c.modelo;
        const auto cat = de_texto("REDengine", kRedengine);
        EXPECT_EQ(buscar(cat, "/graphics/presets|DLSS_Mode") != nullptr, c.dlss);
        EXPECT_EQ(buscar(cat, "/graphics/presets|ReflexMode") != nullptr, c.reflex);
        EXPECT_EQ(buscar(cat, "/graphics/presets|XellMode") != nullptr, c.xell);
        EXPECT_EQ(buscar(cat, "/graphics/presets|FSR_AntiLag2Mode") != nullptr, c.antilag);
        if (c.antilag) EXPECT_EQ(buscar(cat, "/graphics/presets|FSR_AntiLag2Mode")->nombre, "AMD Anti-Lag 2");
        EXPECT_FALSE(buscar(cat, "/graphics/presets|DLSSD_UNSUPPORTED"));
        EXPECT_FALSE(buscar(cat, "/audio/volume|MasterVolume"));
    }
    // Back to no model, so that what follows depends on the display options alone.
    equipo.modelo.reset();
    auto hdr = kRedengine;
    EXPECT_FALSE(buscar(de_texto("REDengine", hdr), "/video/display|PaperWhiteLevel"));
    EXPECT_FALSE(buscar(de_texto("REDengine", hdr), "/video/display|Odyssey3D_Depth"));
    // The length is that of the piece being replaced: 15 characters from the key to the closing
    // quote of None. The first match is the HDRModes option, so turning HDR on must bring in the
    // paper white level.
    hdr.replace(hdr.find("\"value\": \"None\""), 15, "\"value\": \"PQ\"");
    // The search text runs on into the next option to be sure of hitting the stereo switch, but
    // only its first 14 characters, the key and false, are replaced. With stereo on, its depth
    // must appear.
    hdr.replace(hdr.find("\"value\": false},\n    {\"name\": \"Odyssey3D_Depth\""), 14, "\"value\": true");
    const auto con = de_texto("REDengine", hdr);
    EXPECT_TRUE(buscar(con, "/video/display|PaperWhiteLevel"));
    EXPECT_TRUE(buscar(con, "/video/display|Odyssey3D_Depth"));
}

TEST_F(CatalogosMotores, redengine_tipos_y_etiquetas) {
    const auto cat = de_texto("REDengine", kRedengine);
    EXPECT_FALSE(buscar(cat, "/graphics/advanced|ShadowQuality"));  // "5" is no JSON number
    const auto* nitidez = buscar(cat, "/graphics/advanced|Sharpness");
    ASSERT_TRUE(nitidez);
    // The file gives the text x as the step, which is no number, so the step falls back to 1.
    EXPECT_EQ(nitidez->paso, 1.0);
    EXPECT_EQ(nitidez->valor, "0.25");
    EXPECT_EQ(nitidez->grupo, "Avanzados");
    // A list without its choices shows what it holds.
    const auto* sombras = buscar(cat, "/graphics/advanced|CascadedShadowsRange");
    ASSERT_TRUE(sombras);
    EXPECT_EQ(sombras->opciones, (graficos_editar::Opciones{{"High", "Actual (High)"}}));
    EXPECT_EQ(buscar(cat, "/video/display|MaximumFPS_OnOff")->nombre, "Limitar FPS");
    EXPECT_EQ(buscar(cat, "/video/display|MaximumFPS_Value")->nombre, "Límite de FPS");
    EXPECT_EQ(buscar(cat, "/graphics/presets|ReflexMode")->nombre, "NVIDIA Reflex");
    EXPECT_EQ(buscar(cat, "/graphics/presets|TextureQuality")->nombre, "Texturas");
    EXPECT_TRUE(buscar(cat, "/graphics/presets|TextureQuality")->principal);
    // Texture detail is quality, not upscaling, though the file keeps it among the presets.
    EXPECT_EQ(buscar(cat, "/graphics/presets|TextureQuality")->grupo, "Calidad");
    EXPECT_TRUE(buscar(cat, "/video/display|Resolution")->pantalla);
    // The file's own modes, not every mode the engine has.
    EXPECT_EQ(valores(buscar(cat, "/video/display|WindowMode")->opciones), (std::vector<std::string>{"Windowed", "Fullscreen"}));
    // From here to the end the labels are in English; the fixture puts the language back
    // afterwards.
    idioma::poner_idioma("en");
    EXPECT_EQ(buscar(de_texto("REDengine", kRedengine), "/graphics/presets|TextureQuality")->grupo, "Quality");
}

// The file's list of displays is not enough, so the choices are made from the number of displays
// the machine has and from the value in the file.
TEST_F(CatalogosMotores, redengine_pantalla_para_jugar) {
    struct Caso {
        // Pasted into the JSON as it stands, so a text has to bring its own quotes while a number
        // goes without them.
        const char* valor;
        std::uint64_t monitores;
        std::vector<std::string> opciones;
    };
    // Displays count from 1 and there is at least one, even when the machine reports 0. A value
    // past the last display lengthens the list: 3 with two displays gives 1, 2, 3. One that is not
    // in the list as written is added at the end: +2 counts as 2 for the length but still needs
    // its own choice. An empty text adds nothing.
    const Caso casos[] = {
        {"0", 2, {"1", "2", "0"}},
        {"3", 2, {"1", "2", "3"}},
        {"\"+2\"", 1, {"1", "2", "+2"}},
        {"\"-4\"", 0, {"1", "-4"}},
        {"\"\"", 0, {"1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        equipo.n = c.monitores;
        const std::string texto = std::string(R"({"data":[{"group_name":"/video/display","options":[)") +
                                  R"({"name":"OutputMonitor","type":"int_list","value":)" + c.valor + "}]}]}";
        const auto cat = de_texto("REDengine", texto);
        // Checked before the first entry is read, and it also shows that the option gives one
        // entry and no more.
        ASSERT_EQ(cat.size(), 1u);
        EXPECT_EQ(valores(cat[0].opciones), c.opciones);
        EXPECT_EQ(cat[0].nombre, "Pantalla para jugar");
    }
    // A display number far beyond the machine's stops at the cap and shows as its own choice.
    equipo.n = 2;
    const auto cat = de_texto("REDengine", R"({"data":[{"group_name":"/video/display","options":[)"
                                           R"({"name":"OutputMonitor","type":"int_list","value":4000000000}]}]})");
    ASSERT_EQ(cat.size(), 1u);
    EXPECT_EQ(cat[0].opciones.size(), graficos_editar::kMaximoPantallas + 1);
    EXPECT_EQ(cat[0].opciones.back(), (std::pair<std::string, std::string>{"4000000000", "Actual (4000000000)"}));
}

// ---- Dunia and REDengine 3 ------------------------------------------------------------------

TEST_F(CatalogosMotores, dunia_pseudoclaves) {
    // Each case is a small profile: attributes for RenderProfile, then elements that follow it.
    // The keys starting with @ are not in the file; the catalogue works each one out from several
    // attributes. For VSync, a preset outranks the plain attribute: OFF in any case gives 0
    // although VSync says 1, and another word such as triple gives 1.
    struct Caso {
        const char* render;
        const char* resto;
        const char* clave;
        // No value means that the entry must be missing, as when windowMode is absent or the scale
        // is not a number.
        std::optional<std::string> valor;
    };
    // A VideoModeProfile of 0 is a window whatever windowMode says; with 1, windowMode tells
    // borderless (2) from full screen (0). The scale is a fraction shown as a percentage, 0.85 as
    // 85. The limit is 0 while the lock is off, even with 60 stored; once on, it comes from
    // FrameRateLockValue, or from FrameRateLock if that is missing, and is 0 with neither.
    const Caso casos[] = {
        {"VideoModeProfile=\"1\"", "<VideoModeProfileFullscreen windowMode=\"2\"/>", "@pantalla", "sin_bordes"},
        {"VideoModeProfile=\"1\"", "<VideoModeProfileFullscreen windowMode=\"0\"/>", "@pantalla", "completa"},
        {"VideoModeProfile=\"0\"", "<VideoModeProfileFullscreen windowMode=\"0\"/>", "@pantalla", "ventana"},
        {"VideoModeProfile=\"1\"", "<VideoModeProfileFullscreen width=\"1\"/>", "@pantalla", std::nullopt},
        {"ResolutionScale=\"0.85\"", "", "@escala", "85"},
        {"ResolutionScale=\"1\"", "", "@escala", "100"},
        {"ResolutionScale=\"mucho\"", "", "@escala", std::nullopt},
        {"FrameRateLockEnabled=\"0\" FrameRateLockValue=\"60\"", "", "@limite", "0"},
        {"FrameRateLockEnabled=\"1\" FrameRateLockValue=\"60\"", "", "@limite", "60"},
        {"FrameRateLockEnabled=\"1\" FrameRateLock=\"45\"", "", "@limite", "45"},
        {"FrameRateLockEnabled=\"1\"", "", "@limite", "0"},
        {"A=\"1\"", "<ResolutionConfig FidelityFxSuperResolutionEnabled=\"1\"/>", "@fsr", "1"},
        {"A=\"1\"", "<ResolutionConfig FidelityFxSuperResolutionEnabled=\"1\" FidelityFxSuperResolutionMode=\"3\"/>", "@fsr", "3"},
        {"A=\"1\"", "<ResolutionConfig FidelityFxSuperResolutionEnabled=\"true\" FidelityFxSuperResolutionMode=\"3\"/>", "@fsr", "no"},
        {"VSyncPreset=\"OFF\" VSync=\"1\"", "", "@vsync", "0"},
        {"VSyncPreset=\"triple\"", "", "@vsync", "1"},
        {"VSync=\"2\"", "", "RenderProfile|VSync", "1"},
        {"VSync=\"0\"", "", "RenderProfile|VSync", "0"},
        {"Quality=\"ULTRAHIGH\"", "", "RenderProfile|Quality", "ULTRAHIGH"},
    };
    // For FSR the switch must be exactly 1: true counts as off and gives no, even with a mode
    // stored beside it. With the switch on and no mode, the value is 1. A plain VSync above 0 is
    // shown as 1, so 2 is not lost as a strange value, and Quality keeps the capitals the file
    // uses.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.render) + " " + c.resto);
        const std::string texto = std::string("<GamerProfile>\n<RenderProfile ") + c.render + " />\n" + c.resto + "\n</GamerProfile>\n";
        const auto cat = de_texto("Dunia (Far Cry)", texto);
        const auto* a = buscar(cat, c.clave);
        ASSERT_EQ(a != nullptr, c.valor.has_value());
        if (a) EXPECT_EQ(a->valor, *c.valor);
    }
    const auto cat = de_texto("Dunia (Far Cry)", kDunia);
    EXPECT_EQ(buscar(cat, "@resolucion")->valor, "2560x1440");
    EXPECT_FALSE(buscar(cat, "RenderProfile|VSync"));  // VSyncPreset wins
    EXPECT_EQ(buscar(cat, "@fsr")->opciones[2].second, "Calidad");
    // Custom is not a level one can choose from the usual list, so it goes in front as a sixth
    // choice with its own label.
    EXPECT_EQ(buscar(cat, "RenderProfile|Quality")->opciones.front(), (std::pair<std::string, std::string>{"Custom", "Personalizada"}));
    EXPECT_EQ(buscar(cat, "RenderProfile|Quality")->opciones.size(), 6u);
    const auto* terreno = buscar(cat, "quality|TerrainQuality");
    ASSERT_TRUE(terreno);
    // The level word is recognised in any case, but the value stays as the file has it.
    EXPECT_EQ(terreno->valor, "HIGH");
    EXPECT_EQ(terreno->nombre, "Terreno");
    EXPECT_EQ(buscar(cat, "quality|VolumetricFogQuality")->nombre, "Niebla volumétrica");
    // An unlisted key drops its Quality ending and the rest is split into words.
    EXPECT_EQ(buscar(cat, "quality|NewThingQuality")->nombre, "New thing");
    // Its value, high, is a level word like the others, so it is the name, which does not end in
    // Quality, that leaves it out.
    EXPECT_FALSE(buscar(cat, "quality|LodScale"));
    EXPECT_FALSE(buscar(cat, "quality|WaterQuality"));  // "extreme" is no level word
    EXPECT_EQ(buscar(cat, "RenderProfile|MotionBlur")->valor, "0");
    EXPECT_EQ(buscar(cat, "RenderProfile|DxrShadows")->nombre, "Sombras con trazado de rayos");
}

// Checks which element and attributes hold the resolution in force, since the same file may have
// several and only one of them counts.
TEST_F(CatalogosMotores, dunia_origen_de_la_resolucion) {
    using O = graficos_editar::OrigenResolucion;
    struct Caso {
        const char* texto;
        std::optional<O> origen;
    };
    // The order of preference is VideoModeProfile, then VideoMode, then the ResolutionX of
    // RenderProfile; the first row holds all three. The profile number picks the element, 1 for
    // full screen and 2 for a window, and the answer names it even though neither of those rows
    // contains it.
    const Caso casos[] = {
        {"<RenderProfile VideoModeProfile=\"1\" ResolutionX=\"1\"/><VideoMode width=\"2\"/>",
         O{"VideoModeProfileFullscreen", "width", "height"}},
        {"<RenderProfile VideoModeProfile=\"2\"/>", O{"VideoModeProfileWindow", "width", "height"}},
        {"<RenderProfile ResolutionX=\"1\"/><VideoMode width=\"2\"/>", O{"VideoMode", "width", "height"}},
        {"<RenderProfile ResolutionX=\"1\"/>", O{"RenderProfile", "ResolutionX", "ResolutionY"}},
        {"<RenderProfile Quality=\"high\"/>", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(graficos_editar::origen_resolucion_dunia(c.texto), c.origen) << c.texto;
}

// Here 0 is not offered as a choice for having no limit, unlike in Unreal: the list starts at 30
// and the 0 in the file only appears at the end, as the current value.
TEST_F(CatalogosMotores, redengine3_limite_sin_cero_e_interruptores) {
    const auto cat = de_texto("REDengine 3", kRedengine3);
    const auto* fps = buscar(cat, "Engine|LimitFPS");
    ASSERT_TRUE(fps);
    EXPECT_EQ(fps->opciones.front().first, "30");
    EXPECT_EQ(fps->opciones.back(), (std::pair<std::string, std::string>{"0", "Actual (0)"}));
    // Eleven usual limits and the one from the file.
    EXPECT_EQ(fps->opciones.size(), 12u);
    EXPECT_EQ(buscar(cat, "@resolucion")->valor, "1920x1080");
    // The order is the page's, from 2 down to 0, so a position in this list is not the value
    // either.
    EXPECT_EQ(valores(buscar(cat, "Viewport|FullScreenMode")->opciones), (std::vector<std::string>{"2", "1", "0"}));
    EXPECT_EQ(buscar(cat, "Rendering|MaxTextureAnizotropy")->opciones.front().first, "1");
    EXPECT_TRUE(buscar(cat, "Rendering/RT|EnableRT")->principal);
    EXPECT_FALSE(buscar(cat, "Rendering|SSREnabled")->principal);
    EXPECT_EQ(buscar(cat, "Rendering|SSREnabled")->valor, "1");
    EXPECT_EQ(buscar(cat, "PostProcess|AllowBloom")->tipo, "numero");  // "1" is no boolean
    EXPECT_EQ(buscar(cat, "Rendering|HairWorksLevel")->opciones[1].second, "Solo Geralt");
    for (const auto& a : cat) EXPECT_EQ(a.interno, a.clave == "PostProcess|AllowBloom") << a.clave;
}

}  // namespace

namespace {

// ---- the page's answer, written as text --------------------------------------------------------

// The commands send the answer's text written straight; it must be, byte for byte, what building
// the value and writing it gave, since the page and its tests read that shape.

class LugaresDados final : public graficos::LugaresJuego {
public:
    // The files the game is said to have, for engines whose settings are learned and not found in
    // a known folder. Left empty, the search has only the user's folders to go by.
    std::vector<fs::path> archivos;
    std::vector<std::string> claves;
    // No install folder for any game, so what is found comes from the two lists here or from the
    // user's own folders.
    std::vector<fs::path> ubicaciones(const biblioteca::Juego&) override { return {}; }
    std::vector<fs::path> archivos_config(const biblioteca::Juego&) override { return archivos; }
    std::vector<std::string> claves_registro(const biblioteca::Juego&) override { return claves; }
};

// Asks for each engine's answer twice, as a value and as text, and expects the text to be what
// writing the value gives. The cases go through the three ways settings are found: a learned file,
// a known path under the user's folders, and a registry key.
TEST_F(CatalogosMotores, la_respuesta_escrita_es_la_del_valor_en_cada_motor) {
    fs::create_directories(*nucleo::carpeta_datos());
    const fs::path docs = m.usuario() / "Documents";
    const fs::path d = m.maquina.unidad('D');
    m.maquina.registro_json(R"({"HKCU\\Software\\Estudio\\Bosque": {
        "Screenmanager Resolution Width_h182942802": {"dword": 2560},
        "Screenmanager Resolution Height_h2627697771": {"dword": 1440},
        "Screenmanager Fullscreen mode_h3630240806": {"dword": 1},
        "UnityGraphicsQuality_h1669003810": {"dword": 9}}})");
    struct Caso {
        const char* nombre;  // the game's name, which the search goes by
        fs::path archivo;    // empty for Unity
        bool aprendido;      // given as a learned file rather than found by the search
        const std::string* texto;
        const char* motor;
    };
    // The names matter for the games found by the search, because the folder is looked up by them;
    // for the learned ones any name will do.
    const Caso casos[] = {
        {"Cumbre", d / "Cumbre" / "Saved" / "Config" / "Windows" / "GameUserSettings.ini", true, &kUnreal, "Unreal Engine"},
        {"Murcielago", d / "Murcielago" / "BmSystemSettings.ini", true, &kUnreal3, "Unreal Engine 3"},
        {"Portal", d / "Portal" / "cfg" / "video.txt", true, &kSource, "Source"},
        {"Portal Viejo", d / "PortalViejo" / "cfg" / "video.txt", true, &kSourceAntiguo, "Source"},
        {"The Witcher 3: Wild Hunt", docs / "The Witcher 3" / "user.settings", true, &kRedengine3, "REDengine 3"},
        {"Grand Theft Auto V", docs / "Rockstar Games" / "GTA V" / "settings.xml", false, &kRage, "RAGE (Rockstar)"},
        {"Cyberpunk 2077", m.local() / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json", false, &kRedengine,
         "REDengine"},
        {"Far Cry 5", m.mis_juegos() / "Far Cry 5" / "GamerProfile.xml", false, &kDunia, "Dunia (Far Cry)"},
        {"Bosque", {}, false, nullptr, "Unity"},
    };
    // The keys that could not be changed are copied into the answer, so the second list has quotes
    // and a line break that must be escaped. The first checks the answer with none.
    const std::vector<std::vector<std::string>> no_cambiados = {{}, {"Inventada", "con \"comillas\"\n"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        LugaresDados lugares;
        // Unity has no text, so no file is written for it and the registry key below is its only
        // source.
        if (c.texto) apoyo::MaquinaGraficos::escribir(c.archivo, *c.texto);
        if (c.aprendido) lugares.archivos = {c.archivo};
        if (!c.texto) lugares.claves = {"HKCU\\Software\\Estudio\\Bosque"};
        biblioteca::Juego j;
        j.id = "steam:1";
        j.nombre = c.nombre;
        // Without and then with a copy of the untouched settings, whose date the answer carries.
        for (bool con_copia : {false, true}) {
            SCOPED_TRACE(con_copia);
            if (con_copia) {
                const auto origen = graficos_editar::ajustes_actuales(lugares, j);
                ASSERT_TRUE(origen);
                const auto copia = *graficos_editar::ruta_graficos_originales() / graficos_editar::nombre_copia(origen->origen);
                apoyo::MaquinaGraficos::escribir(copia, "{}", 7);
            }
            for (const auto& n : no_cambiados) {
                const auto arbol = graficos_editar::vista_ajustes_graficos(lugares, equipo, j, n);
                const auto texto = graficos_editar::texto_ajustes_graficos(lugares, equipo, j, n);
                ASSERT_TRUE(arbol && texto);
                // A game without settings answers null, which would match its own text just as
                // well; this and the checks below make sure that there is a real answer to
                // compare.
                ASSERT_TRUE(arbol->is_object());
                EXPECT_EQ((*arbol)["graficos"]["motor"], c.motor);
                EXPECT_FALSE((*arbol)["ajustes"].empty());
                EXPECT_EQ((*arbol)["copia"], con_copia);
                EXPECT_EQ(*texto, nucleo::json::escribir(*arbol));
            }
        }
    }
    LugaresDados nada;
    biblioteca::Juego sin;
    sin.id = "steam:2";
    sin.nombre = "Sin Ajustes";
    const auto ninguno = graficos_editar::texto_ajustes_graficos(nada, equipo, sin, {});
    // Having no settings is not a failure: there is an answer, and its text is null.
    ASSERT_TRUE(ninguno);
    EXPECT_EQ(*ninguno, "null");
}

// The copy of the untouched settings as the answer reports it: there or not, and its date in
// whole seconds, none before 1970; a link counts as there and carries its target's date.
TEST_F(CatalogosMotores, la_copia_y_su_fecha_en_la_respuesta) {
    // Follows one Unreal file through five states of its copy. Its path is worked out once and
    // reused, as it depends on where the settings are and not on the copy.
    fs::create_directories(*nucleo::carpeta_datos());
    const fs::path archivo = m.maquina.unidad('D') / "Cumbre" / "Saved" / "Config" / "Windows" / "GameUserSettings.ini";
    apoyo::MaquinaGraficos::escribir(archivo, kUnreal);
    LugaresDados lugares;
    lugares.archivos = {archivo};
    biblioteca::Juego j;
    j.id = "steam:1";
    j.nombre = "Cumbre";
    const auto origen = graficos_editar::ajustes_actuales(lugares, j);
    ASSERT_TRUE(origen);
    const fs::path copia = *graficos_editar::ruta_graficos_originales() / graficos_editar::nombre_copia(origen->origen);
    const fs::path destino = m.maquina.raiz() / "destino.json";
    // The date the answer should carry. Reading it follows links, so for a link it is the
    // target's. It rounds down and not towards zero: half a second before 1970 gives -1, not 0.
    const auto segundos = [](const fs::path& p) {
        return std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(fs::last_write_time(p)))
            .time_since_epoch()
            .count();
    };
    struct Caso {
        const char* nombre;
        // A plain function pointer, so the lambdas cannot capture anything and are handed both
        // paths as arguments.
        void (*preparar)(const fs::path& copia, const fs::path& destino);
        bool copia;
        // Apart from the copy's presence, because two states have a copy and no date: a broken
        // link and a date before 1970.
        bool fecha;
    };
    const Caso casos[] = {
        {"ninguna", [](const fs::path&, const fs::path&) {}, false, false},
        {"archivo", [](const fs::path& c, const fs::path&) { apoyo::MaquinaGraficos::escribir(c, "{}", 7); }, true, true},
        {"enlace", [](const fs::path& c, const fs::path& d) {
             apoyo::MaquinaGraficos::escribir(d, "{}", 99);
             // Creating a link does not create the folders above it, and the helper has only
             // written the target, which is somewhere else.
             fs::create_directories(c.parent_path());
             fs::create_symlink(d, c);
         }, true, true},
        {"enlace_roto", [](const fs::path& c, const fs::path& d) {
             fs::create_directories(c.parent_path());
             // Points at a name that is not created in any case, so the link is there and its
             // target is not.
             fs::create_symlink(d.string() + ".no", c);
         }, true, false},
        {"antes_de_1970", [](const fs::path& c, const fs::path&) {
             apoyo::MaquinaGraficos::escribir(c, "{}");
             fs::last_write_time(c, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(-5))));
         }, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Removes a link itself and not what it points to, and does nothing when there is no such
        // path. It has to come before preparing the case, because a link cannot be created over an
        // existing file.
        fs::remove(copia);
        fs::remove(destino);
        c.preparar(copia, destino);
        const auto texto = graficos_editar::texto_ajustes_graficos(lugares, equipo, j, {});
        ASSERT_TRUE(texto);
        const auto r = nucleo::json::analizar(*texto);
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)["copia"], c.copia);
        // The expected date is read from the same path the answer describes, so the case of the
        // link compares against its target without naming it.
        if (c.fecha) EXPECT_EQ((*r)["copia_fecha"], segundos(copia));
        else EXPECT_TRUE((*r)["copia_fecha"].is_null());
    }
    fs::remove(copia);
}

// The record and the editable list are made from one reading of the file. The list must come out
// as it does from a reading of its own in every encoding; where the bytes are not UTF-8 the
// record's text has replacement characters and the list must still read them one per byte.
TEST_F(CatalogosMotores, la_lista_de_una_lectura_compartida_es_la_de_una_propia) {
    const fs::path d = m.maquina.unidad('D');
    // The literals are split after B1 because a hexadecimal escape takes in as many hex digits as
    // follow, and the a of the next word would be one of them. The section is not the standard
    // one, but its name ends in GameUserSettings and its switches must be offered too.
    const std::string texto = kUnreal + "[/Script/Juego.MiGameUserSettings]\nbNi\xC3\xB1" "as\xE2\x82\xAC=True\n";
    // The bytes F1 and 80 alone are not valid UTF-8, so each has to be read as the character with
    // that number. F1 becomes the two bytes C3 B1 in the key; 80 becomes C2 80, and not the euro
    // sign that some Windows code pages have there.
    const std::string latin1 = kUnreal + "[/Script/Juego.MiGameUserSettings]\nbNi\xF1" "as\x80=True\n";
    struct Caso {
        const char* nombre;
        std::string bytes;
        const char* clave;  // the switch's key as the list shows it
    } casos[] = {
        {"utf8", texto, "bNi\xC3\xB1" "as\xE2\x82\xAC"},
        {"marca", "\xEF\xBB\xBF" + texto, "bNi\xC3\xB1" "as\xE2\x82\xAC"},
        {"utf16", "\xFF\xFE" + nucleo::utf8::a_utf16le(texto), "bNi\xC3\xB1" "as\xE2\x82\xAC"},
        {"latin1", latin1, "bNi\xC3\xB1" "as\xC2\x80"},
        {"marca_y_latin1", "\xEF\xBB\xBF" + latin1, "bNi\xC3\xB1" "as\xC2\x80"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case has its own folder, named after it, so a file from an earlier encoding cannot
        // be the one that is read.
        const auto archivo = apoyo::MaquinaGraficos::escribir(
            d / c.nombre / "Saved" / "Config" / "Windows" / "GameUserSettings.ini", c.bytes);
        LugaresDados lugares;
        lugares.archivos = {archivo};
        biblioteca::Juego j;
        j.id = "steam:1";
        j.nombre = c.nombre;
        // New in each turn, so the shared reading can only hold this case's bytes.
        graficos::Lecturas lecturas;
        const auto compartido = graficos_editar::ajustes_actuales(lugares, j, &lecturas);
        const auto propio = graficos_editar::ajustes_actuales(lugares, j);
        ASSERT_TRUE(compartido && propio);
        EXPECT_EQ(Json(*compartido), Json(*propio));
        const auto lista = graficos_editar::opciones_editables(*compartido, equipo, &lecturas);
        EXPECT_EQ(Json(lista), Json(graficos_editar::opciones_editables(*propio, equipo)));
        // Two lists that had both lost the switch would still be equal, so it is looked for by its
        // key as well.
        EXPECT_TRUE(std::any_of(lista.begin(), lista.end(), [&](const auto& e) { return e.clave == c.clave; }))
            << Json(lista).dump();
    }
}

// The two writers over the values whose text is easy to get wrong: floats, missing and
// non-finite numbers, texts that must be escaped or mended, empty lists.
TEST(RespuestaEscrita, registro_y_entrada_como_el_valor) {
    // Compares text written field by field with what the general JSON writer gives for the same
    // value. That writer is the reference, so a field added to either type has to come out the
    // same on both roads.
    const auto float_nan = std::numeric_limits<float>::quiet_NaN();
    const auto doble_inf = std::numeric_limits<double>::infinity();
    // Starts with one untouched record, so that the case with all its fields still at their
    // defaults is compared too.
    std::vector<graficos::AjustesGraficos> registros(1);
    // As text these are awkward for different reasons: 1.67 and 0.1 have no exact float, 2 is
    // whole, zero has a sign, two need an exponent, and the last two are not finite and have no
    // JSON number.
    for (float f : {1.67f, 2.0f, 0.1f, -0.0f, 1e-7f, 3.4e38f, float_nan, std::numeric_limits<float>::infinity()}) {
        graficos::AjustesGraficos a;
        a.motor = "Unreal Engine";
        a.origen = "C:\\Juegos\\\"raro\"\\\x01\xFF.ini";
        a.calidad = "alto";
        a.calidad_media = f;
        a.resolucion = "2560x1440";
        // The largest 32-bit unsigned value, which would come out as -1 if it passed through a
        // signed type.
        a.limite_fps = 4294967295u;
        // False here and zero in the next field are values that are present; neither may be
        // written as if it were missing.
        a.vsync = false;
        a.escala_render = 0;
        a.generacion_frames = "DLSS-G";
        a.generacion_leida = true;
        a.trazado_rayos = true;
        // The second text ends in the first two bytes of a three-byte character, so the writer
        // must mend an unfinished sequence at the very end.
        a.detalles = {{"Sombras", "3"}, {"Tab\t\"x\"", "\xC3\xB1 \xE2\x82"}};
        a.generaciones = {"DLSS-G", "FSR 3"};
        registros.push_back(a);
    }
    for (const auto& a : registros) {
        std::string texto;
        graficos::anadir_json(texto, a);
        EXPECT_EQ(texto, nucleo::json::escribir(Json(a)));
    }

    // Again the first entry is a default one; it is used once more at the end, where its empty key
    // is expected in the text.
    std::vector<AjusteEditable> entradas(1);
    for (double v : {0.5, 1e21, -0.0, 1e-300, doble_inf, std::numeric_limits<double>::quiet_NaN()}) {
        AjusteEditable e;
        e.clave = "secci\xC3\xB3n|Clave\"\\";
        e.nombre = "Nombre\n\x7F";
        e.grupo = "Pantalla";
        e.tipo = "numero";
        e.valor = "\xFF";
        e.opciones = {{"1", "Uno"}, {"\x02", "Actual (\x02)"}};
        e.min = v;
        // The opposite of the minimum, so negative infinity and both signs of zero are covered
        // without listing them.
        e.max = -v;
        e.paso = std::nullopt;
        e.principal = true;
        e.interno = true;
        entradas.push_back(e);
    }
    // Every kind and a switch's values, the fixed ones and others beside them.
    for (const char* tipo : {"si_no", "numero", "lista", "si_no\"", "", "Lista"})
        for (const char* valor : {"0", "1", "10", "", "\"1\"", "\x01"}) {
            AjusteEditable e;
            e.clave = "k";
            e.tipo = tipo;
            e.valor = valor;
            entradas.push_back(e);
        }
    // A list of choices far longer than the room an entry is usually written in.
    AjusteEditable larga;
    larga.clave = "lista|larga";
    larga.tipo = "lista";
    // The labels contain quotes and a two-byte letter, so the written text is longer than the sum
    // of their lengths.
    for (int i = 0; i < 400; ++i) larga.opciones.emplace_back(std::to_string(i), "Opci\xC3\xB3n \"" + std::to_string(i) + "\"");
    entradas.push_back(larga);
    for (const auto& e : entradas) {
        std::string texto;
        graficos_editar::anadir_json(texto, e);
        EXPECT_EQ(texto, nucleo::json::escribir(Json(e)));
    }
    // The writer adds to the string it is given: what was there must stay, with the entry right
    // after it and the key as its first field.
    std::string texto = "prefijo";
    graficos_editar::anadir_json(texto, entradas[0]);
    EXPECT_TRUE(texto.starts_with("prefijo{\"clave\":\"\""));
}

}  // namespace
