// What the graphics page waits for when it opens: the `graficos_ajustes` work (find the game's
// settings, read them, build the editable list, look for the copy) for one game of each engine
// family, beside reading that game's settings file (for Unity, its registry values) alone. It
// should stay under five times the read.
//
//   build/debug/perf_graficos --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/graficos_editar.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/json.hpp"
#include "plataforma/registro.hpp"

namespace {

namespace fs = std::filesystem;

// Stands in for the places a game may keep its settings. It offers no install locations, and
// returns only the files and registry keys that Llamada puts in it; with both lists empty, the
// lookup has nothing but the user's folders to go by.
class SinLugares final : public graficos::LugaresJuego {
public:
    std::vector<fs::path> archivos;
    std::vector<fs::path> ubicaciones(const biblioteca::Juego&) override { return {}; }
    std::vector<fs::path> archivos_config(const biblioteca::Juego&) override { return archivos; }
    std::vector<std::string> claves;
    std::vector<std::string> claves_registro(const biblioteca::Juego&) override { return claves; }
};

// Fixed answers keep the machine's real card and monitors out of the measurement, so the list is
// built from the same inputs everywhere.
class EquipoFijo final : public graficos::Equipo {
public:
    std::optional<std::string> modelo_gpu() override { return "NVIDIA GeForce RTX 3070"; }
    std::uint64_t monitores() override { return 2; }
};

// Points the user-folder variables into a temporary tree, so the search looks there and not in a
// real profile. tmp is declared first because the two paths are derived from it. The variables
// stay set for the rest of the process.
struct Maquina {
    apoyo::CarpetaTemporal tmp;
    fs::path usuario = tmp.ruta() / "usuario";
    fs::path local = tmp.ruta() / "local";
    Maquina() {
        ::setenv("USERPROFILE", usuario.c_str(), 1);
        ::setenv("LOCALAPPDATA", local.c_str(), 1);
        ::setenv("APPDATA", (tmp.ruta() / "roaming").c_str(), 1);
    }
    // Replaces the file if it exists and returns its path, so that a Caso can be built in a single
    // expression. The temporary stream is closed before the return, which leaves the whole text on
    // disk for the reader.
    static fs::path escribir(const fs::path& ruta, const std::string& texto) {
        fs::create_directories(ruta.parent_path());
        std::ofstream(ruta, std::ios::binary) << texto;
        return ruta;
    }
};

// One tree for the whole run. preparar calls this before it uses any path, so the variables are in
// place by the time a search starts.
Maquina& maquina() {
    static Maquina m;
    return m;
}

// A settings file of realistic size: the keys the catalogue knows and many it does not.
std::string relleno(const std::string& formato, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) {
        std::string l = formato;
        // Replaces every {i} in the line, not just the first; the loop ends because a number never
        // contains the mark. With "Clave{i}=1\n" and n = 2 the result is Clave0=1 and Clave1=1,
        // each on its own line.
        for (std::size_t p; (p = l.find("{i}")) != std::string::npos;) l.replace(p, 3, std::to_string(i));
        r += l;
    }
    return r;
}

// One game to measure. Either archivo holds a path and clave is empty, or the reverse; the code
// tells the two apart by whether clave is empty.
struct Caso {
    const char* nombre;  // the game's name, which the search goes by
    fs::path archivo;
    bool aprendido;  // reached as a learned file rather than by the search
    std::string clave;  // a Unity game's registry key, in place of a file
};

constexpr const char* kClaveUnity = "HKCU\\Software\\Estudio\\Valle";

// A Unity game's key in the registry stand-in: its screen and quality values among many others.
void registro_unity() {
    // The static makes the block run once, however many times the Unity case is prepared, so the
    // registry is installed a single time.
    static const bool hecho = [] {
        Json valores = {{"Screenmanager Resolution Width_h182942802", {{"dword", 2560}}},
                        {"Screenmanager Resolution Height_h2627697771", {{"dword", 1440}}},
                        {"Screenmanager Fullscreen mode_h3630240806", {{"dword", 1}}},
                        {"UnityGraphicsQuality_h1669003810", {{"dword", 3}}}};
        // Two hundred more values, such as Preferencia7_h1007 holding 7, so that the wanted ones
        // have to be picked out of a crowd.
        for (int i = 0; i < 200; ++i) valores["Preferencia" + std::to_string(i) + "_h" + std::to_string(1000 + i)] = {{"dword", i}};
        auto r = plataforma::registro_en_memoria(Json{{kClaveUnity, valores}});
        if (!r) std::abort();
        plataforma::fijar_registro(*r);
        return true;
    }();
    (void)hecho;
}

