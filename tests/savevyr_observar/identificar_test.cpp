/*
 * Checks how an executable's path becomes a game, through community hints, Steam's app data and
 * folder names. The fixture's tests build a small SQLite database, an appinfo file or both in
 * temporary folders, then ask id(), which splits the path and runs the identification with the
 * store state the test keeps. The last field of the answer names the route that decided:
 * "comunidad", "steam" or "carpeta". The two plain tests cover the path splitting and the store
 * lookup by path, which need no files.
 */
#include "savevyr/observar/identificar.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "apoyo/temporal.hpp"
#include "savevyr/bd/base.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/generador_steam.hpp"

namespace {

namespace fs = std::filesystem;
namespace o = savevyr::observar;
using generador::AppInfo;
using generador::app_comun;
using generador::sec;
using generador::txt;

// Opening the path creates the database file. The handle is closed before the result is asserted,
// so a failing statement still leaves the file released. A failed ASSERT returns from this helper
// only; the calling test goes on.
void crear_bd(const fs::path& archivo, const std::string& sql) {
    sqlite3* bd = nullptr;
    ASSERT_EQ(sqlite3_open(archivo.c_str(), &bd), SQLITE_OK);
    char* error = nullptr;
    const int r = sqlite3_exec(bd, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free, because the assertion that prints it runs after the buffer is
    // gone. The pointer stays null when the SQL succeeds.
    const std::string mensaje = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(bd);
    ASSERT_EQ(r, SQLITE_OK) << mensaje;
}

// The tests insert rows without naming columns, so the column order here is part of every INSERT
// below. The normalized columns are filled by hand in those rows; nothing derives them from the
// name or value.
constexpr const char* kEsquema = R"(
CREATE TABLE meta(key TEXT, value TEXT);
CREATE TABLE games(id TEXT, name TEXT, kind TEXT, normalized_name TEXT);
CREATE TABLE game_hints(game_id TEXT, kind TEXT, value TEXT, normalized TEXT, installations INTEGER);
CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
)";

// A Steam app with its install folder and launch executables.
generador::Kv app(const std::string& tipo, const std::string& nombre, const std::string& carpeta,
                  std::vector<std::string> exes) {
    // Each executable becomes its own section under launch, keyed "0", "1" and so on, beside the
    // installdir of the same config section.
    std::vector<generador::Kv> lanzamientos;
    for (std::size_t i = 0; i < exes.size(); ++i) lanzamientos.push_back(sec(std::to_string(i), {txt("executable", exes[i])}));
    return app_comun(tipo, nombre, {}, {sec("config", {txt("installdir", carpeta), sec("launch", lanzamientos)})});
}

// datos holds the community database and steam plays the Steam folder. tiendas lives as long as
// the test, so several id() calls share whatever it keeps between them.
class Identificar : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal datos;
    apoyo::CarpetaTemporal steam;
    tiendas::Estado tiendas;

    // Call it once per test: the schema has plain CREATE TABLE statements, which fail on a file
    // that already has those tables.
    void base(const std::string& filas) { crear_bd(datos / savevyr::bd_vornelle::kArchivoBd, std::string(kEsquema) + filas); }
    void apps(AppInfo& g) {
        fs::create_directories(steam / "appcache");
        apoyo::escribir(steam / "appcache/appinfo.vdf", g.bytes());
    }
    // With con_steam false the identification gets no Steam folder at all, even if apps() has
    // written an appinfo file there.
    std::optional<o::Identificacion> id(std::string_view exe, bool con_steam = true) {
        return o::identificar_juego(tiendas, datos.ruta(), con_steam ? std::optional(steam.ruta()) : std::nullopt,
                                    o::ejecutable_de(exe));
    }
};

TEST(Ejecutable, piezas_de_la_ruta) {
    auto e = o::ejecutable_de("C:\\Juegos\\Foo\\bin\\Foo.EXE");
    EXPECT_EQ(e.nombre_exe, "foo.exe");
    EXPECT_EQ(e.ruta, "c:/juegos/foo/bin/foo.exe");
    // Folders run from the nearest to the farthest and keep their capitals, while ruta is
    // lower-cased with forward slashes. The drive letter is no folder, so a file directly under C:
    // gives an empty list.
    EXPECT_EQ(e.carpetas, (std::vector<std::string>{"bin", "Foo", "Juegos"}));
    EXPECT_EQ(o::ejecutable_de("/home/j/Juego/x.exe").carpetas, (std::vector<std::string>{"Juego", "j", "home"}));
    EXPECT_TRUE(o::ejecutable_de("C:\\x.exe").carpetas.empty());
}

