// The graphics page's answer for a game of each engine family, kept byte for byte under
// tests/fixtures/graficos_respuestas: a settings file of realistic size per family, and
// Cyberpunk 2077 files with the awkward corners of JSON (escapes, every kind of number, values of
// unusual kinds, damaged files). The readers may be rewritten for speed; what they answer may not
// move. KESTRUN_ESCRIBIR_RESPUESTAS=1 rewrites the files from what the code gives now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "apoyo/maquina_graficos.hpp"
#include "apoyo/rutas.hpp"
#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/graficos_editar.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace {

namespace fs = std::filesystem;

// Gives the reader what a case puts in its two lists and no install locations. With both lists
// left empty, the reader has to find the settings file itself by searching the fixture machine.
class LugaresDeRespuesta final : public graficos::LugaresJuego {
public:
    // Settings files handed over as already known. A test fills this only for cases that should
    // skip the search.
    std::vector<fs::path> archivos;
    // Registry keys handed over the same way, used by the Unity case, which has no settings file.
    std::vector<std::string> claves;
    std::vector<fs::path> ubicaciones(const biblioteca::Juego&) override { return {}; }
    std::vector<fs::path> archivos_config(const biblioteca::Juego&) override { return archivos; }
    std::vector<std::string> claves_registro(const biblioteca::Juego&) override { return claves; }
};

// Fixed hardware, so the kept answers do not change with the graphics card or the number of
// screens of the computer that runs the tests.
class EquipoDeRespuesta final : public graficos::Equipo {
public:
    std::optional<std::string> modelo_gpu() override { return "NVIDIA GeForce RTX 3070"; }
    std::uint64_t monitores() override { return 2; }
};

// `formato` once per number, "{i}" replaced by it.
std::string relleno_de_lineas(const std::string& formato, int n) {
    std::string r;
    // Every "{i}" in the format takes the same number, so a format may hold several lines:
    // "UnknownKey{i}=Value{i}\nbCosa{i}=True\n" with n = 40 gives 80 lines, numbered 0 to 39. With
    // n = 0 the result is empty.
    for (int i = 0; i < n; ++i) r += nucleo::texto::reemplazar_todo(formato, "{i}", std::to_string(i));
    return r;
}

// Builds the large Cyberpunk file: one resolution in its own group and then 120 integer options in
// a second group. The values run from 0 to 119, so each lies inside its range of 0 to 200.
std::string cyberpunk_de_120_opciones() {
    std::string opciones;
    // The separator goes before each option but the first. A comma after the last one would make
    // the text invalid JSON, which is a separate case in the list below.
    for (int i = 0; i < 120; ++i)
        opciones += (i ? ",\n" : "") + nucleo::texto::reemplazar_todo(
                                           R"(        {"name": "Opcion{i}", "type": "int", "value": {i}, "min_value": 0, "max_value": 200, "step_value": 1})",
                                           "{i}", std::to_string(i));
    return "{\n  \"version\": 2,\n  \"data\": [\n    {\"group_name\": \"/video/display\", \"options\": [\n"
           "        {\"name\": \"Resolution\", \"type\": \"string_list\", \"value\": \"1920x1080\"}]},\n"
           "    {\"group_name\": \"/graphics/advanced\", \"options\": [\n" +
           opciones + "]}\n  ]\n}\n";
}

