// The main-program choice in install folders of the usual engines, and the service and generic
// executable names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "tiendas/exe_principal.hpp"

namespace {

namespace fs = std::filesystem;

// One item to create on disk for a case. The path must not be empty, since the loop reads its last
// character to tell a folder from a file.
struct Archivo {
    std::string ruta;  // relative, "/" separated; ending in "/" makes a folder
    // Bytes written to the file, all 'x'. It has no effect on a folder. Size is what separates
    // candidates in several cases: with game.exe at 3 and launcher.exe at 8, launcher.exe is
    // expected.
    std::size_t tamano = 1;
};

struct Caso {
    const char* nombre;
    std::vector<Archivo> archivos;
    const char* esperado;  // relative path, or "" for none
};

// Size alone does not decide: Game.exe with 10 bytes beats UnityCrashHandler64.exe with 500, and
// Juego.exe with 5 beats Otro.exe with 50 because Juego.pck shares its name. At equal size the
// later name wins, so Alfa.exe and Beta.exe, both 7, give Beta.exe.
TEST(ExePrincipal, eleccion_por_disposicion_de_la_carpeta) {
    const std::vector<Caso> casos = {
        {"unity con manejador de fallos", {{"Game.exe", 10}, {"UnityCrashHandler64.exe", 500}, {"Game_Data/"}}, "Game.exe"},
        {"godot con pck", {{"Juego.exe", 5}, {"Otro.exe", 50}, {"Juego.pck"}}, "Juego.exe"},
        {"unreal solo con carpetas",
         {{"Engine/"}, {"Mygame/Binaries/Win64/Mygame-Win64-Shipping.exe", 9}},
         "Mygame/Binaries/Win64/Mygame-Win64-Shipping.exe"},
        {"unreal con lanzador del mismo nombre",
         {{"Engine/"}, {"Mygame/Binaries/Win64/Mygame-Win64-Shipping.exe", 9}, {"Mygame.exe", 1}, {"Otro.exe", 1}},
         "Mygame.exe"},
        {"motor web", {{"www/"}, {"Game.exe", 1}, {"nw2.exe", 100}}, "Game.exe"},
        {"renpy descarta -32 y genericos",
         {{"renpy/"}, {"game/"}, {"Novela.exe", 5}, {"Novela-32.exe", 50}, {"launcher.exe", 80}},
         "Novela.exe"},
        {"empate de tamano: el ultimo por nombre", {{"Alfa.exe", 7}, {"Beta.exe", 7}}, "Beta.exe"},
        {"instaladores y servicios nunca", {{"unins000.exe", 90}, {"EasyAntiCheat.exe", 90}, {"Juego.exe", 1}}, "Juego.exe"},
        {"todo generico: el mayor", {{"game.exe", 3}, {"launcher.exe", 8}}, "launcher.exe"},
        {"solo bin/x64 por recursion", {{"bin/x64/game.exe", 1}}, "bin/x64/game.exe"},
        {"nada", {{"leeme.txt"}}, ""},
    };
    // The temporary folder is made anew on each pass, so files of one case cannot become
    // candidates in the next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        apoyo::CarpetaTemporal t;
        for (const auto& a : c.archivos) {
            if (a.ruta.back() == '/')
                fs::create_directories(t.ruta() / a.ruta);
            else
                apoyo::escribir(t.ruta() / a.ruta, std::string(a.tamano, 'x'));
        }
        auto r = tiendas::buscar_exe_principal(t.ruta());
        // An empty `esperado` means no result is wanted. The message dereferences `r` just when
        // the check fails, which is when it holds a path.
        if (*c.esperado == '\0') {
            EXPECT_FALSE(r) << r->string();
        } else {
            // ASSERT guards the dereference below. It leaves the whole test, so later cases do not
            // run after a missing result.
            ASSERT_TRUE(r);
            EXPECT_EQ(fs::relative(*r, t.ruta()).generic_string(), c.esperado);
        }
    }
}

// A missing folder gives an empty result, as a folder without programs does; an exception would
// fail the test.
TEST(ExePrincipal, carpeta_que_no_existe_no_da_nada) {
    apoyo::CarpetaTemporal t;
    EXPECT_FALSE(tiendas::buscar_exe_principal(t.ruta() / "no"));
}

