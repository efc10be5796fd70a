#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "savevyr/bd/nombres.hpp"
#include "tiendas/exe_principal.hpp"
#include "savevyr/bd/steam_reglas.hpp"

namespace {

namespace fs = std::filesystem;
namespace sr = savevyr::steam_reglas;

// An install folder: "name:size" files (size in bytes), "name/" folders; paths use "/".
void montar(const fs::path& raiz, std::initializer_list<std::string_view> entradas) {
    for (auto e : entradas) {
        if (e.ends_with("/")) {
            fs::create_directories(raiz / std::string(e));
            continue;
        }
        auto dos_puntos = e.rfind(':');
        std::string nombre(e.substr(0, dos_puntos));
        std::size_t tamano = dos_puntos == std::string_view::npos ? 1 : std::stoul(std::string(e.substr(dos_puntos + 1)));
        fs::create_directories((raiz / nombre).parent_path());
        apoyo::escribir(raiz / nombre, std::string(tamano, 'x'));
    }
}

TEST(ExePrincipal, tabla_de_carpetas_de_instalacion) {
    struct Caso {
        const char* que;
        std::initializer_list<std::string_view> entradas;
        const char* esperado;  // relative path, or nullptr for none
    } casos[] = {
        {"Unity: the data folder names the game", {"Game.exe:10", "UnityCrashHandler64.exe:50", "Game_Data/"}, "Game.exe"},
        {"Godot: the .pck beside it", {"Juego.exe:5", "Otro.exe:90", "juego.pck:1"}, "Juego.exe"},
        {"web engine: game.exe", {"game.exe:1", "nwjc.exe:100", "www/"}, "game.exe"},
        {"web engine by js and data", {"Game.exe:1", "helper2.exe:100", "js/", "data/"}, "Game.exe"},
        {"Ren'Py: the largest but not -32", {"Novela.exe:10", "Novela-32.exe:99", "renpy/", "game/"}, "Novela.exe"},
        {"GameMaker: generic only, then the largest", {"game.exe:5", "launcher.exe:7", "data.win:1"}, "launcher.exe"},
        {"shipping build only", {"Engine/", "Mygame/Binaries/Win64/Mygame-Win64-Shipping.exe:3"},
         "Mygame/Binaries/Win64/Mygame-Win64-Shipping.exe"},
        {"shipping build named like the top executable",
         {"Engine/", "Mygame/Binaries/Win64/Mygame-Win64-Shipping.exe:3", "Mygame.exe:1", "Tool.exe:50"}, "Mygame.exe"},
        {"shipping build, one unrelated candidate",
         {"Engine/", "Mygame/Binaries/Win64/Mygame-Win64-Shipping.exe:3", "Launch.exe:1"}, "Launch.exe"},
        {"installers, crash handlers and services left out",
         {"unins000.exe:900", "Setup.exe:900", "EasyAntiCheat.exe:900", "Real.exe:1"}, "Real.exe"},
        {"generic names lose to a named one", {"launcher.exe:100", "Named.exe:1"}, "Named.exe"},
        {"equal sizes: the later in listing order", {"a.exe:5", "b.exe:5"}, nullptr},
        {"only bin/x64 holds it", {"bin/x64/game.exe:4"}, "bin/x64/game.exe"},
        {"bin64 before bin", {"bin64/uno.exe:1", "bin/dos.exe:1"}, "bin64/uno.exe"},
        {"nothing usable", {"readme.txt:4", "redist/"}, nullptr},
    };
    for (const auto& caso : casos) {
        apoyo::CarpetaTemporal t;
        montar(t.ruta(), caso.entradas);
        auto r = tiendas::buscar_exe_principal(t.ruta());
        if (std::string_view(caso.que).starts_with("equal sizes")) {
            // The tie follows the platform's listing order, so the expectation comes from it.
            std::vector<fs::path> orden;
            for (const auto& e : fs::directory_iterator(t.ruta())) orden.push_back(e.path());
            ASSERT_TRUE(r) << caso.que;
            EXPECT_EQ(*r, orden.back()) << caso.que;
            continue;
        }
        if (!caso.esperado) {
            EXPECT_EQ(r, std::nullopt) << caso.que;
            continue;
        }
        ASSERT_TRUE(r) << caso.que;
        EXPECT_EQ(*r, t.ruta() / caso.esperado) << caso.que;
    }
    EXPECT_EQ(tiendas::buscar_exe_principal("/no/existe/en/ninguna/parte"), std::nullopt);
}

TEST(ExePrincipal, procesos_de_servicio_y_exes_genericos) {
    struct Caso {
        const char* texto;
        bool servicio;
        bool generico;
    } casos[] = {
        {"C:\\Games\\X\\EasyAntiCheat.exe", true, false},
        {"BattlEye/BEService.exe", true, false},
        {"battle.net launcher.exe", false, false},
        {"Battle.net.exe", true, false},
        {"gamemon64.des", true, false},
        {"C:\\G\\UnityCrashHandler64.EXE", false, true},
        {"/juegos/x/Game.exe", false, true},
        {"HollowQuest.exe", false, false},
        {"", false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(tiendas::es_proceso_de_servicio(c.texto), c.servicio) << c.texto;
        EXPECT_EQ(savevyr::bd::es_exe_generico(c.texto), c.generico) << c.texto;
    }
}

}  // namespace
