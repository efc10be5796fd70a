// The graphics settings of a library game through the real start-up and the bridge.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/registro.hpp"

namespace {

namespace fs = std::filesystem;

// The id is the store prefix plus `id_tienda`, so "10" becomes steam:10, the id passed to the
// bridge. Without a folder, `carpeta` stays unset and a game's settings have to be found by its
// name.
biblioteca::Juego juego(const std::string& id_tienda, const std::string& nombre, std::optional<fs::path> carpeta) {
    biblioteca::Juego j;
    j.tienda = biblioteca::Tienda::steam;
    j.id_tienda = id_tienda;
    j.id = "steam:" + id_tienda;
    j.nombre = nombre;
    if (carpeta) j.carpeta = carpeta->string();
    j.instalado = true;
    return j;
}

TEST(Graficos, graficos_juego_por_el_puente) {
    apoyo::MaquinaGraficos m;
    const fs::path carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
    apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
    // The file is UTF-16LE, so the expected values below can be read only if the encoding is
    // recognised.
    const fs::path ini = m.gameusersettings(m.local() / "Cumbre",
                                            apoyo::codificar("[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=3\n"
                                                             "sg.TextureQuality=2\nResolutionSizeX=3840\nResolutionSizeY=2160\n"
                                                             "FrameRateLimit=120.000000\nbUseVSync=False\n",
                                                             apoyo::Codificacion::utf16le));
    // The upscaler comes from this second file: GameUserSettings.ini says nothing about DLSS, yet
    // "escalado" is expected to name it.
    m.escribir(ini.parent_path() / "Engine.ini", "[SystemSettings]\nr.NGX.DLSS.Enable=1\n");

    fs::create_directories(*nucleo::carpeta_datos());
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    // The start-up takes the machine's language; the sentences here are the source texts.
    struct Idioma {
        // This member is initialised before the constructor's body runs, so it holds the language
        // in use before the switch. The destructor puts it back even when an ASSERT leaves the
        // test early.
        std::string antes = idioma::codigo_actual();
        Idioma() { idioma::poner_idioma("es"); }
        ~Idioma() { idioma::poner_idioma(antes); }
    } espanol;
    a->biblioteca().reemplazar({juego("10", "Cumbre", carpeta), juego("20", "Sin Ajustes", std::nullopt)});

    auto r = a.llamar("graficos_juego", {{"id", "steam:10"}});
    ASSERT_TRUE(r.exito) << r.error;
    // The mean quality is (3 + 2) / 2 = 2.5. "120.000000" becomes the number 120, the two sizes
    // join as 3840x2160, and the detail names lose "sg." and "Quality". What the files do not say
    // is null.
    Json esperado = {{"motor", "Unreal Engine"},
                     {"origen", ini.string()},
                     {"calidad", "ultra"},
                     {"calidad_media", 2.5},
                     {"resolucion", "3840x2160"},
                     {"pantalla", nullptr},
                     {"limite_fps", 120},
                     {"vsync", false},
                     {"escalado", "DLSS"},
                     {"escala_render", nullptr},
                     {"generacion_frames", nullptr},
                     {"generacion_leida", false},
                     {"trazado_rayos", nullptr},
                     {"detalles", {{"Shadow", "3"}, {"Texture", "2"}}}};
    // Comparing the written text also checks number types: 120 and 120.0 would be equal as JSON
    // values but differ here.
    EXPECT_EQ(r.json, nucleo::json::escribir(esperado));

    r = a.llamar("graficos_juego", {{"id", "steam:20"}});
    ASSERT_TRUE(r.exito) << r.error;
    // A known game without settings is a success that answers null; an unknown id and a missing id
    // are errors.
    EXPECT_EQ(r.json, "null");

    EXPECT_EQ(a.error("graficos_juego", {{"id", "steam:99"}}), "No se encuentra el juego steam:99");
    EXPECT_FALSE(a.llamar("graficos_juego", Json::object()).exito);
}

// One game per engine, each with a settings file where that engine keeps it. The answer's "motor"
// shows which reader recognised it.
TEST(Graficos, graficos_juego_de_cada_motor_por_el_puente) {
    apoyo::MaquinaGraficos m;
    const fs::path docs = m.usuario() / "Documents";
    const fs::path juegos = m.maquina.unidad('D') / "Juegos";
    m.escribir(docs / "Rockstar Games" / "GTAV Enhanced" / "settings.xml",
               "<Settings><graphics><ShadowQuality value=\"3\" /><ScreenWidth value=\"1920\" />"
               "<ScreenHeight value=\"1080\" /></graphics></Settings>");
    m.escribir(m.local() / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json",
               R"({"data":[{"group_name":"/video/display","options":[{"name":"Resolution","value":"2560x1440"}]}]})");
    m.escribir(docs / "The Witcher 3" / "user.settings", "[Viewport]\nFullScreenMode=2\n");
    m.escribir(m.mis_juegos() / "Far Cry 5" / "GamerProfile.xml", "<RenderProfile Quality=\"high\" />");
    // Portal Dos keeps its settings inside the install folder, so its case below passes that
    // folder.
    m.escribir(juegos / "Portal Dos" / "portal2" / "cfg" / "video.txt", "\"setting.gpu_level\" \"2\"\n");
    m.escribir(m.mis_juegos() / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini",
               "[SystemSettings]\nDetailMode=2\n");
    // The two lines of app.info, Estudio and Bosque, are the two last parts of the registry key
    // below, where the quality value lives. If one changes, the other has to follow.
    m.escribir(juegos / "Bosque" / "Bosque_Data" / "app.info", "Estudio\nBosque\n");
    m.maquina.registro("HKCU\\Software\\Estudio\\Bosque", plataforma::Valor::dword("UnityGraphicsQuality", 5));

    fs::create_directories(*nucleo::carpeta_datos());
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    struct Caso {
        const char* nombre;
        std::optional<fs::path> carpeta;
        const char* motor;
    };
    // Several library names differ from their folders on disk: "Far Cry® 5" has to reach "Far Cry
    // 5", and "Batman: Arkham City" has to reach "Batman Arkham City". With nullopt, the name is
    // what leads to the settings.
    const Caso casos[] = {
        {"Grand Theft Auto V Enhanced", std::nullopt, "RAGE (Rockstar)"},
        {"Cyberpunk 2077", std::nullopt, "REDengine"},
        {"The Witcher 3: Wild Hunt", std::nullopt, "REDengine 3"},
        {"Far Cry® 5", std::nullopt, "Dunia (Far Cry)"},
        {"Portal Dos", juegos / "Portal Dos", "Source"},
        {"Batman: Arkham City", std::nullopt, "Unreal Engine 3"},
        {"Bosque", juegos / "Bosque", "Unity"},
    };
    std::vector<biblioteca::Juego> lista;
    // Ids come from the position, the first case being steam:1. The loop below builds them with
    // the same i + 1, so the two must stay in step.
    for (std::size_t i = 0; i < std::size(casos); ++i) lista.push_back(juego(std::to_string(i + 1), casos[i].nombre, casos[i].carpeta));
    a->biblioteca().reemplazar(lista);
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nombre);
        auto r = a.llamar("graficos_juego", {{"id", "steam:" + std::to_string(i + 1)}});
        ASSERT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        // A game whose settings were not found would also succeed, with null, so success alone
        // does not show that the file was read.
        ASSERT_TRUE(j && j->is_object()) << r.json;
        EXPECT_EQ((*j)["motor"], casos[i].motor);
    }
}

