/*
 * Checks how Gameforge games are found from uninstall entries in a simulated registry. Each
 * entry's uninstall link carries a game and a region; these two form the game's id and lead to the
 * key whose GameState tells whether it is installed. The client program is located separately and
 * is what each game launches, so without it the scan yields nothing. The tests fill the machine
 * step by step, and what a call finds depends on the values written before it.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/gameforge.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;

namespace {

// This and the two prefixes below end in a separator, because the callers append the rest of the
// key directly.
constexpr const char* kDesinstalar64 = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kProduccion64 = "HKLM\\SOFTWARE\\Gameforge4d\\GameforgeClient\\Metadata\\Production\\";
constexpr const char* kProduccion32 = "HKLM\\SOFTWARE\\WOW6432Node\\Gameforge4d\\GameforgeClient\\Metadata\\Production\\";

// Writes one uninstall entry. An empty `nombre` leaves DisplayName out altogether instead of
// storing an empty value. `params` goes after the "?" of the link unchanged, so a caller can add a
// stray quote or leave out the region.
void entrada(prueba::Maquina& m, const std::string& clave, const std::string& nombre, const std::string& params,
             const std::string& lugar) {
    const std::string k = kDesinstalar64 + clave;
    if (!nombre.empty()) m.registro(k, "DisplayName", nombre);
    m.registro(k, "UninstallString", "\"C:\\GF\\gfclient.exe\" gfclient://uninstall?" + params);
    m.registro(k, "InstallLocation", lugar);
}

}  // namespace

// Names match whole, so "gameid=1" does not answer for "game". The first match decides:
// "game=&game=2" gives nothing, not "2". A quote ends a value, and a space separates parameters as
// "&" does.
TEST(Gameforge, parametros_del_enlace_de_desinstalar) {
    struct Caso {
        std::string texto, nombre;
        std::optional<std::string> valor;
    } casos[] = {
        {"game=metin2&region=es", "game", "metin2"},
        {"game=metin2&region=es", "region", "es"},
        {"region=es\" --x", "region", "es"},
        {"gameid=1&game=2", "game", "2"},
        {"game=&game=2", "game", std::nullopt},
        {"game", "game", std::nullopt},
        {"a=1 game=x", "game", "x"},
        {"", "game", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tiendas::gameforge::parametro(c.texto, c.nombre), c.valor) << c.texto << " / " << c.nombre;
}

// The order of the steps matters: nothing is found at first, then the default folder serves, and
// in the end a registered library wins although the default program is still there.
TEST(Gameforge, cliente_desde_la_biblioteca_registrada_o_program_files_x86) {
    prueba::Maquina m;
    EXPECT_EQ(tiendas::leer_gameforge(), std::nullopt);
    const auto por_defecto = exe(m.ruta("C:\\Program Files (x86)\\GameforgeClient\\gfclient.exe"));
    EXPECT_EQ(tiendas::leer_gameforge(), por_defecto);
    // The 64-bit view names a folder without the program: the 32-bit view is tried next.
    m.registro("HKLM\\SOFTWARE\\Gameforge4d\\GameforgeClient\\MainApp\\Libraries\\0", "LibraryLocation", "C:\\Vacia");
    // Subkey "a" has no LibraryLocation, so the search has to go on to "b" instead of stopping at
    // the first subkey.
    m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Gameforge4d\\GameforgeClient\\MainApp\\Libraries\\a", "Otro", "x");
    m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Gameforge4d\\GameforgeClient\\MainApp\\Libraries\\b", "LibraryLocation", "C:\\GF");
    const auto registrado = exe(m.ruta("C:\\GF\\gfclient.exe"));
    EXPECT_EQ(tiendas::leer_gameforge(), registrado);
}

// Of seven entries three survive. B has state 2 in both views, D repeats the id of A, and G has no
// region. The result keeps the order of the entries.
TEST(Gameforge, instalado_segun_gamestate_en_alguna_vista_y_nombre_sin_la_region) {
    tiendas::Estado estado;
    prueba::Maquina m;
    const auto cliente = exe(m.ruta("C:\\GF\\gfclient.exe"));
    m.registro("HKLM\\SOFTWARE\\Gameforge4d\\GameforgeClient\\MainApp\\Libraries\\0", "LibraryLocation", "C:\\GF");
    for (const char* c : {"C:\\J\\Metin", "C:\\J\\Dos", "C:\\J\\Aion", "C:\\J\\Solo"}) fs::create_directories(m.ruta(c));

    // The quote after ES is not part of the region, and the final separator of the folder is gone
    // from the expected `carpeta`.
    entrada(m, "A", "Metin2 ES", "game=metin2&region=ES\"", "C:\\J\\Metin\\");
    // State 1 in one view is enough, even with 2 in the other, and the blanks around it are
    // ignored.
    m.registro(std::string(kProduccion32) + "metin2\\ES", "GameState", " 1 ");
    m.registro(std::string(kProduccion64) + "metin2\\ES", "GameState", "2");
    entrada(m, "B", "Dos", "game=dos&region=de", "C:\\J\\Dos");
    m.registro(std::string(kProduccion64) + "dos\\de", "GameState", "2");
    m.registro(std::string(kProduccion32) + "dos\\de", "GameState", "2");
    entrada(m, "C", "", "game=aion&region=fr", "C:\\J\\Aion");
    m.registro(std::string(kProduccion64) + "aion\\fr", "GameState", "1");
    entrada(m, "D", "Metin2 otra vez", "game=metin2&region=ES", "C:\\J\\Metin");
    entrada(m, "E", "  pl  ", "game=solo&region=pl", "C:\\J\\Solo");
    m.registro(std::string(kProduccion64) + "solo\\pl", "GameState", "1");
    // A parameter holding a key separator would reach a key that is not its own.
    entrada(m, "F", "Fuera", "game=otro\\sub&region=pl", "C:\\J\\Solo");
    m.registro(std::string(kProduccion64) + "otro\\sub\\pl", "GameState", "1");
    entrada(m, "G", "Sin region", "game=metin2", "C:\\J\\Metin");

    auto v = tiendas::escanear_gameforge(estado);
    // ASSERT stops here on a wrong list, since the lines below index three elements.
    ASSERT_EQ(ids(v), (std::vector<std::string>{"gameforge:metin2.ES", "gameforge:aion.fr", "gameforge:solo.pl"}));
    EXPECT_EQ(v[0].nombre, "Metin2");
    EXPECT_EQ(v[0].id_tienda, "metin2.ES");
    EXPECT_EQ(v[0].carpeta, m.ruta("C:\\J\\Metin").string());
    // The launcher is the client itself, run from its own folder and without arguments, not a
    // program in the game's folder.
    EXPECT_EQ(ejecutable(v[0]).ruta, cliente);
    EXPECT_EQ(ejecutable(v[0]).carpeta, cliente.parent_path());
    EXPECT_TRUE(ejecutable(v[0]).argumentos.empty());
    EXPECT_EQ(v[1].nombre, "aion") << "sin DisplayName, el parámetro del juego";
    EXPECT_EQ(v[2].nombre, "pl") << "un nombre que es solo la región la conserva";
}

// The entry and its GameState match the aion game accepted above, so the absent client is the one
// reason for the empty result.
TEST(Gameforge, sin_cliente_no_hay_juegos) {
    tiendas::Estado estado;
    prueba::Maquina m;
    fs::create_directories(m.ruta("C:\\J\\Aion"));
    entrada(m, "C", "Aion", "game=aion&region=fr", "C:\\J\\Aion");
    m.registro(std::string(kProduccion64) + "aion\\fr", "GameState", "1");
    EXPECT_TRUE(tiendas::escanear_gameforge(estado).empty());
}
