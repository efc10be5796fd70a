/*
 * Covers the HoYoPlay scan by building a fake machine and comparing the games the scan returns.
 * The helper writes one registry subkey per game, creates its install folder and optionally a
 * config.ini there. The scan then reads those back, and kBuscar supplies a program from the folder
 * when asked. The version check on the config text is also tested directly, without a machine.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/hoyoplay.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;

namespace {

constexpr const char* kHyp = "HKCU\\Software\\Cognosphere\\HYP\\1_0\\";

// Passing nullopt as config leaves the folder without a config.ini, which differs from a file
// whose version is empty.
void juego(prueba::Maquina& m, const std::string& sub, const std::string& carpeta, const std::string& biz,
           const std::optional<std::string>& config) {
    m.registro(kHyp + sub, "GameInstallPath", carpeta);
    m.registro(kHyp + sub, "GameBiz", biz);
    fs::create_directories(m.ruta(carpeta));
    if (config) apoyo::escribir(m.ruta(carpeta) / "config.ini", *config);
}

}  // namespace

// The key must start its line, so "  game_version = 1" does not count. An empty value does not end
// the search: in the third case the second line, " 2 ", still gives a version.
TEST(Hoyoplay, config_ini_con_version) {
    struct Caso {
        std::string texto;
        bool version;
    } casos[] = {
        {"[general]\r\ngame_version=4.2.0\r\n", true},
        {"  game_version = 1\n", false},
        {"game_version=\ngame_version= 2 \n", true},
        {"game_version=   \n", false},
        {"sdk_version=1\n", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::hoyoplay::tiene_version(c.texto), c.version) << c.texto;
}

TEST(Hoyoplay, juegos_de_la_tabla_con_su_programa_o_el_principal) {
    prueba::Maquina m;
    juego(m, "hk4e_global", "C:\\Hoyo\\Genshin\\", "hk4e_global", "game_version=5.0\n");
    exe(m.ruta("C:\\Hoyo\\Genshin\\GenshinImpact.exe"));
    exe(m.ruta("C:\\Hoyo\\Genshin\\aaa.exe"));
    juego(m, "nap_global", "C:\\Hoyo\\ZZZ", "nap_global", "game_version=1.0\n");
    exe(m.ruta("C:\\Hoyo\\ZZZ\\launcher_zzz.exe"));
    // From here on each entry breaks one condition: a GameBiz outside the table, an empty version,
    // no config.ini, no program in the folder, and no GameBiz value.
    juego(m, "otro", "C:\\Hoyo\\Otro", "abc_global", "game_version=1\n");
    exe(m.ruta("C:\\Hoyo\\Otro\\x.exe"));
    juego(m, "sin_version", "C:\\Hoyo\\SR", "hkrpg_global", "game_version=\n");
    exe(m.ruta("C:\\Hoyo\\SR\\StarRail.exe"));
    juego(m, "sin_ini", "C:\\Hoyo\\BH3", "bh3_global", std::nullopt);
    exe(m.ruta("C:\\Hoyo\\BH3\\BH3.exe"));
    juego(m, "sin_programa", "C:\\Hoyo\\Vacio", "bh3_x", "game_version=1\n");
    m.registro(std::string(kHyp) + "sin_biz", "GameInstallPath", "C:\\Hoyo\\Genshin");

    auto v = tiendas::escanear_hoyoplay(kBuscar);
    ASSERT_EQ(ids(v), (std::vector<std::string>{"hoyoplay:hk4e_global", "hoyoplay:nap_global"}));
    EXPECT_EQ(v[0].nombre, "Genshin Impact");
    EXPECT_EQ(v[0].id_tienda, "hk4e_global");
    // The registered path ended in a backslash; the reported folder does not.
    EXPECT_EQ(v[0].carpeta, m.ruta("C:\\Hoyo\\Genshin").string());
    EXPECT_EQ(ejecutable(v[0]).ruta, m.ruta("C:\\Hoyo\\Genshin\\GenshinImpact.exe"));
    EXPECT_EQ(ejecutable(v[0]).carpeta, m.ruta("C:\\Hoyo\\Genshin"));
    EXPECT_EQ(v[1].nombre, "Zenless Zone Zero");
    EXPECT_EQ(ejecutable(v[1]).ruta, m.ruta("C:\\Hoyo\\ZZZ\\launcher_zzz.exe"));
}

TEST(Hoyoplay, sin_la_clave_del_usuario_no_hay_juegos) {
    prueba::Maquina m;
    m.registro("HKLM\\SOFTWARE\\Cognosphere\\HYP\\1_0\\hk4e_global", "GameBiz", "hk4e_global");
    EXPECT_TRUE(tiendas::escanear_hoyoplay(kBuscar).empty());
}
