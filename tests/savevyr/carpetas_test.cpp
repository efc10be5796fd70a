/*
 * Checks how a game's name becomes the folder that holds its backups, and how that folder follows
 * the game when it is renamed. The first tests try name cleaning and the lookup of one backup by
 * file name on their own. The Carpetas tests build on the Base fixture, whose settings supply the
 * backups root, and pass state between calls through the settings: the nombres map remembers the
 * last name used for a game id, and migration compares it with the current one. The last tests
 * cover which locations are skipped, protected or accepted as a backups folder.
 */
#include "savevyr/carpetas.hpp"

#include <gtest/gtest.h>

#include "biblioteca/biblioteca.hpp"
#include "copias_apoyo.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "savevyr/seguro.hpp"

namespace {

namespace fs = std::filesystem;
using namespace copias_apoyo;
using savevyr::MotivoCopia;
namespace copias = savevyr::copias;

biblioteca::Juego juego(std::string id, std::string nombre) {
    biblioteca::Juego j;
    j.id = std::move(id);
    j.nombre = std::move(nombre);
    return j;
}

// Forbidden and control characters each become one space, then trailing dots and spaces go, and an
// empty result becomes "Juego". So "Halo: Reach?" keeps two spaces inside, one from the colon, and
// loses the one left by the question mark. Reserved device names get an underscore at the end of
// the stem, before any extension: "Nul.txt" gives "Nul_.txt". Trimming comes first, as "AUX..."
// gives "AUX_". Only a whole stem counts, so "CONSOLE" stays.
TEST(NombreLimpio, reglas_de_limpieza) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"Halo: Reach?", "Halo  Reach"},
        {"Juego...", "Juego"},
        {". . .", "Juego"},
        {"???", "Juego"},
        {"", "Juego"},
        {"Fin. .", "Fin"},  // trailing dots and spaces all go, so Windows finds the folder again
        {"Uno\tDos\nTres", "Uno Dos Tres"},
        {"Ñandú 東京", "Ñandú 東京"},
        {"a<b>c|d\"e*f/g\\h", "a b c d e f g h"},
        {"x\x7fy", "x y"},
        {"x\xc2\x85y", "x y"},  // U+0085
        {"CON", "CON_"},
        {"con", "con_"},
        {"Nul.txt", "Nul_.txt"},
        {"COM1", "COM1_"},
        {"lpt9 .sav", "lpt9_ .sav"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"AUX...", "AUX_"},
    };
    for (const auto& c : casos) EXPECT_EQ(savevyr::nombre_limpio(c.entrada), c.esperado) << c.entrada;
    EXPECT_EQ(savevyr::unir_nombre_limpio("/raiz", "A:B"), fs::path("/raiz/A B"));
    // With an empty root the result is a relative path made of the clean name alone.
    EXPECT_EQ(savevyr::unir_nombre_limpio("", "A:B"), fs::path("A B"));
}

TEST(NombreValido, nombres_de_copia_de_fuera) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    fs::path carpeta = fs::temp_directory_path() / ("nombre_valido_" + std::to_string(::getpid()));
    fs::create_directories(carpeta);
    apoyo::escribir(carpeta / "buena.zip", "x");
    // The name is judged before the disk: separators, colons, double dots and an extension other
    // than lower-case ".zip" give the first error even when a similar file exists, as with
    // "buena.ZIP". Only a well-formed name such as "falta.zip" gets as far as the message about a
    // missing copy.
    struct Caso {
        const char* nombre;
        const char* error;  // nullptr: found
    } casos[] = {
        {"", "Copia no válida"},        {"a/b.zip", "Copia no válida"}, {"a\\b.zip", "Copia no válida"},
        {"c:b.zip", "Copia no válida"}, {"..zip", "Copia no válida"},   {"a..b.zip", "Copia no válida"},
        {"buena.ZIP", "Copia no válida"}, {"falta.zip", "Esa copia ya no existe"}, {"buena.zip", nullptr},
    };
    for (const auto& c : casos) {
        auto r = savevyr::copia_de_juego(carpeta, c.nombre);
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.nombre;
            EXPECT_EQ(r.mensaje(), c.error) << c.nombre;
        } else {
            ASSERT_TRUE(r.ok()) << c.nombre;
            EXPECT_EQ(*r, carpeta / "buena.zip");
        }
    }
    fs::remove_all(carpeta);
}