// The graphics page's round: read the settings, save changes, be refused while the game runs,
// then go back to the untouched file.
TEST(GraficosPagina, cambiar_y_volver) {
    apoyo::MaquinaGraficos m;
    const fs::path carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
    apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
    // A byte order mark, CRLF line ends and a comment after one value: details that a save may
    // disturb and that the byte comparisons below would show.
    const std::string original = apoyo::codificar(
        "[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=3\nsg.ResolutionQuality=87.500000\nResolutionSizeX=3840\n"
        "ResolutionSizeY=2160\nFrameRateLimit=120.000000 ; del juego\nbUseVSync=False\n",
        apoyo::Codificacion::utf8_bom_crlf);
    const fs::path ini = m.gameusersettings(m.local() / "Cumbre", original);

    fs::create_directories(*nucleo::carpeta_datos());
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    struct Idioma {
        std::string antes = idioma::codigo_actual();
        Idioma() { idioma::poner_idioma("es"); }
        ~Idioma() { idioma::poner_idioma(antes); }
    } espanol;
    a->biblioteca().reemplazar({juego("10", "Cumbre", carpeta), juego("20", "Sin Ajustes", std::nullopt)});

    auto r = a.llamar("graficos_ajustes", {{"id", "steam:10"}});
    ASSERT_TRUE(r.exito) << r.error;
    auto j = *nucleo::json::analizar(r.json);
    EXPECT_EQ(j["graficos"]["origen"], ini.string());
    // No copy exists before the first save that changes something, so its date is null.
    // "no_cambiados" appears in a save's answer and not in a plain read.
    EXPECT_EQ(j["copia"], false);
    EXPECT_TRUE(j["copia_fecha"].is_null());
    EXPECT_FALSE(j.contains("no_cambiados"));
    std::vector<std::string> claves;
    for (const auto& e : j["ajustes"]) claves.push_back(e["clave"]);
    // The width and height lines are offered together as the single key @resolucion.
    EXPECT_NE(std::find(claves.begin(), claves.end(), "@resolucion"), claves.end());

    EXPECT_EQ(a.llamar("graficos_ajustes", {{"id", "steam:20"}}).json, "null");
    EXPECT_EQ(a.error("graficos_ajustes", {{"id", "steam:99"}}), "No se encuentra el juego steam:99");

    // An empty set changes nothing and takes no copy.
    r = a.llamar("graficos_guardar", {{"id", "steam:10"}, {"cambios", Json::object()}});
    ASSERT_TRUE(r.exito) << r.error;
    // The empty set still succeeds and returns the page's data, with "copia" false.
    EXPECT_EQ(nucleo::json::analizar(r.json)->at("copia"), false);
    EXPECT_EQ(apoyo::leer(ini), original);

    // Three kinds of change in one save: a joined key that ends up in two lines, a plain key, and
    // a key the game does not have. The last does not stop the others and is listed in
    // "no_cambiados".
    r = a.llamar("graficos_guardar",
                 {{"id", "steam:10"}, {"cambios", {{"@resolucion", "2560x1440"}, {"FrameRateLimit", "60"}, {"Inventada", "1"}}}});
    ASSERT_TRUE(r.exito) << r.error;
    j = *nucleo::json::analizar(r.json);
    EXPECT_EQ(j["graficos"]["resolucion"], "2560x1440");
    EXPECT_EQ(j["copia"], true);
    EXPECT_TRUE(j["copia_fecha"].is_number_integer());
    EXPECT_EQ(j["no_cambiados"], Json::array({"Inventada"}));
    // "60" is written as 60.000000, like the number it replaces, and the comment behind the old
    // value goes with it. Untouched lines, the byte order mark and the line ends stay.
    EXPECT_EQ(apoyo::leer(ini),
              apoyo::codificar("[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=3\nsg.ResolutionQuality=87.500000\n"
                               "ResolutionSizeX=2560\nResolutionSizeY=1440\nFrameRateLimit=60.000000\nbUseVSync=False\n",
                               apoyo::Codificacion::utf8_bom_crlf));
    // The reference for the refusals that follow: each group of them ends by comparing the file
    // with these bytes.
    const auto guardado = apoyo::leer(ini);

    // Out of range, and a value that would add a line: refused with nothing written.
    EXPECT_EQ(a.error("graficos_guardar", {{"id", "steam:10"}, {"cambios", {{"sg.ResolutionQuality", "300"}}}}),
              "«Escala de resolución (%)» tiene que estar entre 25 y 100");
    // Just the presence of a message is checked here, not its words.
    EXPECT_FALSE(a.error("graficos_guardar", {{"id", "steam:10"}, {"cambios", {{"ResolutionSizeX", "1\n[X]"}}}}).empty());
    EXPECT_EQ(apoyo::leer(ini), guardado);

    // The arguments' shapes.
    EXPECT_FALSE(a.llamar("graficos_guardar", {{"id", "steam:10"}, {"cambios", {{"ResolutionSizeX", 1}}}}).exito);
    EXPECT_FALSE(a.llamar("graficos_guardar", {{"id", "steam:10"}, {"cambios", Json::object()}, {"restaurar", "si"}}).exito);
    EXPECT_FALSE(a.llamar("graficos_guardar", {{"id", "steam:10"}}).exito);
    EXPECT_EQ(apoyo::leer(ini), guardado);

    // A process started from the game's folder: the game runs, nothing is read or written.
    m.maquina.proceso(4242, "Cumbre.exe", (carpeta / "Cumbre" / "Binaries" / "Win64" / "Cumbre.exe").string());
    // Both ways of writing the file are tried, a change and a restore, since each has to be
    // refused while the process exists.
    for (const Json& args : {Json{{"id", "steam:10"}, {"cambios", {{"ResolutionSizeX", "1280"}}}},
                             Json{{"id", "steam:10"}, {"cambios", Json::object()}, {"restaurar", true}}})
        EXPECT_EQ(a.error("graficos_guardar", args),
                  "Cierra el juego para cambiar sus ajustes (si no, los sobrescribiría al salir)");
    EXPECT_EQ(apoyo::leer(ini), guardado);
    // The process must end here, or the restore below would be refused too.
    m.maquina.procesos().finalizar(4242);

    // A restore takes an empty "cambios" together with "restaurar" set to true.
    r = a.llamar("graficos_guardar", {{"id", "steam:10"}, {"cambios", Json::object()}, {"restaurar", true}});
    ASSERT_TRUE(r.exito) << r.error;
    j = *nucleo::json::analizar(r.json);
    EXPECT_EQ(j["copia"], false);
    EXPECT_TRUE(j["copia_fecha"].is_null());
    EXPECT_EQ(j["graficos"]["resolucion"], "3840x2160");
    // The bytes are the first ones again, with the comment that the save had dropped, because the
    // copy is put back whole.
    EXPECT_EQ(apoyo::leer(ini), original);
    // The restore used up the copy, so a second one fails and leaves the file alone.
    EXPECT_FALSE(a.error("graficos_guardar", {{"id", "steam:10"}, {"cambios", Json::object()}, {"restaurar", true}}).empty());
    EXPECT_EQ(apoyo::leer(ini), original);
}


