/*
 * Checks how Rockstar games are found from the InstallFolder values of the 64-bit and 32-bit
 * registry views, and how each one is started. Each test fills a fake machine with registry values
 * and files, then runs the scan or the launcher lookup and compares the ids and start commands
 * that come back. The machine has to be filled first, since the scan works from what is there when
 * it is called.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/rockstar.hpp"
#include "tiendas/tiendas.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;

namespace {

constexpr const char* k64 = "HKLM\\SOFTWARE\\Rockstar Games\\";
constexpr const char* k32 = "HKLM\\SOFTWARE\\WOW6432Node\\Rockstar Games\\";

}  // namespace

// With a launcher present, games are listed although their folders hold no program, and GTAV
// starts through it with -launchTitleInFolder. Social Club points at the folder of Max Payne 3 and
// gets no entry of its own.
TEST(Rockstar, con_lanzador_por_carpeta_una_vez_aunque_este_en_las_dos_vistas) {
    prueba::Maquina m;
    const auto lanzador = exe(m.ruta("C:\\Rockstar\\Launcher\\Launcher.exe"));
    m.registro(std::string(k64) + "Launcher", "InstallFolder", "C:\\Rockstar\\Launcher");
    fs::create_directories(m.ruta("C:\\R\\GTAV"));
    fs::create_directories(m.ruta("C:\\r\\gtav"));  // Windows' one folder, two here: the text rule still holds
    fs::create_directories(m.ruta("C:\\R\\Max"));
    // The trailing backslash must not reach the result: the folder is expected as C:\R\GTAV, and
    // the lower-case copy in the other view must not add a second entry.
    m.registro(std::string(k64) + "GTAV", "InstallFolder", "C:\\R\\GTAV\\");
    m.registro(std::string(k32) + "GTAV", "InstallFolder", "c:\\r\\gtav");
    m.registro(std::string(k32) + "Max Payne 3", "InstallFolder", "\"C:\\R\\Max\"");
    m.registro(std::string(k32) + "Social Club", "InstallFolder", "C:\\R\\Max");
    // Neither of these two gives an entry: one has no InstallFolder, the other names a folder that
    // was never created.
    m.registro(std::string(k64) + "Sin Carpeta", "Otro", "x");
    m.registro(std::string(k64) + "No Esta", "InstallFolder", "C:\\R\\Nada");

    auto v = tiendas::escanear_rockstar({}, kBuscar);
    ASSERT_EQ(ids(v), (std::vector<std::string>{"rockstar:GTAV", "rockstar:Max Payne 3"}));
    EXPECT_EQ(v[0].nombre, "Grand Theft Auto V");
    EXPECT_EQ(v[0].carpeta, m.ruta("C:\\R\\GTAV").string());
    EXPECT_EQ(ejecutable(v[0]).ruta, lanzador);
    EXPECT_EQ(ejecutable(v[0]).carpeta, lanzador.parent_path());
    EXPECT_EQ(ejecutable(v[0]).argumentos,
              (std::vector<std::string>{"-launchTitleInFolder", m.ruta("C:\\R\\GTAV").string()}));
    EXPECT_EQ(v[1].nombre, "Max Payne 3") << "fuera de la tabla, el nombre de la subclave tal cual";
}

TEST(Rockstar, sin_lanzador_por_el_programa_del_juego_o_nada) {
    prueba::Maquina m;
    // The first view with a folder decides even when the program is not there.
    m.registro(std::string(k64) + "Launcher", "InstallFolder", "C:\\Vacio");
    exe(m.ruta("C:\\Otro\\Launcher.exe"));
    m.registro(std::string(k32) + "Launcher", "InstallFolder", "C:\\Otro");
    EXPECT_EQ(tiendas::programa_rockstar(), std::nullopt);

    // With no launcher found, a folder without a program is not enough, so SinExe drops out and
    // RDR2 starts with its own program.
    fs::create_directories(m.ruta("C:\\R\\SinExe"));
    exe(m.ruta("C:\\R\\RDR2\\RDR2.exe"));
    m.registro(std::string(k64) + "RDR2", "InstallFolder", "C:\\R\\RDR2");
    m.registro(std::string(k64) + "SinExe", "InstallFolder", "C:\\R\\SinExe");
    auto v = tiendas::escanear_rockstar({}, kBuscar);
    ASSERT_EQ(ids(v), std::vector<std::string>{"rockstar:RDR2"});
    EXPECT_EQ(v[0].nombre, "Red Dead Redemption 2");
    EXPECT_EQ(ejecutable(v[0]).ruta, m.ruta("C:\\R\\RDR2\\RDR2.exe"));
    EXPECT_EQ(ejecutable(v[0]).carpeta, m.ruta("C:\\R\\RDR2"));
}

TEST(Rockstar, la_copia_dentro_de_la_carpeta_de_un_juego_anterior_se_descarta) {
    prueba::Maquina m;
    exe(m.ruta("C:\\Steam\\common\\Grand Theft Auto V\\GTA5.exe"));
    exe(m.ruta("C:\\Steam\\common\\Grand Theft Auto V\\Sub\\GTA5.exe"));
    exe(m.ruta("C:\\Steam\\common\\Grand Theft Auto V2\\GTA5.exe"));
    m.registro(std::string(k64) + "GTAV", "InstallFolder", "C:\\Steam\\common\\Grand Theft Auto V");
    m.registro(std::string(k64) + "gta5", "InstallFolder", "C:\\Steam\\common\\Grand Theft Auto V\\Sub");
    // This folder shares its first characters with the Steam one but is not inside it, so
    // comparing plain text prefixes would wrongly drop it. The key "gta v" also has to give the
    // full title.
    m.registro(std::string(k64) + "gta v", "InstallFolder", "C:\\Steam\\common\\Grand Theft Auto V2");

    biblioteca::Juego steam;
    steam.instalado = true;
    steam.carpeta = m.ruta("C:\\Steam\\common\\Grand Theft Auto V").string();
    auto v = tiendas::escanear_rockstar({steam}, kBuscar);
    ASSERT_EQ(ids(v), std::vector<std::string>{"rockstar:gta v"});
    EXPECT_EQ(v[0].nombre, "Grand Theft Auto V");
}