class Carpetas : public Base {};

TEST_F(Carpetas, nombre_de_la_carpeta_con_separadas) {
    // A local copy of the settings, never saved back: the function under test reads the names from
    // the settings it is handed.
    savevyr::Ajustes a = estado->ajustes();
    a.separadas["steam:1"] = "Mi Juego (copia)";
    // Cleaning would change this name because of its colon, so it is not used as a folder, and the
    // game's own name "Otro?" is cleaned to "Otro" instead.
    a.separadas["steam:2"] = "Mal: nombre";
    EXPECT_EQ(savevyr::nombre_carpeta_con_ajustes(a, juego("steam:1", "Nombre")), "Mi Juego (copia)");
    EXPECT_EQ(savevyr::nombre_carpeta_con_ajustes(a, juego("steam:2", "Otro?")), "Otro");
    EXPECT_EQ(savevyr::nombre_carpeta_con_ajustes(a, juego("steam:3", "Tercero")), "Tercero");
}

TEST_F(Carpetas, un_juego_renombrado_lleva_su_carpeta) {
    auto j = juego("steam:1", "Viejo");
    fs::create_directories(raiz / "Viejo");
    apoyo::escribir(raiz / "Viejo" / "a.zip", "x");
    // The first backup records the name once the folder exists.
    savevyr::migrar_carpeta_juego(*estado, j, false);
    // The same call with false leaves the name unrecorded; only the call with true writes it to
    // nombres.
    EXPECT_FALSE(estado->ajustes().nombres.count("steam:1"));
    savevyr::migrar_carpeta_juego(*estado, j, true);
    EXPECT_EQ(estado->ajustes().nombres.at("steam:1"), "Viejo");

    // The colon turns into a space beside the one already there, hence the two spaces in the
    // folder name below. The settings keep the raw name, not the cleaned one.
    j.nombre = "Nuevo: Edición";
    savevyr::migrar_carpeta_juego(*estado, j, true);
    EXPECT_FALSE(fs::exists(raiz / "Viejo"));
    EXPECT_TRUE(fs::exists(raiz / "Nuevo  Edición" / "a.zip"));
    EXPECT_EQ(estado->ajustes().nombres.at("steam:1"), "Nuevo: Edición");
}

// When the old and the new folder both exist, a plain rename is impossible, so the contents are
// merged one by one. The copies made here differ in game id, and that decides which of them moves.
TEST_F(Carpetas, con_las_dos_carpetas_se_juntan_las_copias_propias) {
    apoyo::escribir(partidas / "a.sav", "a");
    auto propia = copias::crear_copia(*estado, raiz, "Viejo", "steam:1", {partidas.string()}, MotivoCopia::manual, {}, {});
    ASSERT_TRUE(propia.ok());
    auto ajena = copias::crear_copia(*estado, raiz, "Viejo", "steam:2", {partidas.string()}, MotivoCopia::al_cerrar, {}, {});
    ASSERT_TRUE(ajena.ok());
    fs::create_directories(raiz / "Nuevo");
    // Takes the file name the moved copy would have, to force a clash in the target folder.
    apoyo::escribir(raiz / "Nuevo" / propia->archivo, "ocupado");
    fs::create_directories(raiz / "Viejo" / "Huecos");
    // Records the old name, without which the migration would not know that "Viejo" belongs to
    // this game.
    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.nombres["steam:1"] = "Viejo"; }).ok());

    savevyr::migrar_carpeta_juego(*estado, juego("steam:1", "Nuevo"), true);
    // Drops the four characters of ".zip" so that the number can go before the extension. The file
    // already there keeps its contents.
    auto base = propia->archivo.substr(0, propia->archivo.size() - 4);
    EXPECT_TRUE(fs::exists(raiz / "Nuevo" / (base + " (2).zip")));
    EXPECT_EQ(apoyo::leer(raiz / "Nuevo" / propia->archivo), "ocupado");
    EXPECT_TRUE(fs::exists(raiz / "Viejo" / ajena->archivo)) << "a copy of another game stays";
    EXPECT_TRUE(fs::exists(raiz / "Nuevo" / "Huecos"));
    EXPECT_TRUE(fs::exists(raiz / "Viejo")) << "not empty: kept";
    EXPECT_EQ(estado->ajustes().nombres.at("steam:1"), "Nuevo");
}