// Cyberpunk 2077 files, each a corner of what a JSON text may hold.
struct CasoCyberpunkFijo {
    // Also the name of the kept answer, without ".json", so it must be unique and valid as a file
    // name. Renaming a case means renaming its fixture.
    const char* nombre;
    std::string texto;
};
// Builds the texts in the order they are run. Most of the short ones near the end pair one oddity
// with a plain resolution of 1x1, so a parser that grew more tolerant would show that resolution
// in the answer and the comparison would fail. The case with a raw control character is written as
// an ordinary literal on purpose: there "\t" becomes a real tab byte, while in a raw literal it
// would be a valid JSON escape.
std::vector<CasoCyberpunkFijo> casos_cyberpunk_fijos() {
    // A well-formed file with one option of nearly every shape. The numbers sit at the edges:
    // 18446744073709551615 is the largest unsigned 64-bit integer and the maximum beside it is one
    // more, -9223372036854775808 is the smallest signed one, and 1e-400 is too small for a double.
    // OutputMonitor holds 7, which is not among its own values, and RayTracing is a bool whose
    // value is the text "True".
    const std::string completo = R"({"version": 3, "data": [
  {"group_name": "/video/display", "options": [
    {"name": "Resolution", "type": "string_list", "value": "2560x1440", "values": ["1920x1080", "2560x1440"]},
    {"name": "WindowMode", "type": "name_list", "value": "Windowed", "values": ["Windowed", "Borderless", "Fullscreen"]},
    {"name": "VSync", "type": "name_list", "value": "Off", "values": ["Off", "On", "Half"]},
    {"name": "MaximumFPS_OnOff", "type": "bool", "value": true},
    {"name": "MaximumFPS_Value", "type": "int", "value": 120, "min_value": 30, "max_value": 300, "step_value": 10},
    {"name": "OutputMonitor", "type": "int_list", "value": 7, "values": [1, 2]},
    {"name": "HDRModes", "type": "name_list", "value": "HDR10_PQ", "values": ["None", "HDR10_PQ"]},
    {"name": "PaperWhiteLevel", "type": "int", "value": 200, "min_value": 100, "max_value": 500},
    {"name": "Odyssey3D_StereoEnabled", "type": "bool", "value": false},
    {"name": "Odyssey3D_Depth", "type": "float", "value": 0.5, "min_value": 0.0, "max_value": 1.0, "step_value": 0.05}
  ]},
  {"group_name": "/graphics/presets", "options": [
    {"name": "QuickPresets", "type": "name_list", "value": "Custom", "values": ["Low", "Medium", "High", "Custom"]},
    {"name": "ResolutionScaling", "type": "name_list", "value": "DLSS", "values": ["Off", "DLSS", "FSR3", "XESS"]},
    {"name": "DLSS", "type": "name_list", "value": "Quality", "values": ["Auto", "Quality", "Balanced"]},
    {"name": "FrameGeneration", "type": "name_list", "value": "FSR3", "values": ["Off", "FSR3", "DLSS"]},
    {"name": "DLSSFrameGen", "type": "bool", "value": true},
    {"name": "XESS_Sharpness", "type": "float", "value": 0.25, "min_value": 0, "max_value": 1, "step_value": 0.01},
    {"name": "FSR_AntiLag2Mode", "type": "bool", "value": false},
    {"name": "TextureQuality", "type": "name_list", "value": "High", "values": ["Low", "Medium", "High"]}
  ]},
  {"group_name": "/graphics/advanced", "options": [
    {"name": "ShadowQuality", "type": "name_list", "value": "Psycho", "values": ["Off", "Low", "Medium", "High", "Ultra", "Psycho"]},
    {"name": "FogQuality", "type": "name_list", "value": "Low", "values": ["Low", "Medium", "High"]},
    {"name": "Crowd", "type": "name_list", "value": "Medium", "values": ["Low", "Medium", "High"]},
    {"name": "SomeRatio", "type": "float", "value": 1.50, "min_value": -1E2, "max_value": 2.5e1, "step_value": 0.125},
    {"name": "Grande", "type": "int", "value": 18446744073709551615, "min_value": -9223372036854775808, "max_value": 18446744073709551616},
    {"name": "Lista", "type": "int_list", "value": 3, "values": [1, 2.0, "tres", null, true, {"a": [1, {"b": -0}]}, []]},
    {"name": "Objeto", "type": "name_list", "value": {"x": 1, "y": [true, null]}, "values": [{"x": 1, "y": [true, null]}]},
    {"name": "Cero", "type": "float", "value": -0.0, "min_value": 1e-400, "max_value": 123456789012345678901234567890}
  ]},
  {"group_name": "/graphics/raytracing", "options": [
    {"name": "RayTracing", "type": "bool", "value": "True"},
    {"name": "RayTracing_UNSUPPORTED", "type": "bool", "value": true}
  ]},
  {"group_name": "/gameplay", "options": [{"name": "Dificultad", "type": "name_list", "value": "Hard"}]}
]})";
    const std::string escapes = R"({"data": [
  {"group_name": "\/video\/display", "options": [
    {"name": "Resol\u0075tion", "type": "string_list", "value": "1920\u00d7\"1080\"\\ \ud83d\ude00\t\/"},
    {"name": "WindowMode", "type": "name_list", "value": "Fullscreen", "values": ["Fullscreen", "\u00c9cran \u2603", "\n"]},
    {"name": "Nombre\u00f1o", "type": "name_list", "value": "caf\u00e9", "values": ["café", "te\u0000a"]}
  ]},
  {"group_name": "/graphics/presets", "options": [
    {"name": "QuickPresets", "type": "name_list", "value": "Ray Tracing: Overdrive"}
  ]},
  {"group_name": "/graphics/advanced", "options": [
    {"name": "Sombras_ñ", "type": "name_list", "value": "Ultra"},
    {"name": "Sombras_ñ", "type": "name_list", "value": "Low"}
  ]}
]})";
    // Names that meet when a group and an option are joined by "/": the later one wins the record.
    const std::string choques = R"({"data": [
  {"group_name": "/video", "options": [{"name": "display/Resolution", "type": "string_list", "value": "800x600"}]},
  {"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1024x768"},
                                                {"name": "", "type": "bool", "value": true}]},
  {"group_name": 5, "options": [{"name": "video/display/Resolution", "type": "string_list", "value": "640x480"}]},
  {"options": [{"name": "x", "type": "bool", "value": true}]},
  {"group_name": "/graphics/presets", "options": {"name": "no es lista"}},
  "suelto", 7, null,
  {"group_name": "/graphics/presets", "options": [1, "dos", {"name": "QuickPresets"}, {"name": 3, "value": "High"},
                                                  {"name": "QuickPresets", "type": "name_list", "value": "High"}]},
  {"group_name": "/graphics/presets", "options": [{"name": "QuickPresets", "type": "name_list", "value": "Low"}]}
]})";
    // Values whose kind does not fit what the option usually holds: a resolution and a window mode
    // given as numbers, a switch given as text, a frame limit of 100 written as 1e2, and a list
    // where one name is expected. ResolutionScaling says XESS, and the option named XESS holds a
    // number.
    const std::string escalados = R"({"data": [
  {"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": 1920},
    {"name": "WindowMode", "type": "name_list", "value": 2},
    {"name": "VSync", "type": "bool", "value": true},
    {"name": "MaximumFPS_OnOff", "type": "bool", "value": "True"},
    {"name": "MaximumFPS_Value", "type": "int", "value": 1e2, "min_value": 10, "max_value": 1000}]},
  {"group_name": "/graphics/presets", "options": [
    {"name": "ResolutionScaling", "type": "name_list", "value": "XESS"},
    {"name": "XESS", "type": "name_list", "value": 3},
    {"name": "FrameGeneration", "type": "name_list", "value": ["DLSS"]}
  ]}
]})";
    // A key met again, in the same group or in a later group of the same name, is offered once, as
    // it was first offered: an option passed over does not count. The same name in another
    // group is another key.
    const std::string repetidas = R"({"data": [
  {"group_name": "/graphics/advanced", "options": [
    {"name": "Niebla", "type": "bool", "value": true},
    {"name": "Niebla", "type": "bool", "value": false},
    {"name": "Densidad", "type": "int", "value": "alta", "min_value": 0, "max_value": 9},
    {"name": "Densidad", "type": "int", "value": 4, "min_value": 0, "max_value": 9},
    {"name": "Densidad", "type": "int", "value": 5, "min_value": 0, "max_value": 9}
  ]},
  {"group_name": "/graphics/raytracing", "options": [{"name": "Niebla", "type": "bool", "value": true}]},
  {"group_name": "/graphics/advanced", "options": [
    {"name": "Niebla", "type": "float", "value": 0.5, "min_value": 0, "max_value": 1},
    {"name": "Calidad", "type": "name_list", "value": "Low", "values": ["Low", "High"]},
    {"name": "Calidad", "type": "bool", "value": true}
  ]},
  {"group_name": "/video/display", "options": [
    {"name": "Resolution", "type": "string_list", "value": "1280x720"},
    {"name": "VSync", "type": "bool", "value": false},
    {"name": "Resolution", "type": "string_list", "value": "640x480"}
  ]}
]})";
    // Each is damaged for the library's parser, and so for the page: no settings at all.
    std::vector<CasoCyberpunkFijo> r = {
        {"cyberpunk_completo", completo},
        {"cyberpunk_escapes", escapes},
        {"cyberpunk_choques", choques},
        {"cyberpunk_escalados", escalados},
        {"cyberpunk_repetidas", repetidas},
        {"cyberpunk_clave_repetida_honda", R"({"data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1", "x": {"a": 1, "a": 2}}]}]})"},
        {"cyberpunk_clave_repetida_escapada", R"({"data": [], "d\u0061ta": []})"},
        {"cyberpunk_coma_final", R"({"data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1"},]}]})"},
        {"cyberpunk_numero_enorme", R"({"x": 1e999, "data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1"}]}]})"},
        {"cyberpunk_sustituto_suelto", R"({"x": "\ud83d", "data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1"}]}]})"},
        {"cyberpunk_control_crudo", "{\"x\": \"a\tb\", \"data\": [{\"group_name\": \"/video/display\", \"options\": [{\"name\": \"Resolution\", \"type\": \"string_list\", \"value\": \"1x1\"}]}]}"},
        {"cyberpunk_profundo", "{\"x\": " + std::string(256, '[') + std::string(256, ']') +
                                   R"(, "data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1"}]}]})"},
        {"cyberpunk_profundo_de_mas", "{\"x\": " + std::string(300, '[') + std::string(300, ']') +
                                          R"(, "data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1"}]}]})"},
        {"cyberpunk_texto_de_mas", R"({"data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1"}]}]} {})"},
        {"cyberpunk_cero_inicial", R"({"x": 01, "data": [{"group_name": "/video/display", "options": [{"name": "Resolution", "type": "string_list", "value": "1x1"}]}]})"},
        {"cyberpunk_grande", cyberpunk_de_120_opciones()},
    };
    return r;
}