// Both checks take a full path with either separator, or a bare name. The ".EXE" case shows that
// letter case does not matter for the generic names.
TEST(ExePrincipal, nombres_de_servicio_y_genericos) {
    EXPECT_TRUE(tiendas::es_proceso_de_servicio("C:\\Games\\X\\EasyAntiCheat.exe"));
    EXPECT_TRUE(tiendas::es_proceso_de_servicio("BattlEye/BEService.exe"));
    EXPECT_FALSE(tiendas::es_proceso_de_servicio("battle.net launcher.exe"));
    EXPECT_TRUE(tiendas::es_exe_generico("D:/Juego/UnityCrashHandler64.EXE"));
    EXPECT_FALSE(tiendas::es_exe_generico("hollow_knight.exe"));
}

// Apps 10 and 20 share the executable and the folder name, yet the one of type "tool" is left out
// of both searches. "juego a" finds the folder "Juego A", while "ABC" does not bring back app 30,
// stored as "abc".
TEST(ExePrincipal, busquedas_en_la_tabla_de_apps) {
    tiendas::TablaApps t;
    t[10] = {std::nullopt, "Game", "A", {}, "Juego A", {"a.exe"}, {}, {}};
    t[20] = {std::nullopt, "tool", "B", {}, "Juego A", {"a.exe"}, {}, {}};
    t[30] = {std::nullopt, "game", "C", {}, "abc", {"c.exe"}, {}, {}};
    EXPECT_EQ(tiendas::apps_por_exe(t, "a.exe"), std::vector<std::uint32_t>{10});
    EXPECT_EQ(tiendas::apps_por_carpeta(t, {"juego a", "ABC"}), std::vector<std::uint32_t>{10});
}

}  // namespace

// ---- the root folder of a game known by its executable ------------------------------------------

#include "plataforma/prueba/maquina.hpp"

namespace {

// Foo and Bar get a real Engine folder because the answer may depend on what is on disk. For
// BarGame.exe the expected root is Bar, which holds Engine, and not BarGame, the folder right
// above Binaries.
TEST(RaizJuego, carpeta_raiz_y_nombre_por_la_disposicion) {
    prueba::Maquina m;
    fs::create_directories(m.ruta("D:\\Games\\Foo\\Engine"));
    fs::create_directories(m.ruta("D:\\Games\\Bar\\Engine"));
    fs::create_directories(m.ruta("D:\\Games\\Bar\\BarGame\\Binaries\\Win64"));
    struct Caso {
        const char* exe;
        // Folder name up to which the climb may go. It must match a whole name, ignoring case:
        // "foo" reaches D:\Games\FOO, while "fo" matches nothing and leaves the root at Data.
        std::optional<std::string> hasta;
        const char* raiz;
        const char* nombre;
    };
    const Caso casos[] = {
        {"D:\\Games\\Foo\\Binaries\\Win64\\Foo-Win64-Shipping.exe", {}, "D:\\Games\\Foo", "Foo"},
        {"D:\\Games\\Bar\\BarGame\\Binaries\\Win64\\BarGame.exe", {}, "D:\\Games\\Bar", "Bar"},
        {"D:\\Games\\Foo\\bin\\x64\\foo.exe", {}, "D:\\Games\\Foo", "Foo"},
        {"D:\\Foo\\Bin\\foo.exe", {}, "D:\\Foo", "Foo"},
        {"D:\\Bin\\foo.exe", {}, "D:\\Bin", "Bin"},
        {"D:\\Games\\FOO\\Data\\Bin\\foo.exe", "foo", "D:\\Games\\FOO", "Data"},
        {"D:\\Games\\FOO\\Data\\Bin\\foo.exe", "fo", "D:\\Games\\FOO\\Data", "Data"},
        {"D:\\Games\\Baz\\Windows\\baz.exe", {}, "D:\\Games\\Baz\\Windows", "Windows"},
        {"C:\\foo.exe", {}, "C:\\", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.exe);
        const fs::path exe = m.ruta(c.exe);
        // The text is compared through string_view because comparing two const char* would compare
        // addresses. For a program directly on the drive, the expected root is the drive itself.
        const fs::path raiz = std::string_view(c.raiz) == "C:\\" ? m.unidad('C') : m.ruta(c.raiz);
        EXPECT_EQ(tiendas::carpeta_raiz_juego(exe, c.hasta), raiz);
        // The name is worked out from the executable alone, so both FOO cases expect "Data"
        // although their roots differ.
        EXPECT_EQ(tiendas::nombre_de_carpeta(exe), c.nombre);
    }
}

}  // namespace