TEST(TiendaPorRuta, primera_fila_que_coincide) {
    struct Caso {
        const char* ruta;
        const char* tienda;
    } casos[] = {
        {"c:/program files (x86)/steam/steamapps/common/x/x.exe", "steam"},
        {"d:/rockstar games/gta v/gta5.exe", "rockstar"},
        {"c:/program files/epic games/fortnite/f.exe", "epic"},
        {"c:/gog galaxy/games/witcher/w.exe", "gog"},
        {"c:/gog games/witcher/w.exe", "gog"},
        {"c:/ubisoft/ubisoft game launcher/games/x.exe", "ubisoft"},
        {"c:/ea games/x/x.exe", "ea"},
        {"c:/origin games/x/x.exe", "ea"},
        {"c:/program files/blizzard entertainment/x.exe", "battlenet"},
        {"c:/xboxgames/halo/h.exe", "xbox"},
        {"c:/amazon games/library/x.exe", "amazon"},
        {"c:/users/j/appdata/roaming/itch/apps/x/x.exe", "itch"},
        {"c:/riot games/valorant/v.exe", "riot"},
        {"c:/hoyoplay/games/genshin/g.exe", "hoyoplay"},
        {"c:/games/world_of_tanks_eu/wot.exe", "wargaming"},
        {"c:/users/j/appdata/local/ankama/dofus/d.exe", "ankama"},
        {"c:/gameforge/x/x.exe", "gameforge"},
        {"c:/steamapps-copia/x.exe", ""},
        {"c:/epic games/steamapps/x.exe", "steam"},
    };
    // The paths are already in the form ejecutable_de gives ruta. The last two rows fix the
    // limits: "steamapps-copia" is not the steamapps folder, and in "epic games/steamapps" Steam
    // wins although Epic's folder comes first in the path.
    for (const auto& c : casos) EXPECT_EQ(o::tienda_por_ruta(c.ruta), c.tienda) << c.ruta;
}

TEST_F(Identificar, pista_de_exe_principal_elegida_por_su_carpeta) {
    base(R"(
        INSERT INTO games VALUES('a', 'Alpha', 'game', 'alpha'), ('b', 'Beta', 'game', 'beta');
        INSERT INTO game_hints VALUES('a', 'main_exe', 'Shared.exe', 'shared.exe', 3), ('b', 'main_exe', 'Shared.exe', 'shared.exe', 9),
          ('b', 'install_dir', 'Beta Game', 'beta game', 4), ('b', 'install_dir', 'Old Beta', 'old beta', 1);
        INSERT INTO game_store_ids VALUES('b', 'gog', '77');)");
    // Both games claim Shared.exe, and only Beta has an install_dir hint equal to the folder,
    // capitals aside. The answer carries the hint's spelling, "Beta Game", not the path's. In the
    // next check Beta's 9 installations against 3 do not break the tie.
    EXPECT_EQ(id("D:\\Juegos\\BETA GAME\\Shared.exe"), (o::Identificacion{"Beta", "gog", "Beta Game", "comunidad"}));
    EXPECT_EQ(id("D:\\Juegos\\Otro\\Shared.exe"), std::nullopt) << "two candidates, no folder decides";
}

TEST_F(Identificar, pistas_de_ruta_de_exe) {
    base(R"(
        INSERT INTO games VALUES('f', 'Foo', 'game', 'foo'), ('g', 'Generico', 'game', 'generico');
        INSERT INTO game_hints VALUES('f', 'exe', 'bin/foo.exe', 'bin/foo.exe', 1), ('g', 'exe', 'bin/game.exe', 'bin/game.exe', 1);)");
    EXPECT_EQ(id("C:\\X\\bin\\foo.exe"), (o::Identificacion{"Foo", "", std::nullopt, "comunidad"}));
    // As plain text "sbin/foo.exe" does end in "bin/foo.exe", so a bare suffix comparison would
    // wrongly accept it.
    EXPECT_EQ(id("C:\\X\\sbin\\foo.exe"), std::nullopt) << "the hint must follow a separator";
    EXPECT_EQ(id("C:\\X\\bin\\game.exe"), std::nullopt) << "a generic last part never counts";
}

