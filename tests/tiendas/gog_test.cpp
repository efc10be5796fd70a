/*
 * Checks the two sources of GOG games: the registry, which lists installed ones, and the Galaxy
 * database, which adds covers, play time and dates to them and also gives a library of its own,
 * including games of other stores. Each test prepares a simulated machine with registry keys,
 * program files and, where needed, a database at the usual place. The reading functions share an
 * Estado, through which the parsed database is reused until its time stamp changes. Dates end up
 * as seconds since 1970 in UTC.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>

#include "apoyo/galaxy.hpp"
#include "apoyo/temporal.hpp"
#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/gog.hpp"

namespace fs = std::filesystem;
using biblioteca::Juego;

namespace {

using apoyo::Galaxy;

std::string titulo(const std::string& t) { return apoyo::titulo_galaxy(t); }

// `m` must stay declared before `db`, whose initial value is computed from it. `db` is just a
// path; a test that wants a database creates the file itself.
struct GogDePrueba {
    prueba::Maquina m;
    fs::path db = m.ruta("C:\\ProgramData\\GOG.com\\Galaxy\\storage\\galaxy-2.0.db");

    // Creates the key even when `valores` is empty. `sub` is the key's name, which serves as the
    // product id unless a gameID value says otherwise.
    void instalado(const std::string& sub, std::map<std::string, std::string> valores) {
        const std::string clave = "HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\" + sub;
        m.clave(clave);
        for (auto& [n, v] : valores) m.registro(clave, n, v);
    }
    void programa(const std::string& windows) { apoyo::escribir(m.ruta(windows), "MZ"); }
};

using lanzadores::por_id;

}  // namespace

// Of seven keys three remain. 300 depends on another product, 400 names a missing program, 500
// names a folder and 600 has an empty name. 700 has no path and is still listed, without a folder.
TEST(Gog, instalados_del_registro) {
    tiendas::Estado estado;
    GogDePrueba g;
    g.programa("D:\\GOG\\Uno\\uno.exe");
    g.programa("D:\\GOG\\Dos\\dos.exe");
    g.programa("D:\\GOG\\Tres\\tres.exe");
    // A folder with a program's name: existing on disk is not enough, it has to be a file.
    fs::create_directories(g.m.ruta("D:\\GOG\\Carpeta\\es.exe"));
    apoyo::escribir(g.m.ruta("D:\\GOG\\Uno\\goggame-100.info"), R"({"clientId": "cli100", "gameId": "100"})");
    apoyo::escribir(g.m.ruta("D:\\GOG\\Dos\\goggame-777.info"), R"({"clientId": ""})");
    // Arguments are split at blanks and tabs with no regard for quotes, so "con comillas" becomes
    // two pieces that keep their quote marks. A `dependsOn` made of blanks counts as no
    // dependency.
    g.instalado("100", {{"gameName", "Uno"}, {"path", "D:\\GOG\\Uno"}, {"exe", "D:\\GOG\\Uno\\uno.exe"},
                        {"launchParam", "  -a \"con comillas\"\t-b "}, {"dependsOn", "   "}});
    // gameID replaces the key name, so the game becomes gog:777 and its info file is looked up as
    // goggame-777. workingDir replaces the program's folder as the launch folder.
    g.instalado("200", {{"gameName", "Dos"}, {"path", "D:\\GOG\\Dos"}, {"exe", "D:\\GOG\\Dos\\dos.exe"},
                        {"workingDir", "D:\\GOG\\Dos\\bin"}, {"gameID", "777"}});
    g.instalado("300", {{"gameName", "Extra"}, {"path", "D:\\GOG\\Tres"}, {"exe", "D:\\GOG\\Tres\\tres.exe"}, {"dependsOn", "100"}});
    g.instalado("400", {{"gameName", "Sin exe"}, {"path", "D:\\GOG\\Uno"}, {"exe", "D:\\GOG\\Uno\\falta.exe"}});
    g.instalado("500", {{"gameName", "Carpeta"}, {"path", "D:\\GOG\\Carpeta"}, {"exe", "D:\\GOG\\Carpeta\\es.exe"}});
    g.instalado("600", {{"gameName", ""}, {"path", "D:\\GOG\\Tres"}, {"exe", "D:\\GOG\\Tres\\tres.exe"}});
    g.instalado("700", {{"gameName", "Sin ruta"}, {"exe", "D:\\GOG\\Tres\\tres.exe"}});

    auto juegos = por_id(tiendas::leer_gog(estado));
    std::vector<std::string> ids;
    for (const auto& [id, j] : juegos) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"gog:100", "gog:700", "gog:777"}));

    const Juego& uno = juegos["gog:100"];
    EXPECT_EQ(uno.nombre, "Uno");
    EXPECT_EQ(uno.carpeta, g.m.ruta("D:\\GOG\\Uno").string());
    EXPECT_EQ(uno.cliente_gog, "cli100");
    EXPECT_TRUE(uno.instalado);
    const auto& exe = std::get<biblioteca::Ejecutable>(uno.lanzador);
    EXPECT_EQ(exe.ruta, g.m.ruta("D:\\GOG\\Uno\\uno.exe"));
    EXPECT_EQ(exe.carpeta, g.m.ruta("D:\\GOG\\Uno"));
    EXPECT_EQ(exe.argumentos, (std::vector<std::string>{"-a", "\"con", "comillas\"", "-b"}));

    const Juego& dos = juegos["gog:777"];
    EXPECT_EQ(dos.id_tienda, "777");
    EXPECT_FALSE(dos.cliente_gog);  // the goggame file of the game id, with an empty clientId
    EXPECT_EQ(std::get<biblioteca::Ejecutable>(dos.lanzador).carpeta, g.m.ruta("D:\\GOG\\Dos\\bin"));
    EXPECT_FALSE(juegos["gog:700"].carpeta);
    EXPECT_FALSE(uno.portada);  // no Galaxy database
    EXPECT_TRUE(tiendas::leer_gog_galaxy(estado).empty());
}

// The gameID holds "../", which could lead to the info file one level above the game's folder. The
// game is still listed, but the client id in that file must not be taken.
TEST(Gog, id_de_producto_no_sale_de_la_carpeta_del_juego) {
    tiendas::Estado estado;
    GogDePrueba g;
    g.programa("D:\\GOG\\Uno\\uno.exe");
    apoyo::escribir(g.m.ruta("D:\\GOG\\goggame-x.info"), R"({"clientId": "robado"})");
    g.instalado("1", {{"gameName", "Uno"}, {"path", "D:\\GOG\\Uno"}, {"exe", "D:\\GOG\\Uno\\uno.exe"}, {"gameID", "../goggame-x"}});
    auto juegos = tiendas::leer_gog(estado);
    ASSERT_EQ(juegos.size(), 1u);
    EXPECT_FALSE(juegos[0].cliente_gog);
}

TEST(Gog, galaxy_completa_los_instalados_y_da_su_biblioteca) {
    tiendas::Estado estado;
    GogDePrueba g;
    g.programa("D:\\GOG\\Uno\\uno.exe");
    g.instalado("100", {{"gameName", "Uno"}, {"path", "D:\\GOG\\Uno"}, {"exe", "D:\\GOG\\Uno\\uno.exe"}});
    {
        // The inner block ends the life of `bd` before the functions under test open the same
        // file.
        Galaxy bd(g.db);
        bd.juego("gog_100", titulo("Uno Galaxy"), R"({"verticalCover": "https://v/1", "background": "https://b/1"})");
        // The title is trimmed and loses its " - Prime Gaming" ending. The next title has two
        // endings and loses just the last, leaving "Game - Amazon Luna".
        bd.juego("gog_200", titulo("  Some Game - Prime Gaming "));
        bd.juego("amazon_3", titulo("Game - Amazon Luna - Prime Gaming"));
        bd.juego("psn_4", titulo("Mismo"));
        // Same platform and same title but for letter case, so it is dropped as a repeat of psn_4.
        // nswitch_6 has that title too and stays, being on another platform.
        bd.juego("psn_5", titulo("MISMO"));
        bd.juego("nswitch_6", titulo("Mismo"));
        // From here to gog_300 nothing reaches the library: Steam, Epic and test releases, a key
        // without a platform part, an unknown platform and a blank title.
        bd.juego("steam_440", titulo("Steam"));
        bd.juego("epic_fn", titulo("Epic"));
        bd.juego("test_1", titulo("Prueba"));
        bd.juego("singuion", titulo("Sin guion"));
        bd.juego("desconocida_7", titulo("Otra plataforma"));
        bd.juego("gog_300", titulo("   "));
        // gog_400 gets its rows one by one, with "2" in the second column of its piece, and still
        // yields the name "Original".
        bd.insertar("LibraryReleases", {"gog_400"});
        bd.insertar("GamePieces", {"gog_400", "2", titulo("Original")});
        bd.juego("gog_500", "no es json");
        bd.minutos("gog_100", 90);
        // Zero and negative minutes both count as no play time, so the field stays empty rather
        // than 0.
        bd.minutos("gog_200", 0);
        bd.minutos("psn_4", -3);
        bd.minutos("steam_440", 12);
        bd.fecha("gog_100", "2024-03-01 18:30:00");
        bd.fecha("gog_200", "2024-03-01T18:30:00+01:00");
        bd.fecha("amazon_3", "yesterday");
        bd.fecha("epic_fn", "1960-01-01 00:00:00");
    }
    // The installed game is matched to its release by product id, 100 with gog_100, and takes the
    // cover, background, minutes and date from there.
    auto inst = tiendas::leer_gog(estado);
    ASSERT_EQ(inst.size(), 1u);
    EXPECT_EQ(inst[0].portada, "https://v/1");
    EXPECT_EQ(inst[0].fondo, "https://b/1");
    EXPECT_EQ(inst[0].minutos_tienda, 90u);
    EXPECT_EQ(inst[0].ultima_vez, 1709317800u);

    auto lib = tiendas::leer_gog_galaxy(estado);
    std::vector<std::string> ids;
    for (const auto& j : lib) ids.push_back(j.id + "=" + j.nombre);
    // The library keeps the order of insertion. The installed game appears here as well, under its
    // Galaxy title and not marked as installed.
    EXPECT_EQ(ids, (std::vector<std::string>{"gog:100=Uno Galaxy", "gog:200=Some Game", "galaxy:amazon_3=Game - Amazon Luna",
                                             "galaxy:psn_4=Mismo", "galaxy:nswitch_6=Mismo", "gog:400=Original"}));
    EXPECT_EQ(lib[1].ultima_vez, 1709314200u);
    EXPECT_FALSE(lib[1].minutos_tienda);
    EXPECT_FALSE(lib[3].minutos_tienda);
    EXPECT_EQ(lib[2].tienda, biblioteca::Tienda::amazon);
    EXPECT_EQ(lib[3].tienda, biblioteca::Tienda::playstation);
    EXPECT_EQ(lib[4].tienda, biblioteca::Tienda::nintendo);
    EXPECT_FALSE(lib[0].instalado);
    // GOG releases are opened by the bare number, those of other platforms by the full release
    // key.
    EXPECT_EQ(std::get<biblioteca::Enlace>(lib[0].lanzador).texto, "goggalaxy://openGameView/100");
    EXPECT_EQ(std::get<biblioteca::Enlace>(lib[2].lanzador).texto, "goggalaxy://openGameView/amazon_3");

    auto datos = tiendas::datos_galaxy(estado, g.db);
    ASSERT_TRUE(datos);
    // Play times are kept for Steam and Epic releases too, although the library leaves them out.
    EXPECT_EQ(datos->tiempos.at("steam_440").minutos, 12u);
    EXPECT_EQ(datos->tiempos.at("epic_fn").ultima_vez, 0u);  // before 1970 counts as 0
    EXPECT_FALSE(datos->tiempos.at("gog_200").minutos);
    EXPECT_FALSE(datos->tiempos.contains("amazon_3"));
}

// The stamp is the later of the two files' write times. The pointer comparisons tell a cached
// answer from a new reading.
TEST(Gog, galaxy_se_relee_solo_cuando_cambia_la_base_o_su_wal) {
    tiendas::Estado estado;
    GogDePrueba g;
    Galaxy bd(g.db);
    bd.juego("gog_1", titulo("Uno"));
    auto primero = tiendas::datos_galaxy(estado, g.db);
    ASSERT_TRUE(primero);
    ASSERT_EQ(primero->juegos.size(), 1u);
    EXPECT_EQ(tiendas::datos_galaxy(estado, g.db), primero);

    // The old time is put back after adding a game, so the content differs while the stamp does
    // not, and the new game must stay unseen.
    const auto hora = fs::last_write_time(g.db);
    bd.juego("gog_2", titulo("Dos"));
    fs::last_write_time(g.db, hora);
    EXPECT_EQ(tiendas::datos_galaxy(estado, g.db), primero);  // neither time changed: the cached data

    fs::path wal = g.db;
    wal += "-wal";
    apoyo::escribir(wal, "");
    // The time is set by hand, since a file just written would otherwise be newer than the
    // database and cause a new reading.
    fs::last_write_time(wal, hora - std::chrono::seconds(10));
    EXPECT_EQ(tiendas::datos_galaxy(estado, g.db), primero);  // an older "-wal" does not move the stamp
    fs::last_write_time(wal, hora + std::chrono::seconds(10));
    auto segundo = tiendas::datos_galaxy(estado, g.db);
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo->juegos.size(), 2u);
}

// An unreadable file gives nothing from leer_galaxy(), but datos_galaxy() answers with an empty
// object. Null is left for a file that does not exist, even after an earlier answer was stored for
// that path.
TEST(Gog, base_sin_tablas_o_ilegible_se_guarda_vacia) {
    tiendas::Estado estado;
    GogDePrueba g;
    apoyo::escribir(g.db, "esto no es sqlite, pero ocupa lo bastante para parecerlo............................................");
    EXPECT_FALSE(tiendas::leer_galaxy(g.db));
    auto d = tiendas::datos_galaxy(estado, g.db);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->juegos.empty());
    fs::remove(g.db);
    EXPECT_EQ(tiendas::datos_galaxy(estado, g.db), nullptr);
}

// Without an offset the time is taken as UTC. An offset is subtracted: 18:30 at +01:00 is 17:30
// UTC, 3600 seconds less, and -00:30 adds 1800. Fractions of a second are dropped. An impossible
// day or missing seconds give no value, while a valid date before 1970 gives 0.
TEST(Gog, fechas_de_galaxy) {
    struct Caso {
        std::string texto;
        std::optional<std::uint64_t> esperado;
    } casos[] = {
        {"2024-03-01 18:30:00", 1709317800u},  {"2024-03-01T18:30:00+01:00", 1709314200u},
        {"2024-03-01 18:30:00+01:00", 1709314200u}, {"2024-03-01T18:30:00Z", 1709317800u},
        {"2024-03-01T18:30:00.250-00:30", 1709319600u}, {"yesterday", std::nullopt},
        {"2024-02-30 00:00:00", std::nullopt}, {"2024-03-01 18:30", std::nullopt}, {"1969-12-31 23:59:59", 0u},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::fecha_galaxy(c.texto), c.esperado) << c.texto;
}
