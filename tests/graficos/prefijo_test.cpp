// The search by engine inside a Wine prefix: a game run by Proton or Wine keeps its settings in
// the prefix's user folders, never in the host's.
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/graficos.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo::MaquinaGraficos;

// Each row is read twice with the same name: without the prefix nothing may be found, then with it
// the exact file must be. The first read proves that the second result comes from the prefix's
// folders.
TEST(BusquedaEnPrefijo, cada_motor_y_juego_conocido_en_las_carpetas_del_prefijo) {
    MaquinaGraficos m;
    const fs::path pfx = m.maquina.raiz() / "compatdata" / "10" / "pfx";
    const fs::path usuario = pfx / "drive_c" / "users" / "steamuser";
    const fs::path docs = usuario / "Documents";
    const fs::path local = usuario / "AppData" / "Local";
    fs::create_directories(docs);
    fs::create_directories(local);
    // The environment is built once, from folders that are still empty of games, and reused for
    // all rows, so files created later must be found at reading time.
    const auto prefijo = plataforma::entorno_de_prefijo(pfx, plataforma::entorno());

    struct Caso {
        const char* nombre;
        fs::path archivo;
        std::string texto;
        const char* motor;
    };
    // The rows split between Documents and AppData/Local, so both folders have to be mapped into
    // the prefix. "Otro Juego" is no special title: its file lies in a folder with the game's
    // name, in the Unreal layout.
    const Caso casos[] = {
        {"Cyberpunk 2077", local / "CD Projekt Red" / "Cyberpunk 2077" / "UserSettings.json",
         R"({"version":3,"data":[{"group_name":"/video/display","options":[{"name":"Resolution","type":"Name","value":"2560x1440"}]}]})",
         "REDengine"},
        {"Grand Theft Auto V", docs / "Rockstar Games" / "GTA V" / "settings.xml",
         "<?xml version=\"1.0\"?>\n<Settings>\n<graphics>\n<ShadowQuality value=\"3\" />\n</graphics>\n</Settings>\n", "RAGE (Rockstar)"},
        {"The Witcher 3: Wild Hunt", docs / "The Witcher 3" / "user.settings",
         "[Viewport]\nResolution=\"2560x1440\"\nFullScreenMode=1\n", "REDengine 3"},
        {"Far Cry 5", docs / "My Games" / "Far Cry 5" / "GamerProfile.xml",
         "<GamerProfile>\n  <RenderProfile Quality=\"high\" />\n</GamerProfile>\n", "Dunia (Far Cry)"},
        {"Batman Arkham City", docs / "My Games" / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini",
         "[SystemSettings]\nResX=1280\nResY=720\n", "Unreal Engine 3"},
        {"Otro Juego", local / "Otro Juego" / "Saved" / "Config" / "Windows" / "GameUserSettings.ini",
         "[/Script/Engine.GameUserSettings]\nResolutionSizeX=2560\nResolutionSizeY=1440\n", "Unreal Engine"},
    };
    // Files from earlier rows stay in place, so a later search also has to pick its own game among
    // the others; the origin check catches a mix-up.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        MaquinaGraficos::escribir(c.archivo, c.texto);
        // The host's folders hold nothing of it.
        EXPECT_FALSE(graficos::leer_ajustes(c.nombre, std::nullopt, {}, std::nullopt));
        auto a = graficos::leer_ajustes(c.nombre, std::nullopt, {}, std::nullopt, nullptr, *prefijo);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(a);
        EXPECT_EQ(a->origen, c.archivo.string());
        EXPECT_EQ(a->motor, c.motor);
    }
}

}  // namespace