// Common ground of both tests. Each test gets a new object, and so its own fixture machine, but
// the cases inside one test share that machine: a file written by one case is still there for the
// next unless it is written over.
class RespuestaFija : public ::testing::Test {
protected:
    // Runs after the members are built, so the fixture machine already exists when the data folder
    // is created.
    void SetUp() override {
        // The kept answers are compared byte for byte, so the language has to be fixed before any
        // answer is asked for. It is set by a free function and not on this object, so it outlasts
        // the test, and TearDown leaves Spanish set for whatever runs next.
        idioma::poner_idioma("es");
        // create_directories accepts a folder that is already there. The dereference needs
        // carpeta_datos to give a path.
        fs::create_directories(*nucleo::carpeta_datos());
    }
    void TearDown() override { idioma::poner_idioma("es"); }

    // Declared before the hardware and used by every helper: its root is where the settings files
    // are written and what the answers have cut out of them.
    apoyo::MaquinaGraficos m;
    EquipoDeRespuesta equipo;

    // The id is the same for all games, so the cases differ by name and by what their places hand
    // over.
    static biblioteca::Juego juego(const char* nombre) {
        biblioteca::Juego j;
        j.id = "steam:1";
        j.nombre = nombre;
        return j;
    }

    // The answer, the fixture machine's root written as "{raiz}" so the text does not depend on it.
    std::string respuesta(LugaresDeRespuesta& lugares, const char* nombre) {
        // Gives either the text of the answer or an error. A failure becomes text as well, so a
        // refused file has a kept answer of its own and a change in the message is noticed.
        auto texto = graficos_editar::texto_ajustes_graficos(lugares, equipo, juego(nombre), {});
        if (!texto) return "error: " + texto.error().mensaje;
        // The root is matched as string() writes it, so a path written in another form would stay
        // in the answer and tie the fixture to one machine. The final newline is added here and is
        // part of the kept bytes; the error text has none.
        return nucleo::texto::reemplazar_todo(*texto, m.maquina.raiz().string(), "{raiz}") + "\n";
    }

