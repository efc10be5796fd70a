/*
 * Covers the Riot scanner from its small parsers up to the full scan. Metadata entries are written
 * to a fake ProgramData folder; each one's name carries product and patchline, and its YAML gives
 * the install folder. The scan runs twice on the same machine, before and after the Riot client is
 * installed, because the client decides both which games are listed and how they are started.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/riot.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;

namespace {

// A metadata entry as the client leaves it: "<name>.ok" and "<name>.product_settings.yaml".
void entrada(prueba::Maquina& m, const std::string& nombre, const std::optional<std::string>& yaml, bool ok = true) {
    // The folder is made even when both files are left out, so a test can drop either one and
    // still have an entry for the scan to meet.
    auto dir = m.ruta("C:\\ProgramData\\Riot Games\\Metadata\\" + nombre);
    fs::create_directories(dir);
    if (ok) apoyo::escribir(dir / (nombre + ".ok"), "");
    if (yaml) apoyo::escribir(dir / (nombre + ".product_settings.yaml"), *yaml);
}

std::string yaml_de(const std::string& ruta) {
    // The wanted key is surrounded by a similar product_install_root line, an indent and a
    // carriage return, so a loose match or an untrimmed value would give a wrong path.
    return "---\nproduct_install_root: \"C:/Riot Games\"\n  product_install_full_path: \"" + ruta + "\"\r\nshortcut_name: x\n";
}

}  // namespace

TEST(Riot, programa_del_cliente_rc_default_y_si_no_rc_live) {
    prueba::Maquina m;
    const auto json = m.ruta("C:\\ProgramData\\Riot Games\\RiotClientInstalls.json");
    const auto live = exe(m.ruta("C:\\Riot Games\\Riot Client\\RiotClientServices.exe"));
    // rc_default names a file that does not exist, so rc_live is used; the next text reaches the
    // same result with a default that is not a string.
    apoyo::escribir(json, R"({"rc_default": "C:/Riot Games/No/Esta.exe", "rc_live": "C:\\Riot Games\\Riot Client\\RiotClientServices.exe"})");
    EXPECT_EQ(tiendas::leer_riot(), live);
    apoyo::escribir(json, R"({"rc_default": 5, "rc_live": "C:/Riot Games/Riot Client/RiotClientServices.exe"})");
    EXPECT_EQ(tiendas::leer_riot(), live);
    apoyo::escribir(json, R"({"rc_live": "C:/Riot Games/No/Esta.exe"})");
    EXPECT_EQ(tiendas::leer_riot(), std::nullopt);
    apoyo::escribir(json, "{no es json");
    EXPECT_EQ(tiendas::leer_riot(), std::nullopt);
    // Without ProgramData there is no base folder to look in, and the answer is nullopt.
    m.variable("ProgramData", std::nullopt);
    EXPECT_EQ(tiendas::carpeta_riot(), std::nullopt);
}

// Quotes of both kinds are stripped from the ends, and each pair of backslashes becomes one in a
// single pass, so four become two. The first matching key decides: when it is empty, a later one
// with a path is not tried. The blank after the colon and the final newline are optional.
TEST(Riot, ruta_de_product_settings) {
    struct Caso {
        std::string yaml;
        std::optional<std::string> ruta;
    } casos[] = {
        {"product_install_full_path: \"C:/Riot Games/VALORANT/live\"\n", "C:/Riot Games/VALORANT/live"},
        {"  product_install_full_path: '\"D:\\\\\\\\Juegos\\\\\\\\LoL\"''  \r\n", "D:\\\\Juegos\\\\LoL"},
        {"product_install_full_path: C:\\\\\\\\a\\\\b\n", "C:\\\\a\\b"},
        {"product_install_full_path: \"\"\nproduct_install_full_path: C:/x\n", std::nullopt},
        {"x: 1\n", std::nullopt},
        {"product_install_full_path:C:/y", "C:/y"},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::riot::ruta_producto(c.yaml), c.ruta) << c.yaml;
}

// A patchline of exactly "live" adds nothing; any other is appended in capitals, so "Live" gives
// "(LIVE)". A product without a known name is split at underscores, empty pieces are dropped and
// each word is capitalised: "__raro__x" becomes "Raro X".
TEST(Riot, nombres_de_producto) {
    struct Caso {
        std::string producto, patchline, nombre;
    } casos[] = {
        {"valorant", "pbe", "VALORANT (PBE)"},
        {"league_of_legends", "live", "League of Legends"},
        {"lion", "live", "2XKO"},
        {"my_new_game", "live", "My New Game"},
        {"__raro__x", "live", "Raro X"},
        {"Valorant", "live", "Valorant"},
        {"bacon", "Live", "Legends of Runeterra (LIVE)"},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::riot::nombre_producto(c.producto, c.patchline), c.nombre) << c.producto;
}

TEST(Riot, juegos_de_los_metadatos_con_y_sin_cliente) {
    prueba::Maquina m;
    fs::create_directories(m.ruta("C:\\Riot Games\\VALORANT\\live"));
    exe(m.ruta("C:\\Riot Games\\League of Legends\\LeagueClient.exe"));
    entrada(m, "valorant.pbe", yaml_de("C:/Riot Games/VALORANT/live"));
    entrada(m, "league_of_legends.live", yaml_de("C:/Riot Games/League of Legends/"));
    // From here each entry is unusable for one reason: two dots in the name, no dot, no .ok file,
    // no YAML, or an install folder that does not exist.
    entrada(m, "some_game.live.old", yaml_de("C:/Riot Games/VALORANT/live"));
    entrada(m, "sinpunto", yaml_de("C:/Riot Games/VALORANT/live"));
    entrada(m, "sin_ok.live", yaml_de("C:/Riot Games/VALORANT/live"), false);
    entrada(m, "sin_yaml.live", std::nullopt);
    entrada(m, "no_esta.live", yaml_de("C:/Riot Games/No"));

    // Without the client: each game's own program, or nothing.
    auto sin = tiendas::escanear_riot(kBuscar);
    // The VALORANT folder exists but holds no program, so without the client nothing could start
    // it and it is left out.
    ASSERT_EQ(ids(sin), std::vector<std::string>{"riot:league_of_legends.live"});
    EXPECT_EQ(sin[0].nombre, "League of Legends");
    EXPECT_EQ(ejecutable(sin[0]).ruta, m.ruta("C:\\Riot Games\\League of Legends\\LeagueClient.exe"));
    EXPECT_EQ(ejecutable(sin[0]).carpeta, m.ruta("C:\\Riot Games\\League of Legends"));

    const auto cliente = exe(m.ruta("C:\\Riot Games\\Riot Client\\RiotClientServices.exe"));
    apoyo::escribir(m.ruta("C:\\ProgramData\\Riot Games\\RiotClientInstalls.json"),
                    R"({"rc_default": "C:/Riot Games/Riot Client/RiotClientServices.exe"})");
    auto con = tiendas::escanear_riot(kBuscar);
    // With the client present VALORANT is listed too, since it no longer needs a program of its
    // own.
    ASSERT_EQ(ids(con), (std::vector<std::string>{"riot:league_of_legends.live", "riot:valorant.pbe"}));
    const auto& val = con[1];
    EXPECT_EQ(val.nombre, "VALORANT (PBE)");
    EXPECT_EQ(val.id_tienda, "valorant.pbe");
    EXPECT_EQ(val.tienda, biblioteca::Tienda::riot);
    EXPECT_EQ(val.carpeta, m.ruta("C:\\Riot Games\\VALORANT\\live").string());
    // The program and working folder are now the client's, while carpeta above still points at the
    // game. The entry name is split at its dot to fill the two launch arguments.
    EXPECT_EQ(ejecutable(val).ruta, cliente);
    EXPECT_EQ(ejecutable(val).carpeta, cliente.parent_path());
    EXPECT_EQ(ejecutable(val).argumentos,
              (std::vector<std::string>{"--launch-product=valorant", "--launch-patchline=pbe"}));
}