// A game's own UserSettings.json lists each option's choices; the dialog offers exactly those, in
// words, booleans as switches whatever the type is spelt, and a change writes only that option.
TEST(GraficosPagina, opciones_de_usersettings_con_sus_valores) {
    apoyo::MaquinaGraficos m;
    // Builds one option. `valor` is inserted as raw JSON, both as value and as default, so texts
    // must bring their own quotes while true and false go without. Doubled braces are literal ones
    // for fmt.
    const auto lista = [](std::string_view n, std::string_view tipo, std::string_view valor, std::string_view posibles) {
        return fmt::format(R"({{"name":"{}","type":"{}","value":{},"default_value":{},"possible_values":[{}]}})", n, tipo, valor,
                           valor, posibles);
    };
    const std::string niveles = R"("Low","Medium","High")", si_no = "true,false";
    // The placeholders are filled in order, so each group needs as many arguments as it has: 3 + 4
    // + 7 + 2 = 16, the count expected from the page. Moving an argument moves its option to
    // another group.
    const std::string texto = fmt::format(
        R"({{"version":3,"data":[)"
        R"({{"group_name":"/video/display","options":[{},{},{}]}},)"
        R"({{"group_name":"/graphics/presets","options":[{},{},{},{}]}},)"
        R"({{"group_name":"/graphics/advanced","options":[{},{},{},{},{},{},{}]}},)"
        R"({{"group_name":"/graphics/raytracing","options":[{},{}]}}]}})",
        lista("Resolution", "string_list", R"("1920x1080")", R"("1280x720","1920x1080","2560x1440","3840x2160")"),
        lista("WindowMode", "name_list", R"("Fullscreen")", R"("Windowed","Borderless","Fullscreen")"),
        lista("VSync", "Bool", "true", si_no),
        lista("QuickPresets", "name_list", R"("High")", R"("Low","Medium","High","Ultra","Custom")"),
        lista("TextureQuality", "name_list", R"("High")", niveles),
        lista("ResolutionScaling", "name_list", R"("Off")", R"("Off","FSR2","XESS")"),
        lista("FSR2", "name_list", R"("Quality")", R"("Auto","Quality","Balanced","Performance")"),
        lista("ContactShadows", "name_list", "true", si_no), lista("CascadedShadowsRange", "name_list", R"("High")", niveles),
        lista("AmbientOcclusion", "name_list", R"("Off")", R"("Off","Low","Medium","High")"),
        lista("VolumetricFogResolution", "name_list", R"("Medium")", R"("Low","Medium","High","Ultra")"),
        lista("ScreenSpaceReflectionsQuality", "name_list", R"("Off")", R"("Off","Low","Medium","High","Ultra","Psycho")"),
        lista("MotionBlur", "name_list", R"("Low")", R"("Off","Low","High")"), lista("FilmGrain", "Bool", "false", si_no),
        lista("RayTracing", "Bool", "false", si_no), lista("RayTracedSunShadows", "Bool", "false", si_no));
    const fs::path archivo = m.local() / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json";
    m.escribir(archivo, texto);

    fs::create_directories(*nucleo::carpeta_datos());
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    struct Idioma {
        std::string antes = idioma::codigo_actual();
        Idioma() { idioma::poner_idioma("es"); }
        ~Idioma() { idioma::poner_idioma(antes); }
    } espanol;
    a->biblioteca().reemplazar({juego("1091500", "Cyberpunk 2077", std::nullopt)});

    auto r = a.llamar("graficos_ajustes", {{"id", "steam:1091500"}});
    ASSERT_TRUE(r.exito) << r.error;
    const Json ajustes = nucleo::json::analizar(r.json)->at("ajustes");
    ASSERT_EQ(ajustes.size(), 16u) << ajustes.dump();
    // An unknown key gives a null value, so the is_object() check below fails with the key in its
    // trace.
    const auto entrada = [&](std::string_view clave) {
        for (const auto& e : ajustes)
            if (e["clave"] == clave) return e;
        return Json();
    };
    using Elecciones = std::vector<std::pair<std::string, std::string>>;
    // What the dialog should show for one option: the kind of control, the present value, the
    // group's title and the choices.
    struct Caso {
        const char* clave;
        const char* tipo;
        const char* valor;
        const char* grupo;
        Elecciones elecciones;  // value and words shown; empty for a switch
    };
    // Nine of the sixteen options are checked in full. ContactShadows is declared as name_list,
    // yet its choices are true and false, so it has to appear as a switch with the value "1".
    const Caso casos[] = {
        {"/video/display|Resolution", "lista", "1920x1080", "Pantalla",
         {{"1280x720", "1280x720"}, {"1920x1080", "1920x1080"}, {"2560x1440", "2560x1440"}, {"3840x2160", "3840x2160"}}},
        {"/video/display|WindowMode", "lista", "Fullscreen", "Pantalla",
         {{"Windowed", "Ventana"}, {"Borderless", "Ventana sin bordes"}, {"Fullscreen", "Pantalla completa"}}},
        {"/video/display|VSync", "si_no", "1", "Pantalla", {}},
        {"/graphics/presets|TextureQuality", "lista", "High", "Calidad", {{"Low", "Bajo"}, {"Medium", "Medio"}, {"High", "Alto"}}},
        {"/graphics/presets|FSR2", "lista", "Quality", "Escalado y calidad",
         {{"Auto", "Automático"}, {"Quality", "Calidad"}, {"Balanced", "Equilibrado"}, {"Performance", "Rendimiento"}}},
        {"/graphics/advanced|ContactShadows", "si_no", "1", "Avanzados", {}},
        {"/graphics/advanced|AmbientOcclusion", "lista", "Off", "Avanzados",
         {{"Off", "Desactivado"}, {"Low", "Bajo"}, {"Medium", "Medio"}, {"High", "Alto"}}},
        {"/graphics/advanced|FilmGrain", "si_no", "0", "Avanzados", {}},
        {"/graphics/raytracing|RayTracing", "si_no", "0", "Ray tracing", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.clave);
        const Json e = entrada(c.clave);
        ASSERT_TRUE(e.is_object());
        EXPECT_EQ(e["tipo"], c.tipo);
        EXPECT_EQ(e["valor"], c.valor);
        EXPECT_EQ(e["grupo"], c.grupo);
        Elecciones vistas;
        // Each choice arrives as a pair, the value to save first and the words to show second.
        for (const auto& o : e["opciones"]) vistas.emplace_back(o[0], o[1]);
        EXPECT_EQ(vistas, c.elecciones);
    }
    // No option is left with only what it holds now.
    for (const auto& e : ajustes)
        for (const auto& o : e["opciones"]) EXPECT_EQ(o[1].get<std::string>().find("Actual"), std::string::npos) << e.dump();

    // Each change lands on its own option, with the file's own type, and nothing else moves.
    Json esperado = *nucleo::json::analizar(texto);
    r = a.llamar("graficos_guardar", {{"id", "steam:1091500"},
                                      {"cambios", {{"/graphics/advanced|CascadedShadowsRange", "Low"},
                                                   {"/graphics/raytracing|RayTracing", "1"}}}});
    ASSERT_TRUE(r.exito) << r.error;
    // Group 2, option 1 is CascadedShadowsRange, and group 3, option 0 is RayTracing. The switch
    // is sent as the text "1" but has to be stored as the boolean true.
    esperado["data"][2]["options"][1]["value"] = "Low";
    esperado["data"][3]["options"][0]["value"] = true;
    // The comparison is between parsed documents, so it does not check spacing.
    EXPECT_EQ(*nucleo::json::analizar(apoyo::leer(archivo)), esperado);
}

}  // namespace

