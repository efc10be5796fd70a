/*
 * Feeds hand-written uninstall entries to the Battle.net scan and checks which games come out and
 * how each one starts. Two tests pin the text steps, cutting the uid out of an uninstall command
 * and turning it into a product code; a third runs the whole scan over entries, with and without
 * the client installed; the last one takes its entry from the registry instead. The scan looks at
 * real folders, so each scanning test creates a Maquina first and makes the folders before it asks
 * for games.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/battlenet.hpp"
#include "tiendas/estado.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;
using tiendas::EntradaDesinstalar;

namespace {

EntradaDesinstalar blizzard(const std::string& nombre, const std::string& desinstalar, const std::string& lugar) {
    return {{"DisplayName", nombre}, {"Publisher", "Blizzard Entertainment"}, {"UninstallString", desinstalar},
            {"InstallLocation", lugar}};
}

// The client's own entry carries no uninstall command, so it has no uid; what the scan takes from
// it is the folder where the client's program may be.
EntradaDesinstalar cliente(const std::string& lugar) {
    return {{"DisplayName", "Battle.net"}, {"Publisher", "Blizzard Entertainment"}, {"InstallLocation", lugar}};
}

}  // namespace

TEST(Battlenet, uid_del_comando_de_desinstalar) {
    // The uid ends at the first blank or quote, so a"b gives a and s2 stops at the tab. The first
    // of two marks wins, and the mark itself is matched with its case: --UID= gives nullopt.
    struct Caso {
        std::string texto;
        std::optional<std::string> uid;
    } casos[] = {
        {"\"C:\\B\\Battle.net.exe\" --uid=wow_classic --lang=esES", "wow_classic"},
        {"x --uid=\"wow\"", ""},
        {"x --uid=", ""},
        {"x --uid=s2\t--y", "s2"},
        {"x --uid=a\"b", "a"},
        {"x --uid=uno --uid=dos", "uno"},
        {"x --uid=ab\xC2\xA0" "cd", "ab"},  // a no-break space ends it too
        {"x --UID=wow", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::battlenet::uid_de(c.texto), c.uid) << c.texto;
}

TEST(Battlenet, codigo_del_producto_sin_mirar_mayusculas) {
    EXPECT_EQ(tiendas::battlenet::codigo_producto("wow_classic"), "WoWC");
    EXPECT_EQ(tiendas::battlenet::codigo_producto("WoW_Classic"), "WoWC");
    EXPECT_EQ(tiendas::battlenet::codigo_producto("GRYPHON"), "GRYP");
    EXPECT_EQ(tiendas::battlenet::codigo_producto("hs_beta"), "WTCG");
    // The whole uid has to match: hs_beta has a code, its beginning alone has none.
    EXPECT_EQ(tiendas::battlenet::codigo_producto("hs"), std::nullopt);
}

TEST(Battlenet, con_cliente_por_el_cliente_y_sin_el_por_enlace_o_programa) {
    prueba::Maquina m;
    // C:\NoEsta is not created, so the entries that point there fail for want of a folder.
    for (const char* c : {"C:\\Wow", "C:\\Raro", "C:\\Vacio"}) fs::create_directories(m.ruta(c));
    exe(m.ruta("C:\\Raro\\raro.exe"));
    const auto programa_cliente = exe(m.ruta("C:\\BNet\\Battle.net.exe"));
    std::vector<EntradaDesinstalar> entradas = {
        blizzard("WoW Classic", "\"C:\\BNet\\Battle.net.exe\" --uid=WoW_Classic --lang=es", "C:\\Wow"),
        blizzard("Raro", "x --uid=raro", "C:\\Raro"),
        blizzard("Vacio", "x --uid=vacio", "C:\\Vacio"),
        blizzard("Sin uid", "x --uid=\"wow\"", "C:\\Wow"),
        blizzard("Sin carpeta", "x --uid=d3", "C:\\NoEsta"),
        blizzard("Battle.net", "x --uid=bnet", "C:\\Wow"),
        {{"DisplayName", "Otro"}, {"Publisher", "Otra Empresa"}, {"UninstallString", "x --uid=wow"}, {"InstallLocation", "C:\\Wow"}},
        cliente("C:\\NoEsta"),
        cliente("C:\\BNet\\"),
    };

    // Leaving out the last entry leaves only the client entry whose folder is missing, which
    // counts as no client. Vacio then has neither a product code nor a program of its own, and
    // drops out.
    auto sin = tiendas::battlenet::juegos({entradas.begin(), entradas.end() - 1}, kBuscar);
    ASSERT_EQ(ids(sin), (std::vector<std::string>{"battlenet:WoW_Classic", "battlenet:raro"}));
    EXPECT_EQ(enlace(sin[0]), "battlenet://WoWC");
    EXPECT_EQ(sin[0].nombre, "WoW Classic");
    EXPECT_EQ(sin[0].id_tienda, "WoW_Classic");
    EXPECT_EQ(sin[0].carpeta, m.ruta("C:\\Wow").string());
    EXPECT_EQ(ejecutable(sin[1]).ruta, m.ruta("C:\\Raro\\raro.exe"));
    EXPECT_EQ(ejecutable(sin[1]).carpeta, m.ruta("C:\\Raro"));

    // With the client present, a known code goes through it, Raro keeps its own program, and Vacio
    // comes back.
    auto con = tiendas::battlenet::juegos(entradas, kBuscar);
    ASSERT_EQ(ids(con), (std::vector<std::string>{"battlenet:WoW_Classic", "battlenet:raro", "battlenet:vacio"}));
    EXPECT_EQ(ejecutable(con[0]).ruta, programa_cliente);
    EXPECT_EQ(ejecutable(con[0]).carpeta, programa_cliente.parent_path());
    EXPECT_EQ(ejecutable(con[0]).argumentos, std::vector<std::string>{"--exec=launch WoWC"});
    EXPECT_EQ(ejecutable(con[1]).ruta, m.ruta("C:\\Raro\\raro.exe"));
    EXPECT_EQ(ejecutable(con[2]).ruta, programa_cliente) << "sin programa propio, el cliente sin argumentos";
    EXPECT_TRUE(ejecutable(con[2]).argumentos.empty());
}

TEST(Battlenet, el_paso_lee_la_lista_de_desinstalar_del_registro) {
    tiendas::Estado estado;
    prueba::Maquina m;
    fs::create_directories(m.ruta("C:\\OW"));
    m.registro_json(R"({"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Overwatch": {
      "DisplayName": "Overwatch", "Publisher": "Blizzard Entertainment",
      "UninstallString": "\"C:\\B\\Battle.net.exe\" --uid=prometheus", "InstallLocation": "C:\\OW"}})");
    auto v = tiendas::escanear_battlenet(estado, kBuscar);
    ASSERT_EQ(ids(v), std::vector<std::string>{"battlenet:prometheus"});
    EXPECT_EQ(enlace(v[0]), "battlenet://Pro");
}
