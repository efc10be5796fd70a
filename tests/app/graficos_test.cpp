// The graphics settings of a library game through the real start-up and the bridge.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/maquina_graficos.hpp"
#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/registro.hpp"

namespace {

namespace fs = std::filesystem;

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
    const fs::path ini = m.gameusersettings(m.local() / "Cumbre",
                                            apoyo::codificar("[/Script/Engine.GameUserSettings]\nsg.ShadowQuality=3\n"
                                                             "sg.TextureQuality=2\nResolutionSizeX=3840\nResolutionSizeY=2160\n"
                                                             "FrameRateLimit=120.000000\nbUseVSync=False\n",
                                                             apoyo::Codificacion::utf16le));
    m.escribir(ini.parent_path() / "Engine.ini", "[SystemSettings]\nr.NGX.DLSS.Enable=1\n");

    fs::create_directories(*nucleo::carpeta_datos());
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    // The start-up takes the machine's language; the sentences here are the source texts.
    struct Idioma {
        std::string antes = idioma::codigo_actual();
        Idioma() { idioma::poner_idioma("es"); }
        ~Idioma() { idioma::poner_idioma(antes); }
    } espanol;
    a->biblioteca().reemplazar({juego("10", "Cumbre", carpeta), juego("20", "Sin Ajustes", std::nullopt)});

    auto r = a.llamar("graficos_juego", {{"id", "steam:10"}});
    ASSERT_TRUE(r.exito) << r.error;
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
    EXPECT_EQ(r.json, nucleo::json::escribir(esperado));

    r = a.llamar("graficos_juego", {{"id", "steam:20"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");

    EXPECT_EQ(a.error("graficos_juego", {{"id", "steam:99"}}), "No se encuentra el juego steam:99");
    EXPECT_FALSE(a.llamar("graficos_juego", Json::object()).exito);
}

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
    m.escribir(juegos / "Portal Dos" / "portal2" / "cfg" / "video.txt", "\"setting.gpu_level\" \"2\"\n");
    m.escribir(m.mis_juegos() / "Batman Arkham City" / "BmGame" / "Config" / "BmSystemSettings.ini",
               "[SystemSettings]\nDetailMode=2\n");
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
    for (std::size_t i = 0; i < std::size(casos); ++i) lista.push_back(juego(std::to_string(i + 1), casos[i].nombre, casos[i].carpeta));
    a->biblioteca().reemplazar(lista);
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nombre);
        auto r = a.llamar("graficos_juego", {{"id", "steam:" + std::to_string(i + 1)}});
        ASSERT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        ASSERT_TRUE(j && j->is_object()) << r.json;
        EXPECT_EQ((*j)["motor"], casos[i].motor);
    }
}

}  // namespace