namespace {

// The presets block of the graphics page through the real start-up and the bridge.
TEST(GraficosPerfiles, guardar_poner_deshacer_y_borrar) {
    apoyo::MaquinaGraficos m;
    // A fake clock that stands still until moved, so the dates stored with the presets can be
    // compared exactly.
    nucleo::reloj::RelojFalso reloj;
    const fs::path carpeta = m.maquina.unidad('D') / "SteamLibrary" / "steamapps" / "common" / "Cumbre";
    apoyo::MaquinaGraficos::juego_unreal(carpeta, "Cumbre");
    const std::string original =
        "[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=3\nResolutionSizeX=3840\nResolutionSizeY=2160\nbUseVSync=False\n";
    const fs::path ini = m.gameusersettings(m.local() / "Cumbre", original);

    fs::create_directories(*nucleo::carpeta_datos());
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    struct Idioma {
        std::string antes = idioma::codigo_actual();
        Idioma() { idioma::poner_idioma("es"); }
        ~Idioma() { idioma::poner_idioma(antes); }
    } espanol;
    a->biblioteca().reemplazar({juego("10", "Cumbre", carpeta), juego("20", "Sin Ajustes", std::nullopt)});
    // Runs a command that should succeed and returns its parsed answer. It uses EXPECT because
    // ASSERT returns without a value, which a lambda that returns one does not allow; after a
    // failure it gives null.
    auto vista = [&](const char* comando, const Json& args) {
        auto r = a.llamar(comando, args);
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    };
    // Keeps the order of the answer, so comparing the names also checks their order.
    auto nombres = [](const Json& v) {
        std::vector<std::string> r;
        for (const auto& p : v["perfiles"]) r.push_back(p["nombre"]);
        return r;
    };

    auto v = vista("graficos_perfiles", {{"id", "steam:10"}});
    EXPECT_EQ(v, (Json{{"activo", true}, {"perfiles", Json::array()}, {"puesto", nullptr}, {"deshacer", false}}));

    v = vista("graficos_perfil_guardar", {{"id", "steam:10"}, {"nombre", "competitivo"}});
    // Saving the present values also marks the new preset as the one in place.
    EXPECT_EQ(v["puesto"], "competitivo");
    EXPECT_EQ(v["perfiles"][0]["fecha"], 1'750'000'000);
    // A preset holds the page's keys rather than the file's lines: the sizes become @resolucion,
    // False becomes "0", and @calidad is "3" because the single quality value is 3.
    EXPECT_EQ(v["perfiles"][0]["valores"],
              (Json{{"@calidad", "3"}, {"@resolucion", "3840x2160"}, {"bUseVSync", "0"}, {"sg.ShadowQuality", "3"}}));
    // Saved again under another spelling: replaced in place, renamed as typed now.
    ASSERT_TRUE(a.llamar("graficos_guardar", {{"id", "steam:10"}, {"cambios", {{"bUseVSync", "1"}}}}).exito);
    reloj->avanzar(std::chrono::seconds(60));
    // Spaces around the name are dropped and case is ignored when looking for an existing preset,
    // so one entry remains. Its date is 60 seconds later.
    v = vista("graficos_perfil_guardar", {{"id", "steam:10"}, {"nombre", "  Competitivo  "}});
    EXPECT_EQ(nombres(v), std::vector<std::string>{"Competitivo"});
    EXPECT_EQ(v["perfiles"][0]["fecha"], 1'750'000'060);
    EXPECT_EQ(v["perfiles"][0]["valores"]["bUseVSync"], "1");

    // A name of blanks is empty once trimmed, so it counts as no name.
    EXPECT_EQ(a.error("graficos_perfil_guardar", {{"id", "steam:10"}, {"nombre", " \t "}}), "Ponle un nombre al perfil");
    EXPECT_EQ(a.error("graficos_perfil_guardar", {{"id", "steam:20"}, {"nombre", "X"}}), "No se encuentran los ajustes del juego");
    EXPECT_EQ(a.error("graficos_perfil_guardar", {{"id", "steam:99"}, {"nombre", "X"}}), "No se encuentra el juego steam:99");

    // Eleven more fill the game's twelve; a thirteenth name is refused, a save over one is not.
    for (int i = 1; i <= 11; ++i) vista("graficos_perfil_guardar", {{"id", "steam:10"}, {"nombre", "P" + std::to_string(i)}});
    // The presets file is kept so that the refused save can be shown to have written nothing.
    const auto antes_del_limite = apoyo::leer(*nucleo::ruta_datos("graficos_perfiles.json"));
    EXPECT_EQ(a.error("graficos_perfil_guardar", {{"id", "steam:10"}, {"nombre", "P12"}}),
              "Como mucho 12 perfiles por juego: borra alguno antes");
    EXPECT_EQ(apoyo::leer(*nucleo::ruta_datos("graficos_perfiles.json")), antes_del_limite);
    // "p11" matches P11 without regard to case, so it replaces that preset and the count stays at
    // twelve. The stored name is now "p11".
    EXPECT_EQ(nombres(vista("graficos_perfil_guardar", {{"id", "steam:10"}, {"nombre", "p11"}})).size(), 12u);
    // Deleting needs the exact name, so the eleventh is asked for in lower case, as the save above
    // left it.
    for (int i = 1; i <= 11; ++i) vista("graficos_perfil_borrar", {{"id", "steam:10"}, {"nombre", (i == 11 ? "p" : "P") + std::to_string(i)}});

    // Names are exact for put-in and delete.
    EXPECT_EQ(a.error("graficos_perfil_poner", {{"id", "steam:10"}, {"nombre", "competitivo"}}), "No se encuentra el perfil competitivo");
    // Deleting a name that does not exist succeeds and removes nothing, while putting one in is an
    // error.
    v = vista("graficos_perfil_borrar", {{"id", "steam:10"}, {"nombre", "competitivo"}});
    EXPECT_EQ(nombres(v), std::vector<std::string>{"Competitivo"});

    // Undo with nothing to undo; a put-in that changes nothing still records what it replaced.
    EXPECT_EQ(a.error("graficos_perfil_poner", {{"id", "steam:10"}}), "No hay nada que deshacer");
    const auto en_competitivo = apoyo::leer(ini);
    // The game already holds these values, so the file stays the same, but the undo becomes
    // available.
    v = vista("graficos_perfil_poner", {{"id", "steam:10"}, {"nombre", "Competitivo"}});
    EXPECT_EQ(v["deshacer"], true);
    EXPECT_EQ(v["puesto"], "Competitivo");
    EXPECT_EQ(apoyo::leer(ini), en_competitivo);

    // A preset that differs is written into the game; undo brings the values back once.
    ASSERT_TRUE(a.llamar("graficos_guardar", {{"id", "steam:10"}, {"cambios", {{"@resolucion", "2560x1440"}}}}).exito);
    v = vista("graficos_perfil_guardar", {{"id", "steam:10"}, {"nombre", "Bajo"}});
    ASSERT_TRUE(a.llamar("graficos_guardar", {{"id", "steam:10"}, {"cambios", {{"@resolucion", "3840x2160"}}}}).exito);
    const auto antes_de_bajo = apoyo::leer(ini);
    v = vista("graficos_perfil_poner", {{"id", "steam:10"}, {"nombre", "Bajo"}});
    EXPECT_EQ(v["puesto"], "Bajo");
    EXPECT_NE(apoyo::leer(ini).find("ResolutionSizeX=2560"), std::string::npos);
    // A null name means undo, just like a missing one. The file returns to 3840x2160 with VSync
    // on, which are Competitivo's values, and that preset is named as the one in place again.
    v = vista("graficos_perfil_poner", {{"id", "steam:10"}, {"nombre", nullptr}});
    EXPECT_EQ(v["deshacer"], false);
    EXPECT_EQ(v["puesto"], "Competitivo");
    EXPECT_EQ(apoyo::leer(ini), antes_de_bajo);
    // The undo goes back one step and is then spent.
    EXPECT_EQ(a.error("graficos_perfil_poner", {{"id", "steam:10"}}), "No hay nada que deshacer");

    // While the game runs nothing is read or written.
    m.maquina.proceso(4242, "Cumbre.exe", (carpeta / "Cumbre" / "Binaries" / "Win64" / "Cumbre.exe").string());
    // The preset exists and would change the file, so the running process is what stops it.
    EXPECT_EQ(a.error("graficos_perfil_poner", {{"id", "steam:10"}, {"nombre", "Bajo"}}),
              "Cierra el juego para cambiar sus ajustes (si no, los sobrescribiría al salir)");
    EXPECT_EQ(apoyo::leer(ini), antes_de_bajo);
    m.maquina.procesos().finalizar(4242);

    // Switched off, every command still works; a game without settings lists its presets.
    auto r = a.llamar("graficos_perfiles_activar", {{"activo", false}});
    ASSERT_TRUE(r.exito) << r.error;
    // The answer is the bare new state rather than the whole block of presets.
    EXPECT_EQ(r.json, "false");
    v = vista("graficos_perfiles", {{"id", "steam:10"}});
    EXPECT_EQ(v["activo"], false);
    // Switching the feature off deletes nothing: both presets are still listed, in the order they
    // were first saved.
    EXPECT_EQ(nombres(v), (std::vector<std::string>{"Competitivo", "Bajo"}));
    v = vista("graficos_perfiles", {{"id", "steam:20"}});
    // This game cannot save a preset, having no settings, but listing its presets gives an empty
    // list instead of an error.
    EXPECT_EQ(v["perfiles"], Json::array());
    EXPECT_FALSE(a.llamar("graficos_perfiles_activar", {{"activo", "no"}}).exito);
    // A name may be text, null or absent; a number is refused instead of being taken as an undo.
    EXPECT_FALSE(a.llamar("graficos_perfil_poner", {{"id", "steam:10"}, {"nombre", 3}}).exito);
}

}  // namespace