// Names that differ only in case mean the same folder, so nothing moves and only the recorded name
// changes. Lookups ignore case too: both the folder query and the listing find "halo" when asked
// for "HALO".
TEST_F(Carpetas, cambiar_solo_mayusculas_no_mueve_nada) {
    fs::create_directories(raiz / "halo");
    apoyo::escribir(raiz / "halo" / "a.zip", "x");
    EXPECT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.nombres["steam:1"] = "halo"; }).ok());
    auto j = juego("steam:1", "HALO");
    savevyr::migrar_carpeta_juego(*estado, j, true);
    EXPECT_TRUE(fs::exists(raiz / "halo" / "a.zip"));
    EXPECT_EQ(estado->ajustes().nombres.at("steam:1"), "HALO");
    EXPECT_EQ(savevyr::carpeta_copias_juego(*estado, j), raiz / "halo");
    EXPECT_EQ(copias::listar_copias(raiz, "HALO").size(), 1u);
}

TEST_F(Carpetas, carpeta_existente_para_el_explorador) {
    auto j = juego("steam:1", "Juego Nuevo");
    EXPECT_FALSE(fs::exists(raiz));
    // The game has no folder yet, so the answer falls back to the root, which the call itself
    // creates. The game folder is returned once it exists, and a null game gives the root.
    EXPECT_EQ(savevyr::carpeta_copias_existente(*estado, &j), raiz);
    EXPECT_TRUE(fs::is_directory(raiz));
    fs::create_directories(raiz / "Juego Nuevo");
    EXPECT_EQ(savevyr::carpeta_copias_existente(*estado, &j), raiz / "Juego Nuevo");
    EXPECT_EQ(savevyr::carpeta_copias_existente(*estado, nullptr), raiz);
}

// The list of skipped locations holds no duplicates and compares paths without regard to case.
// Taking out the last path also removes the game's key from the map, rather than leaving an empty
// list.
TEST_F(Carpetas, copiar_o_dejar_fuera_una_ubicacion) {
    biblioteca::Biblioteca b;
    b.reemplazar({juego("steam:1", "Juego")});
    std::vector<Json> eventos;
    nucleo::Suscripcion s([&](const std::string& n, const Json& c) {
        if (n == "savevyr") eventos.push_back(c);
    });
    auto r = savevyr::carpeta_copiar(*estado, b, "steam:9", "C:\\x", false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "No se encuentra el juego steam:9");

    ASSERT_TRUE(savevyr::carpeta_copiar(*estado, b, "steam:1", "C:\\Partidas\\A", false).ok());
    ASSERT_TRUE(savevyr::carpeta_copiar(*estado, b, "steam:1", "C:\\Partidas\\A", false).ok());
    EXPECT_EQ(estado->ajustes().sin_copiar.at("steam:1"), std::vector<std::string>{"C:\\Partidas\\A"});
    ASSERT_TRUE(savevyr::carpeta_copiar(*estado, b, "steam:1", "c:\\PARTIDAS\\a", true).ok());
    EXPECT_FALSE(estado->ajustes().sin_copiar.count("steam:1"));
    // One event for each successful call, including the repeated one that changed nothing; the
    // unknown game sent none.
    ASSERT_EQ(eventos.size(), 3u);
    EXPECT_EQ(eventos[0], (Json{{"id", "steam:1"}}));
}