TEST_F(Identificar, carpeta_de_instalacion_y_nombre_de_carpeta) {
    base(R"(
        INSERT INTO games VALUES('w', 'The Witcher 3', 'game', 'thewitcher3'), ('i', 'Inst', 'game', 'inst'),
          ('d1', 'Doble', 'game', 'doble'), ('d2', 'Doble', 'game', 'doble'), ('x', 'Tres', 'game', 'abc');
        INSERT INTO game_hints VALUES('i', 'install_dir', 'Install Folder', 'install folder', 2);)");
    EXPECT_EQ(id("C:\\G\\Install Folder\\bin\\x.exe"), (o::Identificacion{"Inst", "", "Install Folder", "carpeta"}));
    // Nearest first the names are Data, x64 and The Witcher 3, so the game is the third and last
    // one looked at. Below, c, b and a use up the three places and the game's folder is fourth.
    EXPECT_EQ(id("C:\\G\\The Witcher 3\\x64\\Data\\w3.exe"),
              (o::Identificacion{"The Witcher 3", "", "The Witcher 3", "carpeta"}))
        << "Data and x64 are passed over but count among the three";
    EXPECT_EQ(id("C:\\The Witcher 3\\a\\b\\c\\w3.exe"), std::nullopt) << "only the three nearest names";
    EXPECT_EQ(id("C:\\G\\Doble\\d.exe"), std::nullopt) << "two games with that name";
    // The game Tres is stored with the normalized name 'abc', so a row would match; it is the
    // length of the name that stops the lookup.
    EXPECT_EQ(id("C:\\G\\ABC\\d.exe"), std::nullopt) << "three letters are never looked up";
}

TEST_F(Identificar, steam_por_exe_y_por_carpeta) {
    // A database with tables but no rows: the community route finds nothing and the answers below
    // come from Steam's data.
    base("");
    AppInfo g(0x28);
    // The capitals and the trailing space are deliberate: this entry must still match cien.exe.
    g.app(100, app("game", "Cien", "Cien Juego", {"bin\\Cien.EXE "}));
    g.app(200, app("Game", "Doscientos A", "Dos A", {"shared.exe"}));
    g.app(201, app("game", "Doscientos B", "Dos B", {"shared.exe"}));
    g.app(300, app("tool", "Herramienta", "Tool Folder", {"tool.exe"}));
    g.app(400, app("game", "Cuatro", "Cuatro Carpeta", {"other.exe"}));
    g.app(500, app("game", "Generico", "Gen Folder", {"launcher.exe"}));
    apps(g);
    EXPECT_EQ(id("C:\\S\\steamapps\\common\\Cien Juego\\bin\\cien.exe"),
              (o::Identificacion{"Cien", "steam", "Cien Juego", "steam"}));
    // The source is "carpeta" and not "steam" because the executable alone left apps 200 and 201
    // open; the folder Dos B picks 201.
    EXPECT_EQ(id("C:\\S\\Dos B\\shared.exe"), (o::Identificacion{"Doscientos B", "steam", "Dos B", "carpeta"}))
        << "two apps share the executable: the folder decides";
    EXPECT_EQ(id("C:\\S\\Tool Folder\\tool.exe"), std::nullopt) << "tools never match";
    EXPECT_EQ(id("C:\\S\\Cuatro Carpeta\\bin\\x.exe"), (o::Identificacion{"Cuatro", "steam", "Cuatro Carpeta", "carpeta"}));
    EXPECT_EQ(id("C:\\S\\Otro\\launcher.exe"), std::nullopt) << "one match, but a generic executable";
    EXPECT_EQ(id("C:\\S\\steamapps\\common\\Cien Juego\\bin\\cien.exe", false), std::nullopt);

    // Asked directly with an empty last argument, the lookup still succeeds, since a single app
    // has this executable.
    auto r = o::juego_steam_por_exe(tiendas, steam.ruta(), "cien.exe", {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->appid, 100u);
}

TEST_F(Identificar, la_comunidad_va_antes_que_steam_y_sin_base_solo_steam) {
    AppInfo g(0x27);
    g.app(100, app("game", "Cien de Steam", "Cien", {"cien.exe"}));
    apps(g);
    EXPECT_EQ(id("C:\\Cien\\cien.exe")->fuente, "steam") << "no database file";
    // Created after the first id(), with the same store state: the earlier absence of the file
    // must not be remembered.
    base(R"(
        INSERT INTO games VALUES('c', 'Cien de la comunidad', 'game', 'cien');
        INSERT INTO game_hints VALUES('c', 'main_exe', 'cien.exe', 'cien.exe', 1);)");
    // Steam knows the folder "Cien" for this executable, yet the folder stays empty: the community
    // answer is not completed with Steam's data.
    EXPECT_EQ(id("C:\\Cien\\cien.exe"), (o::Identificacion{"Cien de la comunidad", "", std::nullopt, "comunidad"}));
}

}  // namespace