// Writes the settings of one engine and describes how to reach them. The number is also the index
// into kMotores, so a new case needs its name at the same position. The benchmarks call this
// before their timed loop; a repeated call simply writes the same file again.
Caso preparar(int motor) {
    auto& m = maquina();
    const fs::path docs = m.usuario / "Documents";
    switch (motor) {
        case 0:
            // This file is handed over as a learned one, so the measured work does not depend on
            // finding it by the game's name.
            return {"Cumbre",
                    Maquina::escribir(m.local / "Cumbre" / "Saved" / "Config" / "Windows" / "GameUserSettings.ini",
                                      "[ScalabilityGroups]\nsg.ResolutionQuality=87.500000\nsg.ShadowQuality=3\nsg.TextureQuality=2\n"
                                      "[/Script/Engine.GameUserSettings]\nbUseVSync=False\nResolutionSizeX=2560\nResolutionSizeY=1440\n"
                                      "FullscreenMode=1\nFrameRateLimit=144.000000\n" +
                                          relleno("UnknownKey{i}=Value{i}\n", 200)),
                    true};
        case 1:
            return {"Batman Arkham City",
                    Maquina::escribir(docs / "My Games" / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini",
                                      "[SystemSettings]\nFullscreen=True\nBorderless=False\nResX=1920\nResY=1080\nDetailMode=2\n"
                                      "MotionBlur=True\n" + relleno("StaticDecals{i}=True\n", 200)),
                    true};
        case 2:
            return {"Portal Dos",
                    Maquina::escribir(m.tmp.ruta() / "juegos" / "portal2" / "cfg" / "video.txt",
                                      "\"video.cfg\"\n{\n\t\"setting.cpu_level\"\t\t\"2\"\n\t\"setting.gpu_level\"\t\t\"3\"\n"
                                      "\t\"setting.defaultres\"\t\t\"1920\"\n\t\"setting.defaultresheight\"\t\t\"1080\"\n" +
                                          relleno("\t\"setting.extra{i}\"\t\t\"{i}\"\n", 200) + "}\n"),
                    true};
        case 3:
            // Not learned: the file has to be found from the game's name, under the Documents
            // folder of the redirected profile. The name has a colon and a subtitle that the
            // folder lacks.
            return {"The Witcher 3: Wild Hunt",
                    Maquina::escribir(docs / "The Witcher 3" / "user.settings",
                                      "[Viewport]\nResolution=\"1920x1080\"\nFullScreenMode=2\nVSync=true\n[Rendering]\n"
                                      "GrassDensity=1200\nMotionBlur=false\n" + relleno("[Otra{i}]\nClave{i}=1\n", 100)),
                    false};
        case 4:
            return {"Grand Theft Auto V",
                    Maquina::escribir(docs / "Rockstar Games" / "GTA V" / "settings.xml",
                                      "<?xml version=\"1.0\"?>\n<Settings>\n  <graphics>\n    <ShadowQuality value=\"3\" />\n"
                                      "    <LodScale value=\"0.500000\" />\n    <FXAA value=\"true\" />\n" +
                                          relleno("    <Extra{i} value=\"{i}\" />\n", 200) +
                                          "  </graphics>\n  <video>\n    <ScreenWidth value=\"1920\" />\n"
                                          "    <ScreenHeight value=\"1080\" />\n  </video>\n</Settings>\n"),
                    false};
        case 5:
            // The trademark sign is in the name but not in the folder, so the search has to match
            // "Far Cry® 5" with "Far Cry 5".
            return {"Far Cry® 5",
                    Maquina::escribir(docs / "My Games" / "Far Cry 5" / "GamerProfile.xml",
                                      "<GamerProfile>\n<RenderProfile Quality=\"high\" VSyncPreset=\"off\" VideoModeProfile=\"1\" "
                                      "ResolutionScale=\"1\" />\n<VideoModeProfileFullscreen width=\"1920\" height=\"1080\" "
                                      "windowMode=\"0\" />\n<quality ShadowQuality=\"high\" />\n" +
                                          relleno("<Extra{i} A=\"{i}\" />\n", 200) + "</GamerProfile>\n"),
                    false};
        case 7:
            registro_unity();
            // There is no file here: the empty path goes with a registry key, and the non-empty
            // key is what selects the registry in both the plain read and the full call.
            return {"Valle", {}, true, kClaveUnity};
        // Number 6 lands here, the one value between 0 and 7 without a case of its own.
        default: {
            Json opciones = Json::array();
            // The 120 options hold the values 0 to 119, all inside their range of 0 to 200.
            for (int i = 0; i < 120; ++i)
                opciones.push_back({{"name", "Opcion" + std::to_string(i)}, {"type", "int"}, {"value", i},
                                    {"min_value", 0}, {"max_value", 200}, {"step_value", 1}});
            Json doc = {{"version", 2},
                        {"data", Json::array({{{"group_name", "/video/display"},
                                               {"options", Json::array({{{"name", "Resolution"}, {"type", "string_list"},
                                                                         {"value", "1920x1080"}}})}},
                                              {{"group_name", "/graphics/advanced"}, {"options", opciones}}})}};
            // Also left to the search, this time under the redirected LOCALAPPDATA folder.
            return {"Cyberpunk 2077",
                    Maquina::escribir(m.local / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json",
                                      nucleo::json::escribir(doc, nucleo::json::Formato::bonito)),
                    false};
        }
    }
}