    // The same answer built as a value, its list made entry by entry, and then written.
    std::string respuesta_arbol(LugaresDeRespuesta& lugares, const char* nombre) {
        // Goes through the tree of values instead of the direct text. The root and the newline are
        // treated exactly as in respuesta, and so is the error, so the two results can be compared
        // as plain strings.
        auto arbol = graficos_editar::vista_ajustes_graficos(lugares, equipo, juego(nombre), {});
        if (!arbol) return "error: " + arbol.error().mensaje;
        return nucleo::texto::reemplazar_todo(nucleo::json::escribir(*arbol), m.maquina.raiz().string(), "{raiz}") + "\n";
    }

    // The entries read for their values alone have the keys and values of the full entries, in
    // the same order.
    void solo_valores_iguales(LugaresDeRespuesta& lugares, const char* nombre) {
        // The same game that juego builds, kept in a variable because three readings use it.
        biblioteca::Juego j;
        j.id = "steam:1";
        j.nombre = nombre;
        // The order matters: a full reading, then one for values alone, then a full one again
        // further down. The first is the reference for both later ones.
        const auto completas = graficos_editar::ajustes_graficos_del_juego(lugares, equipo, j);
        const auto solas = graficos_editar::opciones_del_juego(lugares, equipo, j);
        // Both readings must succeed or both must fail. ASSERT leaves this helper but not the test
        // that called it, so the remaining cases still run.
        ASSERT_EQ(static_cast<bool>(completas), solas.has_value());
        // When both readings give nothing, there are no lists to compare. The error itself is
        // covered by the kept answer.
        if (!solas) return;
        std::vector<std::pair<std::string, std::string>> esperadas, obtenidas;
        for (const auto& e : completas->opciones) esperadas.emplace_back(e.clave, e.valor);
        for (const auto& e : *solas) obtenidas.emplace_back(e.clave, e.valor);
        // Vectors of pairs are compared in order, so the same entries in another order also fail.
        EXPECT_EQ(obtenidas, esperadas);
        // Without this, two empty lists would count as equal and a reader that found no options
        // would pass.
        EXPECT_FALSE(esperadas.empty());
        // Nothing of the values-only reading is left on the thread for the next full one.
        const auto otra = graficos_editar::ajustes_graficos_del_juego(lugares, equipo, j);
        // The dereferences below need a result, so a failed third reading stops here.
        ASSERT_TRUE(otra);
        // Compares whole entries and not just key and value, so a third reading that came back
        // with less detail than the first would show.
        EXPECT_EQ(otra->opciones, completas->opciones);
    }

