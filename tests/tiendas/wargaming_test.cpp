/*
 * Lays out game center entries on a simulated machine and checks which of them become games. An
 * entry is a text file holding a folder, and that folder's own XML files say which game it is and
 * whether it is ready to play. The scan has to follow both steps and drop an entry as soon as one
 * of them fails.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/wargaming.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;

namespace {

// The blanks around the installed value are deliberate input: the reader must trim them before
// comparing.
std::string info(const std::string& id, const std::string& instalado = "true") {
    return "<protocol><game>\n  <id>" + id + "</id>\n  <installed> " + instalado + " </installed>\n</game></protocol>";
}

// One app entry of the game center pointing at `carpeta`, with the game's own files there.
void app(prueba::Maquina& m, const std::string& entrada, const std::string& carpeta, const std::optional<std::string>& game_info,
         const std::string& tipo = "") {
    // The folder is stored with leading blanks, a final backslash and a Windows line end, and the
    // paths checked below have none of these.
    apoyo::escribir(m.ruta("C:\\ProgramData\\Wargaming.net\\GameCenter\\apps\\" + entrada), "  " + carpeta + "\\\r\n");
    fs::create_directories(m.ruta(carpeta));
    if (game_info) apoyo::escribir(m.ruta(carpeta) / "game_info.xml", *game_info);
    // With no type given the file is not written, and such a game still counts as complete.
    if (!tipo.empty()) apoyo::escribir(m.ruta(carpeta) / "app_type.xml", "<app_type>" + tipo + "</app_type>");
}

}  // namespace

// The first complete element gives the value, trimmed. A closing tag before the opening one is
// passed over, and ids does not match id. A missing element gives nothing, while an empty one
// gives an empty text.
TEST(Wargaming, valor_xml) {
    struct Caso {
        std::string texto, etiqueta;
        std::optional<std::string> valor;
    } casos[] = {
        {"<a><id> WOT.RU </id></a>", "id", "WOT.RU"},
        {"<id>1</id><id>2</id>", "id", "1"},
        {"</id>x<id>y</id>", "id", "y"},
        {"<id>sin cierre", "id", std::nullopt},
        {"<ids>1</ids>", "id", std::nullopt},
        {"<id></id>", "id", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::wargaming::valor_xml(c.texto, c.etiqueta), c.valor) << c.texto;
}

TEST(Wargaming, juegos_instalados_y_completos_de_la_tabla) {
    prueba::Maquina m;
    app(m, "wot\\wot.txt", "C:\\Games\\World_of_Tanks", info("WOT.RU.PRODUCTION"));
    exe(m.ruta("C:\\Games\\World_of_Tanks\\WorldOfTanks.exe"));
    // Comes before WorldOfTanks.exe by name, yet the game's known executable must win.
    exe(m.ruta("C:\\Games\\World_of_Tanks\\aaa.exe"));
    app(m, "wows\\a", "C:\\Games\\Warships", info("wows.eu"), "complete");
    // None of the known names is here, so the executable found in the folder is used.
    exe(m.ruta("C:\\Games\\Warships\\lanzar.exe"));
    // Ids are compared without regard to case, so this folder is a repeat of wows.eu and is
    // dropped.
    app(m, "wows\\b", "C:\\Games\\Warships2", info("WOWS.EU"));  // the same id again
    exe(m.ruta("C:\\Games\\Warships2\\WorldOfWarships.exe"));
    app(m, "x\\incompleto", "C:\\Games\\Inc", info("WOWP.EU"), "incomplete");
    exe(m.ruta("C:\\Games\\Inc\\WorldOfWarplanes.exe"));
    app(m, "x\\no_instalado", "C:\\Games\\NoInst", info("WOT.EU", "false"));
    exe(m.ruta("C:\\Games\\NoInst\\WorldOfTanks.exe"));
    app(m, "x\\sin_info", "C:\\Games\\SinInfo", std::nullopt);
    // Installed and with an executable, but its id belongs to no known game.
    app(m, "x\\otro", "C:\\Games\\Otro", info("TOTAL.EU"));
    exe(m.ruta("C:\\Games\\Otro\\x.exe"));

    auto v = tiendas::escanear_wargaming(kBuscar);
    // The id is in lower case, while id_tienda keeps the spelling of the file.
    ASSERT_EQ(ids(v), (std::vector<std::string>{"wargaming:wot.ru.production", "wargaming:wows.eu"}));
    EXPECT_EQ(v[0].nombre, "World of Tanks");
    EXPECT_EQ(v[0].id_tienda, "WOT.RU.PRODUCTION");
    EXPECT_EQ(v[0].carpeta, m.ruta("C:\\Games\\World_of_Tanks").string());
    EXPECT_EQ(ejecutable(v[0]).ruta, m.ruta("C:\\Games\\World_of_Tanks\\WorldOfTanks.exe"));
    EXPECT_EQ(ejecutable(v[0]).carpeta, m.ruta("C:\\Games\\World_of_Tanks"));
    EXPECT_EQ(v[1].nombre, "World of Warships");
    EXPECT_EQ(v[1].carpeta, m.ruta("C:\\Games\\Warships").string()) << "el primero con ese id se queda";
    EXPECT_EQ(ejecutable(v[1]).ruta, m.ruta("C:\\Games\\Warships\\lanzar.exe"));
}

TEST(Wargaming, sin_programdata_no_hay_juegos) {
    prueba::Maquina m;
    app(m, "wot\\wot.txt", "C:\\Games\\WoT", info("WOT.EU"));
    exe(m.ruta("C:\\Games\\WoT\\WorldOfTanks.exe"));
    // Shows that the game is found first, so the empty result below can come from nothing but the
    // missing variable.
    ASSERT_EQ(tiendas::escanear_wargaming(kBuscar).size(), 1u);
    m.variable("ProgramData", std::nullopt);
    EXPECT_EQ(tiendas::carpeta_wargaming(), std::nullopt);
    EXPECT_TRUE(tiendas::escanear_wargaming(kBuscar).empty());
}