// Labels for the report, in the same order as the numbers preparar takes: 6 is its default branch
// and 7 is Unity.
const char* kMotores[] = {"Unreal Engine", "Unreal Engine 3", "Source", "REDengine 3", "RAGE", "Dunia", "REDengine", "Unity"};

// The baseline for the other two benchmarks: it fetches the raw settings of the same case, with no
// search and no list to build.
void leer_archivo(benchmark::State& estado) {
    const auto c = preparar(static_cast<int>(estado.range(0)));
    estado.SetLabel(kMotores[estado.range(0)]);
    for (auto _ : estado) {
        // A Unity case has no file, so its baseline is reading the values under its key.
        if (!c.clave.empty()) {
            auto v = graficos_editar::leer_dwords_registro(c.clave);
            benchmark::DoNotOptimize(v);
            continue;
        }
        auto t = graficos_editar::leer_texto(c.archivo);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(leer_archivo)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// Everything one call needs, prepared before timing starts. The places and the game are filled in
// from the case, so the benchmarks below differ only in the function they call.
struct Llamada {
    Caso caso;
    SinLugares lugares;
    EquipoFijo equipo;
    biblioteca::Juego juego;
    explicit Llamada(int motor) : caso(preparar(motor)) {
        // A file that was not learned is left out on purpose: the list stays empty and the call
        // has to find it itself. That makes the search part of the time for cases 3 to 6.
        if (caso.aprendido && caso.clave.empty()) lugares.archivos = {caso.archivo};
        // Only the Unity case fills this list; for the others the key is empty.
        if (!caso.clave.empty()) lugares.claves = {caso.clave};
        juego.id = "steam:1";
        juego.nombre = caso.nombre;
    }
};

// The answer as the command sends it: its text, written straight.
void graficos_ajustes(benchmark::State& estado) {
    Llamada ll(static_cast<int>(estado.range(0)));
    estado.SetLabel(kMotores[estado.range(0)]);
    for (auto _ : estado) {
        auto v = graficos_editar::texto_ajustes_graficos(ll.lugares, ll.equipo, ll.juego, {});
        // A failure and the text "null" are both treated as no settings found. Stopping here keeps
        // a quick empty answer from passing for a good time.
        if (!v || *v == "null") {
            estado.SkipWithError("no settings found");
            break;
        }
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(graficos_ajustes)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The same answer built as a value and then written, as the command once did: the comparison
// that shows what writing the text straight saves.
void graficos_ajustes_arbol(benchmark::State& estado) {
    Llamada ll(static_cast<int>(estado.range(0)));
    estado.SetLabel(kMotores[estado.range(0)]);
    for (auto _ : estado) {
        auto v = graficos_editar::vista_ajustes_graficos(ll.lugares, ll.equipo, ll.juego, {});
        if (!v || v->is_null()) {
            estado.SkipWithError("no settings found");
            break;
        }
        // Writing the text is inside the timed loop, so both versions are measured up to the same
        // end product.
        auto t = nucleo::json::escribir(*v);
        benchmark::DoNotOptimize(t);
    }
}
// The same range and unit as the two benchmarks above, so the rows can be compared engine by
// engine.
BENCHMARK(graficos_ajustes_arbol)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