TEST_F(Carpetas, carpeta_protegida) {
    // Documents is found through this registry value, so it has to point inside the fixture
    // machine before the paths are judged.
    maquina.registro("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Personal",
                     maquina.ruta("C:\\Users\\jugador\\Documents").string());
    // Folders shared by many programs are protected themselves, while a game's folder below them
    // is not: "Saved Games" is refused and "Saved Games\Some Game" is allowed. A few subtrees stay
    // protected at any depth shown here, such as Roaming\Microsoft. Case and slash direction make
    // no difference.
    struct Caso {
        const char* ruta;
        bool protegida;
    } casos[] = {
        {"C:\\", true},
        {"C:\\Users", true},
        {"C:\\Users\\jugador", true},
        {"C:\\Users\\jugador\\Saved Games", true},
        {"C:\\Users\\jugador\\Saved Games\\Some Game", false},
        {"C:\\Users\\jugador\\Documents", true},
        {"C:\\Users\\jugador\\Documents\\My Games\\Some Game", false},
        {"C:\\Users\\jugador\\Documents\\PowerShell\\Modules", true},
        {"C:\\Users\\jugador\\AppData\\Roaming", true},
        {"C:\\Users\\jugador\\AppData\\Roaming\\Some Studio\\Game", false},
        {"C:\\Users\\jugador\\AppData\\Roaming\\Microsoft\\Algo", true},
        {"C:\\Users\\jugador\\AppData\\Roaming\\com.vornelle.kestrun\\x", true},
        {"C:\\Users\\jugador\\AppData\\LocalLow", true},
        {"C:\\Users\\jugador\\AppData\\LocalLow\\Estudio\\Juego", false},
        {"c:/users/jugador/DOCUMENTS", true},
    };
    for (const auto& c : casos) {
        auto p = maquina.ruta(c.ruta);
        EXPECT_EQ(savevyr::seguro::carpeta_protegida(p), c.protegida) << c.ruta;
    }
    EXPECT_TRUE(savevyr::seguro::carpeta_protegida("/"));
    EXPECT_TRUE(savevyr::seguro::carpeta_protegida("/usr/share"));
    EXPECT_TRUE(savevyr::seguro::carpeta_protegida("/etc"));
    EXPECT_FALSE(savevyr::seguro::carpeta_protegida(""));
}

// A backups folder that comes from another machine's settings is taken only if it is an absolute
// path on a drive present here and outside protected places. Variables are not expanded.
TEST_F(Carpetas, carpeta_de_copias_de_otra_maquina) {
    maquina.agregar_unidad('D');
    struct Caso {
        const char* texto;
        bool aceptada;
    } casos[] = {
        {"D:\\Copias", true},
        {"C:\\Users\\jugador\\Documents\\Vornelle Kestrun\\Copias", true},
        {"Z:\\Copias", false},                         // no such drive here
        {"\\\\servidor\\compartida\\Copias", false},  // a network share
        {"Copias", false},                            // relative
        {"D:Copias", false},                          // relative to the drive's current folder
        {"%USERPROFILE%\\Copias", false},
        {"C:\\", false},
        {"C:\\Users\\jugador", false},
        {"C:\\Windows\\Copias", false},
        {"\\\\?\\D:\\Copias", false},
    };
    // Tells the check where Windows lives on the fixture machine, for the "C:\Windows\Copias"
    // case.
    maquina.variable("SystemRoot", maquina.ruta("C:\\Windows").string());
    for (const auto& c : casos) {
        auto r = savevyr::carpeta_de_otra_maquina(c.texto);
        EXPECT_EQ(r.has_value(), c.aceptada) << c.texto;
    }
    // The accepted value comes back as this machine's real path, not as the text given.
    EXPECT_EQ(savevyr::carpeta_de_otra_maquina("D:\\Copias"), maquina.ruta("D:\\Copias").string());
}

}  // namespace