    // Compares an answer with its kept file. In rewriting mode the answer is written first and
    // then read back, so the comparison shows that the file was stored correctly and says nothing
    // about a change in behaviour; the difference has to be read in the rewritten files.
    void comparar(const std::string& caso, const std::string& obtenida) {
        const fs::path carpeta = fs::path(apoyo::carpeta_fixtures()) / "graficos_respuestas";
        const fs::path ruta = carpeta / (caso + ".json");
        // The variable counts as soon as it exists, whatever its value: setting it to 0 rewrites
        // the files too.
        if (std::getenv("KESTRUN_ESCRIBIR_RESPUESTAS")) {
            fs::create_directories(carpeta);
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // file before the same path is opened for reading below. Binary mode keeps line
            // endings from being translated, here and in the reading.
            std::ofstream(ruta, std::ios::binary) << obtenida;
        }
        std::ifstream f(ruta, std::ios::binary);
        // A new case fails here until its file has been written once in rewriting mode. The path
        // is printed to show which file is wanted.
        ASSERT_TRUE(f) << ruta;
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a string.
        const std::string guardada((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(obtenida, guardada) << caso;
    }
};

// Runs one table of games through the same steps: write the settings file, hand it over or leave
// it to be found, compare the answer with the kept one, and check the values-only reading against
// the full one.
TEST_F(RespuestaFija, cada_motor_responde_lo_guardado) {
    const fs::path docs = m.usuario() / "Documents";
    // The raw literal is JSON, so its doubled backslashes stand for single ones once parsed. The
    // key handed over in the loop is an ordinary literal and comes to the same text; the two must
    // stay equal or the Unity case finds no values. The registry is filled before the loop and so
    // is present during every case.
    m.maquina.registro_json(R"({"HKCU\\Software\\Estudio\\Valle": {
        "Screenmanager Resolution Width_h182942802": {"dword": 2560},
        "Screenmanager Resolution Height_h2627697771": {"dword": 1440},
        "Screenmanager Fullscreen mode_h3630240806": {"dword": 1},
        "UnityGraphicsQuality_h1669003810": {"dword": 3},
        "VSync_h1": {"dword": 1}}})");
    // Shared by two cases, one given the file and one that has to find it, so both routes meet the
    // same corners. ResX stands before any section, inside one with spaces around it, and in a
    // foreign section. ResY is 720 at first and 1080 in a second header written in lower case.
    // DetailMode is commented out, then 1, then 2 after the unclosed header. The last line has no
    // line ending.
    const std::string kUnreal3Rincones =
        "ResX=640\r\n[SystemSettings]\r\n ResX = 1280 \r\nResY=720\r\n;DetailMode=0\r\nDetailMode=1\r\nBloom=True\r\n"
        "[Suelto=True\r\nMotionBlur=True\r\nDetailMode=2\r\n[Otra]\r\nResX=99\r\nDynamicShadows=False\r\n"
        "[systemsettings]\r\nResY=1080\r\nUseVsync=true\r\nFullscreen=False\r\nBloom=False";
    struct Caso {
        // Names the kept file and the trace of a failure, so it must be unique even where two
        // cases share a game.
        const char* caso;
        const char* nombre;  // the game's name, which the search goes by
        fs::path archivo;    // empty for Unity
        bool aprendido;      // given as a learned file rather than found by the search
        // Written as bytes, so a case may hold text that is not UTF-8.
        std::string texto;
    };
    // Three Unreal 3 cases use the same path and each writes its own text there before it is read.
    // The case left to the search uses another game and folder, so it cannot pick up their file.
    // In the case that is not UTF-8, "\xE9" is followed by "=", which ends the escape; a
    // hexadecimal digit there would be taken as part of it. The Far Cry name carries a ® that its
    // folder lacks, so the search must match them without it.
    const Caso casos[] = {
        {"unreal", "Cumbre", m.local() / "Cumbre" / "Saved" / "Config" / "Windows" / "GameUserSettings.ini", true,
         "[ScalabilityGroups]\nsg.ResolutionQuality=87.500000\nsg.ShadowQuality=3\nsg.TextureQuality=2\n"
         "[/Script/Engine.GameUserSettings]\nbUseVSync=False\nResolutionSizeX=2560\nResolutionSizeY=1440\n"
         "FullscreenMode=1\nFrameRateLimit=144.000000\nbUseHDRDisplayOutput=True\nbMotionBlur=false\n" +
             relleno_de_lineas("UnknownKey{i}=Value{i}\nbCosa{i}=True\n", 40)},
        {"unreal3", "Batman Arkham City", docs / "My Games" / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini", true,
         "[SystemSettings]\nFullscreen=True\nBorderless=False\nResX=1920\nResY=1080\nDetailMode=2\nMaxAnisotropy=4\n"
         "ScreenPercentage=90.5\nUseVsync=False\nMotionBlur=True\nbEnableBloom=false\nDepthOfField=TRUE\n" +
             relleno_de_lineas("StaticDecals{i}=True\nSHADOW_Quality{i}=False\n", 40) + "[Otra]\nFuera=True\n"},
        // The record and the list read one file by different section rules: a line that starts
        // like a header without being one ends the section for the record only, and a repeated
        // key takes its last value in the record and its first in the list.
        {"unreal3_rincones", "Batman Arkham City", docs / "My Games" / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini",
         true, kUnreal3Rincones},
        {"unreal3_buscado", "Arkham Rincones", docs / "My Games" / "Arkham Rincones" / "BmGame" / "Config" / "BmSystemSettings.ini",
         false, kUnreal3Rincones},
        // Not UTF-8: the list decodes the bytes itself, one code point per byte.
        {"unreal3_latin1", "Batman Arkham City", docs / "My Games" / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini",
         true, "[SystemSettings]\nResX=1920\nResY=1080\nCalidad\xE9=True\nSombra=False\n"},
        {"source", "Portal Dos", m.maquina.raiz() / "juegos" / "portal2" / "cfg" / "video.txt", true,
         "\"video.cfg\"\n{\n\t\"setting.cpu_level\"\t\t\"2\"\n\t\"setting.gpu_level\"\t\t\"3\"\n"
         "\t\"setting.defaultres\"\t\t\"1920\"\n\t\"setting.defaultresheight\"\t\t\"1080\"\n\t\"setting.fullscreen\"\t\t\"0\"\n"
         "\t\"setting.nowindowborder\"\t\t\"1\"\n\t\"setting.mat_vsync\"\t\t\"1\"\n" +
             relleno_de_lineas("\t\"setting.extra{i}\"\t\t\"{i}\"\n", 40) + "}\n"},
        {"source_nuevo", "Contra", m.maquina.raiz() / "juegos" / "csgo" / "cfg" / "video.txt", true,
         "\"video.cfg\"\n{\n\t\"setting.videocfg_shadow_quality\"\t\t\"2\"\n\t\"setting.videocfg_texture_detail\"\t\t\"2\"\n"
         "\t\"setting.r_texturefilteringquality\"\t\t\"3\"\n\t\"setting.shaderquality\"\t\t\"1\"\n"
         "\t\"setting.videocfg_fsr_detail\"\t\t\"2\"\n\t\"setting.msaa_samples\"\t\t\"4\"\n}\n"},
        {"redengine3", "The Witcher 3: Wild Hunt", docs / "The Witcher 3" / "user.settings", false,
         "[Viewport]\nResolution=\"1920x1080\"\nFullScreenMode=2\nVSync=true\n[Rendering]\nGrassDensity=1200\n"
         "MotionBlur=false\nMaxTextureAnizotropy=8\nHairWorksLevel=1\n[PostProcess]\nSSAOEnabled=2\nAllowBloom=1\n" +
             relleno_de_lineas("[Otra{i}]\nClave{i}=1\n", 30)},
        {"rage", "Grand Theft Auto V", docs / "Rockstar Games" / "GTA V" / "settings.xml", false,
         "<?xml version=\"1.0\"?>\n<Settings>\n  <graphics>\n    <ShadowQuality value=\"3\" />\n"
         "    <LodScale value=\"0.500000\" />\n    <FXAA value=\"true\" />\n    <CityDensity value=\"0.750000\" />\n"
         "    <Raytracing_Enabled value=\"false\" />\n    <SSAO value=\"1\" />\n" +
             relleno_de_lineas("    <Extra{i} value=\"{i}\" />\n    <Interruptor{i} value=\"true\" />\n", 40) +
             "  </graphics>\n  <video>\n    <ScreenWidth value=\"1920\" />\n"
             "    <ScreenHeight value=\"1080\" />\n    <Windowed value=\"0\" />\n    <VSync value=\"1\" />\n  </video>\n</Settings>\n"},
        {"dunia", "Far Cry® 5", docs / "My Games" / "Far Cry 5" / "GamerProfile.xml", false,
         "<GamerProfile>\n<RenderProfile Quality=\"high\" VSyncPreset=\"off\" VideoModeProfile=\"1\" "
         "ResolutionScale=\"1\" MotionBlur=\"1\" />\n<VideoModeProfileFullscreen width=\"1920\" height=\"1080\" "
         "windowMode=\"0\" />\n<quality ShadowQuality=\"high\" WaterQuality=\"ultrahigh\" />\n" +
             relleno_de_lineas("<Extra{i} A=\"{i}\" />\n", 40) + "</GamerProfile>\n"},
        {"unity", "Valle", {}, true, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // New for each case, so a file or key handed over in one does not reach the next.
        LugaresDeRespuesta lugares;
        if (!c.archivo.empty()) apoyo::MaquinaGraficos::escribir(c.archivo, c.texto);
        // For a case with aprendido false the list stays empty although the file exists, which
        // leaves the reader to find it from the game's name.
        if (c.aprendido && !c.archivo.empty()) lugares.archivos = {c.archivo};
        // An empty path marks the Unity case, whose settings come from the registry filled above.
        if (c.archivo.empty()) lugares.claves = {"HKCU\\Software\\Estudio\\Valle"};
        comparar(c.caso, respuesta(lugares, c.nombre));
        // Requires at least one option whenever the file can be read, so a new case needs a text
        // that offers one.
        solo_valores_iguales(lugares, c.nombre);
    }
}

TEST_F(RespuestaFija, cyberpunk_en_cada_rincon_de_json) {
    // The one path used by all cases. Each write replaces the text before it, so the reader must
    // notice new content at an unchanged path.
    const fs::path archivo = m.local() / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json";
    for (const auto& c : casos_cyberpunk_fijos()) {
        SCOPED_TRACE(c.nombre);
        apoyo::MaquinaGraficos::escribir(archivo, c.texto);
        // Left empty, so the file is found by the search in every case.
        LugaresDeRespuesta lugares;
        const auto texto = respuesta(lugares, "Cyberpunk 2077");
        comparar(c.nombre, texto);
        // The answer is made in two ways, as direct text and as a tree written afterwards, and
        // they must agree to the byte. This holds for refused files too, since both helpers put
        // the same words before the error message.
        EXPECT_EQ(respuesta_arbol(lugares, "Cyberpunk 2077"), texto);
        solo_valores_iguales(lugares, "Cyberpunk 2077");
    }
}

}  // namespace
