// The resolver's sources one by one: engine guesses, name variants, learned locations, folders and
// registry keys found by name, configuration files and the candidate checks.
#include <fstream>

#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "savevyr/bd/adivinar.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/config.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/bd/por_nombre.hpp"
#include "savevyr/rutas.hpp"
#include "savevyr/seguro.hpp"
#include "ubicaciones_apoyo.hpp"

using namespace prueba_ubicaciones;
using S = std::vector<std::string>;

namespace {

// These tests lay out files, folders and registry keys on a simulated Windows machine, call one
// source of save locations and compare what it finds, with real paths turned back into Windows
// text. Several sources remember their answers for a time measured on the machine's clock. A test
// that changes the disk or registry between two calls therefore moves maquina.reloj() forward
// before it expects the change to show. Learned data is reached through contexto, either under its
// lock or through the JSON file behind it.
class Fuentes : public Ubicaciones {
protected:
    // "origen ruta" of a guess, paths as Windows text.
    S adivinar(const biblioteca::Juego& j) {
        S r;
        // The placeholders are read again on every call, so folder variables set by a test
        // beforehand take effect here.
        auto a = bd::adivinar_ubicaciones(*contexto, j, bd::marcadores_ruta());
        for (const auto& u : a.ubicaciones) r.push_back(u.origen + " " + windows(u.ruta.string()));
        // The registry key is held apart from the locations and comes last here, with the word
        // "clave" in place of an origin.
        if (a.clave_registro) r.push_back("clave " + *a.clave_registro);
        return r;
    }
    S textos(const std::vector<fs::path>& v) {
        S r;
        for (const auto& p : v) r.push_back(windows(p.string()));
        return r;
    }
};

// The expected variants are in alphabetical order. "Grand Theft Auto V" gives its joined words and
// its initials gtav, "GOTY" gives the short and the spelled-out form, and "Juego Remastered" also
// gives the name without the edition word. "Ab" gives nothing, being as short as the "ab" that
// counts as generic below; a name like that would match unrelated folders.
TEST(Nombres, variantes_y_nombres_genericos) {
    struct Caso {
        const char* nombre;
        biblioteca::Tienda tienda;
        const char* id_tienda;
        S esperado;
    } casos[] = {
        {"Grand Theft Auto V", biblioteca::Tienda::steam, "1", {"grandtheftautov", "gtav"}},
        {"GOTY", biblioteca::Tienda::steam, "1", {"gameoftheyear", "goty"}},
        {"Juego Remastered", biblioteca::Tienda::gog, "1", {"juego", "juegoremastered"}},
        {"Red Dead Redemption 2", biblioteca::Tienda::rockstar, "RDR2", {"rdr2", "reddeadredemption2"}},
        {"Ab", biblioteca::Tienda::steam, "1", {}},
    };
    for (const auto& c : casos) {
        biblioteca::Juego j;
        j.nombre = c.nombre;
        j.tienda = c.tienda;
        j.id_tienda = c.id_tienda;
        EXPECT_EQ(bd::nombre_normalizado(j), c.esperado) << c.nombre;
    }
    for (const char* g : {"DefaultCompany", "Win64", "ab", "", "New Unity Project"}) EXPECT_TRUE(bd::es_nombre_generico(g)) << g;
    EXPECT_FALSE(bd::es_nombre_generico("Hollow Knight"));
    // The check takes the file name from a full path with either kind of slash, and ignores letter
    // case, as the .EXE shows.
    EXPECT_TRUE(bd::es_exe_generico("C:\\Juegos\\X\\UnityCrashHandler64.EXE"));
    EXPECT_FALSE(bd::es_exe_generico("C:/Juegos/X/Estrella.exe"));
    for (const char* r : {"NVIDIA Corporation", "Battle.net", "My Games", "Saves"}) EXPECT_TRUE(bd::es_carpeta_ruido(r)) << r;
    EXPECT_FALSE(bd::es_carpeta_ruido("Estrella Lejana"));
}

TEST_F(Fuentes, motores_unity_unreal_y_clave) {
    // The first line of app.info is the studio and the second the product; together they name the
    // folder below LocalLow and the key below HKCU\Software. Windows line endings must not end up
    // in the names.
    archivo("C:\\Juegos\\U\\Juego_Data\\app.info", "Estudio\r\nProducto Real\r\n");
    archivo("C:\\Juegos\\U\\Otro_Data\\app.info", "Otro\nSegundo\n");
    // The "_Data" ending is compared with its case: Raro_data has a well-formed app.info and its
    // LocalLow folder exists, yet no guess comes from it.
    archivo("C:\\Juegos\\U\\Raro_data\\app.info", "Raro\nNo Cuenta\n");
    // Whatever the case on disk, the folder is found.
    carpeta("C:\\Users\\jugador\\AppData\\LocalLow\\estudio\\producto real");
    carpeta("C:\\Users\\jugador\\AppData\\LocalLow\\Raro\\No Cuenta");
    // The value sits in a subkey. That is enough for the product key to count as filled, and the
    // product key is the one reported, not the subkey.
    maquina.registro("HKCU\\Software\\Estudio\\Producto Real\\sub", "v", "1");
    maquina.clave("HKCU\\Software\\Otro\\Segundo\\vacia");  // a key with nothing in it is never chosen
    carpeta("C:\\Juegos\\U\\Binaries\\Win64");  // the install folder itself: no Unreal guess
    carpeta("C:\\Juegos\\U\\Engine\\Binaries\\Win64");
    // The folder above Binaries\Win64 gives the project name, here Tormenta. It is looked up under
    // Local and also under Documents\My Games, so one project yields two locations.
    carpeta("C:\\Juegos\\U\\Tormenta\\Binaries\\Win64");
    carpeta("C:\\Users\\jugador\\AppData\\Local\\Tormenta\\Saved\\SaveGames");
    carpeta("C:\\Users\\jugador\\Documents\\My Games\\Tormenta\\Saved\\SaveGames");
    // The scan follows the system's listing order: compared as a set.
    auto r = adivinar(juego("steam:1", "U", ruta("C:\\Juegos\\U").string()));
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, (S{"clave HKCU\\Software\\Estudio\\Producto Real",
                    "unity C:\\Users\\jugador\\AppData\\LocalLow\\estudio\\producto real",
                    "unreal C:\\Users\\jugador\\AppData\\Local\\Tormenta\\Saved\\SaveGames",
                    "unreal C:\\Users\\jugador\\Documents\\My Games\\Tormenta\\Saved\\SaveGames"}));
}

TEST_F(Fuentes, app_info_y_save_directory_leidos_con_limites) {
    // Both names become parts of a path, so a slash or ".." makes the whole text invalid, as does
    // a missing second line. The length limit lies between 119 characters, accepted, and 120,
    // refused. Spaces and tabs around a name are trimmed before it is judged.
    struct Caso {
        std::string texto;
        bool valido;
    } casos[] = {
        {"Estudio\nJuego", true},          {"Solo una linea", false},        {"Est/udio\nJuego", false},
        {"Estudio\n" + std::string(120, 'a'), false}, {"Estudio\n" + std::string(119, 'a'), true},
        {"..\nJuego", false},              {" Estudio \n\tJuego\t\n", true},
    };
    for (const auto& c : casos) EXPECT_EQ(bd::leer_app_info(c.texto).has_value(), c.valido) << c.texto;
    // There are three outcomes to keep apart: a usable name, an empty string when save_directory
    // is mentioned but its value can't be used, and nullopt when the setting isn't there at all.
    // The value becomes a single folder name under RenPy, so separators, drive letters, wildcards
    // and control characters are refused. A leading dot alone is fine, as in ".config-1.2".
    struct Dir {
        const char* texto;
        std::optional<std::string> esperado;
    } dirs[] = {
        {"define config.save_directory = \"Mi-Juego-123\"\n", "Mi-Juego-123"},
        {"  config.save_directory = 'x'", "x"},
        {"define config.save_directory = None", ""},
        {"define config.save_directory = \"a/b\"", ""},
        {"define config.save_directory = \"..x\"", ""},
        // The folder itself, or a name Windows resolves to it or above it.
        {"define config.save_directory = \".\"", ""},
        {"define config.save_directory = '. '", ""},
        {"define config.save_directory = \"...\"", ""},
        {"define config.save_directory = \"a\tb\"", ""},
        {"define config.save_directory = \"a*\"", ""},
        {"define config.save_directory = \"C:x\"", ""},
        {"define config.save_directory = \".config-1.2\"", ".config-1.2"},
        {"define config.save_directory", ""},
        {"define config.name = \"x\"", std::nullopt},
    };
    for (const auto& d : dirs) EXPECT_EQ(bd::leer_save_directory(d.texto), d.esperado) << d.texto;
}

TEST_F(Fuentes, motores_renpy_rpgmaker_gamemaker_y_godot) {
    // Ren'Py with an accepted save directory: that folder, even before it exists; no name match.
    carpeta("C:\\Juegos\\R\\renpy");
    archivo("C:\\Juegos\\R\\game\\options.rpy", "define config.save_directory = \"Novela-1234\"\n");
    carpeta("C:\\Juegos\\R\\game\\saves");
    // This folder matches the game's name once its numeric suffix is dropped, so it would appear
    // in the result if the declared directory did not take precedence.
    carpeta("C:\\Users\\jugador\\AppData\\Roaming\\RenPy\\Novela Visual-99");
    EXPECT_EQ(adivinar(juego("itch:r", "Novela Visual", ruta("C:\\Juegos\\R").string())),
              (S{"renpy C:\\Juegos\\R\\game\\saves", "renpy C:\\Users\\jugador\\AppData\\Roaming\\RenPy\\Novela-1234"}));
    // Refused value: the name match, with and without the numeric suffix.
    archivo("C:\\Juegos\\R2\\game\\options.rpy", "define config.save_directory = None\n");
    carpeta("C:\\Juegos\\R2\\renpy");
    carpeta("C:\\Users\\jugador\\AppData\\Roaming\\RenPy\\Novela Visual");
    carpeta("C:\\Users\\jugador\\AppData\\Roaming\\RenPy\\Novela-Visual");  // hyphen and letters: compared whole
    // The three are "Novela Visual", "Novela-Visual" and "Novela Visual-99", the last left from
    // the first half of the test. R2 has no game\saves folder, so nothing from the install folder
    // is added, and Novela-1234 was never created.
    auto r2 = adivinar(juego("itch:r2", "Novela Visual", ruta("C:\\Juegos\\R2").string()));
    EXPECT_EQ(r2.size(), 3u) << ::testing::PrintToString(r2);

    // This install folder carries the marks of three engines at once, and each contributes its own
    // guess; finding one engine doesn't stop the search for the others.
    archivo("C:\\Juegos\\M\\www\\js\\rpg_core.js");
    carpeta("C:\\Juegos\\M\\www\\save");
    archivo("C:\\Juegos\\M\\data.win");
    archivo("C:\\Juegos\\M\\Aventura.exe");
    // A generic program name must not lead to a folder: Local\game exists below, yet only
    // Aventura.exe yields a GameMaker location.
    archivo("C:\\Juegos\\M\\game.exe");
    carpeta("C:\\Users\\jugador\\AppData\\Local\\Aventura");
    carpeta("C:\\Users\\jugador\\AppData\\Local\\game");
    // The name of the .pck file is matched to the Godot folder without regard to case: pozo finds
    // Pozo, and the result keeps the folder's spelling.
    archivo("C:\\Juegos\\M\\pozo.pck");
    carpeta("C:\\Users\\jugador\\AppData\\Roaming\\Godot\\app_userdata\\Pozo");
    EXPECT_EQ(adivinar(juego("itch:m", "Mezcla", ruta("C:\\Juegos\\M").string())),
              (S{"rpgmaker C:\\Juegos\\M\\www\\save", "gamemaker C:\\Users\\jugador\\AppData\\Local\\Aventura",
                 "godot C:\\Users\\jugador\\AppData\\Roaming\\Godot\\app_userdata\\Pozo"}));
}

// The fingerprints are found from the install folder's listings whatever their letter case, the
// written name winning over another spelling, and through a linked folder as the system walks it.
TEST_F(Fuentes, huellas_de_motor_sin_mayusculas_y_a_traves_de_enlaces) {
    struct Caso {
        const char* id;
        std::vector<const char*> carpetas, archivos;
        S esperado;
    };
    // The expected paths carry the spelling found on disk, not the one the engine normally uses.
    // Case c has its scripts and SAVE directly in the install folder, without www, and is still
    // recognised through RMMZ_Core.js.
    const std::vector<Caso> casos = {
        {"itch:a", {"C:\\Juegos\\A\\WWW\\Js", "C:\\Juegos\\A\\WWW\\Save"}, {}, {"rpgmaker C:\\Juegos\\A\\WWW\\Save"}},
        // Two spellings of one name: the written one is taken, as the file layer takes it.
        {"itch:b", {"C:\\Juegos\\B\\WWW\\js", "C:\\Juegos\\B\\www\\js", "C:\\Juegos\\B\\www\\save"}, {},
         {"rpgmaker C:\\Juegos\\B\\www\\save"}},
        {"itch:c", {"C:\\Juegos\\C\\SAVE"}, {"C:\\Juegos\\C\\JS\\RMMZ_Core.js"}, {"rpgmaker C:\\Juegos\\C\\SAVE"}},
        // A file where a folder is expected is no fingerprint.
        {"itch:d", {}, {"C:\\Juegos\\D\\www\\js", "C:\\Juegos\\D\\Renpy", "C:\\Juegos\\D\\game\\x.rpy"}, {}},
        {"itch:e", {"C:\\Juegos\\E\\RenPy", "C:\\Juegos\\E\\Game\\Saves"}, {}, {"renpy C:\\Juegos\\E\\Game\\Saves"}},
        {"itch:f", {"C:\\Juegos\\F\\Lluvia\\BINARIES\\win64", "C:\\Users\\jugador\\AppData\\Local\\Lluvia\\Saved\\SaveGames"},
         {}, {"unreal C:\\Users\\jugador\\AppData\\Local\\Lluvia\\Saved\\SaveGames"}},
    };
    for (const auto& c : casos) {
        for (const char* x : c.carpetas) carpeta(x);
        for (const char* x : c.archivos) archivo(x);
        // The character at index 5 follows "itch:", so "itch:a" gives C:\Juegos\A. A new case
        // needs an id of this form and folders under the matching capital letter.
        const std::string inst = "C:\\Juegos\\" + std::string(1, static_cast<char>(std::toupper(c.id[5])));
        // No folder laid out here is called "Sin Nombre", so a result can come only from the
        // engine's fingerprint and not from the game's name.
        EXPECT_EQ(adivinar(juego(c.id, "Sin Nombre", ruta(inst).string())), c.esperado) << c.id;
    }
    // RPG Maker's scripts in a linked folder: the link is walked through to the script.
    archivo("C:\\Otra\\scripts\\rpg_core.js");
    carpeta("C:\\Juegos\\G\\save");
    // Only the scripts lie behind the link. The save folder expected below is the one in the
    // install folder itself.
    fs::create_directory_symlink(ruta("C:\\Otra\\scripts"), ruta("C:\\Juegos\\G\\js"));
    EXPECT_EQ(adivinar(juego("itch:g", "Sin Nombre", ruta("C:\\Juegos\\G").string())), (S{"rpgmaker C:\\Juegos\\G\\save"}));
}

TEST_F(Fuentes, adivinanzas_en_cache_diez_minutos) {
    const auto j = juego("steam:2", "Cache", ruta("C:\\Juegos\\C").string());
    carpeta("C:\\Juegos\\C\\www\\js");
    // There is www\js but no save folder yet, so the answer is empty. An empty answer is
    // remembered like a filled one, which the next check relies on.
    EXPECT_TRUE(adivinar(j).empty());
    carpeta("C:\\Juegos\\C\\www\\save");
    EXPECT_TRUE(adivinar(j).empty()) << "within 600 s the first answer stands";
    // Exactly 600 s is already enough for a fresh scan; the limit itself no longer counts as
    // inside the period.
    maquina.reloj().avanzar(std::chrono::seconds(600));
    EXPECT_EQ(adivinar(j), (S{"rpgmaker C:\\Juegos\\C\\www\\save"}));
    EXPECT_TRUE(adivinar(juego("steam:3", "Sin", ruta("C:\\No\\Hay").string())).empty());
}

TEST_F(Fuentes, ubicaciones_aprendidas_por_frecuencia_nombre_y_ruido) {
    const auto a = carpeta("C:\\Datos\\A").string();
    const auto b = carpeta("C:\\Datos\\B").string();
    const auto temp = carpeta("C:\\Datos\\Temp").string();
    const auto nombre = carpeta("C:\\Datos\\Star Harbor").string();
    const auto compartida = carpeta("C:\\Datos\\Compartida").string();
    const auto ruidosa = carpeta("C:\\Datos\\Ruidosa").string();
    {
        // The guard g lives in its own block, so the lock is released before
        // ubicaciones_aprendidas reads the same data.
        auto g = contexto->bloquear_aprendido();
        auto& d = g.datos.juegos["gog:s"];
        d.sesiones = 10;
        // With 10 sessions, A seen in 4 is dropped and B seen in 5 is kept, so half the sessions
        // is enough. Star Harbor needs just 1 because its folder bears the game's name. The other
        // three reach 10 of 10 and still drop out: Temp by its name, Compartida because two games
        // own it, and Ruidosa because it was noted as noise on two dates.
        d.carpetas = {{a, 4}, {b, 5}, {temp, 10}, {nombre, 1}, {compartida, 10}, {ruidosa, 10}};
        // An entry that merely begins with B's path must not exclude B: no_son is compared by
        // whole path, not by prefix.
        d.no_son.insert(nucleo::texto::minusculas(b) + "x");
        // Owners and noise are stored under the lower-cased path, while carpetas keeps the path as
        // written. An entry stored here with capitals would not follow that form.
        g.datos.duenos[nucleo::texto::minusculas(compartida)] = {"gog:s", "gog:t"};
        g.datos.ruido[nucleo::texto::minusculas(ruidosa)] = {"2024-01-01", "2024-01-02"};
    }
    EXPECT_EQ(textos(bd::ubicaciones_aprendidas(*contexto, juego("gog:s", "Star Harbor"))),
              (S{"C:\\Datos\\B", "C:\\Datos\\Star Harbor"}));
    {
        auto g = contexto->bloquear_aprendido();
        // Declared folders are kept lower-cased and match the learned path in any case.
        g.datos.juegos["gog:s"].no_son.insert(nucleo::texto::minusculas(b));
    }
    EXPECT_EQ(textos(bd::ubicaciones_aprendidas(*contexto, juego("gog:s", "Star Harbor"))), (S{"C:\\Datos\\Star Harbor"}));
}

TEST_F(Fuentes, aprendido_json_dañado_se_aparta) {
    const auto ruta_a = *contexto->ruta_aprendido();
    // The same key twice counts as damage, although many JSON readers would quietly keep one of
    // the two. The file is then renamed rather than overwritten, so its content remains available.
    apoyo::escribir(ruta_a, R"({"juegos":{},"juegos":{}})");
    EXPECT_TRUE(contexto->bloquear_aprendido().datos.juegos.empty());
    EXPECT_FALSE(fs::exists(ruta_a));
    bool apartado = false;
    // rfind with position 0 tests for a prefix, so the end of the new file name is left open.
    for (const auto& e : fs::directory_iterator(ruta_a.parent_path()))
        apartado |= e.path().filename().string().rfind("aprendido.json.dañado", 0) == 0;
    EXPECT_TRUE(apartado);

    // Round trip, and a missing "sesiones" reads as 0.
    auto leido = bd::leer_aprendido(ruta_a);
    apoyo::escribir(ruta_a, R"({"juegos":{"x":{"carpetas":{"C:\\a":2}}}})");
    leido = bd::leer_aprendido(ruta_a);
    EXPECT_EQ(leido.juegos["x"].sesiones, 0u);
    EXPECT_EQ(leido.juegos["x"].carpetas["C:\\a"], 2u);
    // Each text is damaged in one way: a count of 2^32, one more than 32 bits can hold; a negative
    // count; a list where an object belongs; a string where a list of owners belongs; and text
    // after the end of the document. One bad value rejects the whole file, so nothing half-read is
    // used.
    for (const char* malo : {R"({"juegos":{"x":{"sesiones":4294967296}}})", R"({"juegos":{"x":{"sesiones":-1}}})",
                             R"({"juegos":[]})", R"({"duenos":{"a":"b"}})", R"({} x)"}) {
        apoyo::escribir(ruta_a, malo);
        EXPECT_TRUE(bd::leer_aprendido(ruta_a).juegos.empty()) << malo;
        EXPECT_FALSE(fs::exists(ruta_a)) << malo;
    }
}

// The file's text is compared character for character, so this fixes the order of the fields, the
// lack of spaces and the rule that empty lists are written too. Entries are added out of order on
// purpose: steam:2 comes before gog:1 here, and after it in the file.
TEST_F(Fuentes, aprendido_json_compacto_con_claves_ordenadas_y_todas_las_carpetas) {
    bd::Aprendido a;
    auto& b = a.juegos["steam:2"];
    b.sesiones = 1;
    b.carpetas = {{"/j/b", 1}};
    auto& x = a.juegos["gog:1"];
    x.sesiones = 3;
    // The quotation mark must be escaped in a key as well as in a value. Its code, 0x22, is below
    // that of "a", so this folder is written first of the three.
    x.carpetas = {{"/j/z", 2}, {"/j/a", 3}, {"/j/\"q\"", 1}};
    x.con_partida = {"/j/z", "/j/a"};
    x.claves = {"HKCU\\Software\\X"};
    a.duenos = {{"/j/z", {"gog:1", "steam:2"}}, {"/j/a", {"gog:1"}}};
    a.ruido = {{"/tmp/r", {"2024-01-01", "2024-01-02"}}};
    const auto ruta_a = *contexto->ruta_aprendido();
    bd::guardar_aprendido(*contexto, a);
    EXPECT_EQ(apoyo::leer(ruta_a),
              R"({"juegos":{"gog:1":{"sesiones":3,"carpetas":{"/j/\"q\"":1,"/j/a":3,"/j/z":2},"con_partida":["/j/a","/j/z"],)"
              R"("no_son":[],"por_proceso":[],"solo_config":[],"archivos_config":[],"claves":["HKCU\\Software\\X"]},)"
              R"("steam:2":{"sesiones":1,"carpetas":{"/j/b":1},"con_partida":[],"no_son":[],"por_proceso":[],)"
              R"("solo_config":[],"archivos_config":[],"claves":[]}},)"
              R"("duenos":{"/j/a":["gog:1"],"/j/z":["gog:1","steam:2"]},"ruido":{"/tmp/r":["2024-01-01","2024-01-02"]}})");

    // Many folders: every one is written once and read back with its count and owners.
    bd::Aprendido grande;
    auto& g = grande.juegos["gog:9"];
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const std::string t = "/j/carpeta" + std::to_string(i);
        // The first folder gets a count of 0. The maps are compared whole below, so an entry with
        // a zero count must survive the round trip too.
        g.carpetas[t] = i;
        grande.duenos[t] = {"gog:9"};
    }
    bd::guardar_aprendido(*contexto, grande);
    auto leido = bd::leer_aprendido(ruta_a);
    // The lookup with [] would add a missing game, so the number of games is asserted first.
    ASSERT_EQ(leido.juegos.size(), 1u);
    EXPECT_EQ(leido.juegos["gog:9"].carpetas, g.carpetas);
    EXPECT_EQ(leido.duenos, grande.duenos);
}

TEST(ObservarPartida, nombres_que_parecen_partidas) {
    // SGTA followed by digits is a save, and so is a name with folders before it or in capitals.
    for (const char* s : {"SGTA50000", "GTA3sf1.b", "quickslot.dat", "save.sav", "user.profile", "a/b/SAVE_1.dat"})
        EXPECT_TRUE(savevyr::rutas::parece_partida(s)) << s;
    // SGTA alone lacks the digits and SGTA5000a has a letter after them. "profile" counts as an
    // ending, as in user.profile above, but not as the whole name.
    for (const char* s : {"SGTA", "SGTA5000a", "settings.ini", "profile"}) EXPECT_FALSE(savevyr::rutas::parece_partida(s)) << s;
}

TEST_F(Fuentes, carpetas_por_nombre) {
    archivo("C:\\Users\\jugador\\Documents\\My Games\\The Long Road\\s.dat");
    // The match may lie one folder down, here inside "Editor", and a leading "The" in the game's
    // name may be missing from the folder's.
    archivo("C:\\Users\\jugador\\Documents\\Editor\\Long Road\\s.dat");
    // Folder and subfolder both match; the result holds just the outer one, which already contains
    // the inner.
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\LongRoad\\LongRoad\\s.dat");
    archivo("C:\\Users\\jugador\\AppData\\Local\\LongRoad\\Saved\\SaveGames\\s.sav");
    // A matching folder needs something that could be a save. This one holds a crash dump and a
    // log, so it is left out.
    archivo("C:\\Users\\jugador\\Saved Games\\Long Road\\crash.dmp");
    archivo("C:\\Users\\jugador\\Saved Games\\Long Road\\logs\\a.log");
    // The file lies four folders below the match, which is deeper than the search for contents
    // goes, so the folder counts as having none.
    archivo("C:\\Users\\jugador\\AppData\\LocalLow\\Long Road\\a\\b\\c\\d\\profundo.sav");
    const auto j = juego("steam:9", "The Long Road");
    EXPECT_EQ(textos(bd::buscar_por_nombre(*contexto, j, bd::marcadores_ruta())),
              (S{"C:\\Users\\jugador\\AppData\\Local\\LongRoad\\Saved\\SaveGames",
                 "C:\\Users\\jugador\\AppData\\Roaming\\LongRoad",
                 "C:\\Users\\jugador\\Documents\\Editor\\Long Road",
                 "C:\\Users\\jugador\\Documents\\My Games\\The Long Road"}));
    // Listed once a minute: a new folder shows only after that.
    archivo("C:\\Users\\jugador\\AppData\\Roaming\\Long Road\\nuevo.sav");
    EXPECT_EQ(bd::buscar_por_nombre(*contexto, j, bd::marcadores_ruta()).size(), 4u);
    // At exactly 60 s the folders are listed again. The fifth result is the new "Long Road" in
    // Roaming, which is separate from the LongRoad beside it.
    maquina.reloj().avanzar(std::chrono::seconds(60));
    EXPECT_EQ(bd::buscar_por_nombre(*contexto, j, bd::marcadores_ruta()).size(), 5u);
}

TEST_F(Fuentes, carpetas_por_nombre_con_saved_savegames_en_cualquier_caso) {
    archivo("C:\\Users\\jugador\\AppData\\Local\\Bruma\\saved\\SAVEGAMES\\a.sav");
    // "Saved" holding saves but no SaveGames: the game's folder itself.
    archivo("C:\\Users\\jugador\\AppData\\Local\\Niebla\\Saved\\b.sav");
    // A SaveGames folder with nothing in it: no saves, even though the folder above has some.
    carpeta("C:\\Users\\jugador\\AppData\\Local\\Calima\\Saved\\SaveGames");
    archivo("C:\\Users\\jugador\\AppData\\Local\\Calima\\perfil.sav");
    // The folders for the three games are laid out before the first search, because the searches
    // share one listing for a minute and a folder added in between would be missed.
    struct Caso {
        const char* nombre;
        S esperado;
    } casos[] = {
        {"Bruma", {"C:\\Users\\jugador\\AppData\\Local\\Bruma\\saved\\SAVEGAMES"}},
        {"Niebla", {"C:\\Users\\jugador\\AppData\\Local\\Niebla"}},
        {"Calima", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(textos(bd::buscar_por_nombre(*contexto, juego("steam:1", c.nombre), bd::marcadores_ruta())), c.esperado)
            << c.nombre;
}

// The folders seen are shared for a minute on one machine, not across another profile: a search
// with other user folders lists those at once.
TEST_F(Fuentes, carpetas_por_nombre_de_otro_perfil_sin_esperar) {
    archivo("C:\\Users\\jugador\\Saved Games\\Ventisca\\a.sav");
    archivo("C:\\Users\\otra\\Saved Games\\Ventisca\\b.sav");
    const auto j = juego("steam:1", "Ventisca");
    EXPECT_EQ(textos(bd::buscar_por_nombre(*contexto, j, bd::marcadores_ruta())),
              (S{"C:\\Users\\jugador\\Saved Games\\Ventisca"}));
    // The clock stays still here on purpose: if the earlier listing were reused, jugador's folder
    // would come back instead of otra's.
    maquina.variable("USERPROFILE", ruta("C:\\Users\\otra").string());
    EXPECT_EQ(textos(bd::buscar_por_nombre(*contexto, j, bd::marcadores_ruta())),
              (S{"C:\\Users\\otra\\Saved Games\\Ventisca"}));
}

TEST_F(Fuentes, archivos_de_configuracion) {
    // An .ini file inside SaveGames is not taken as configuration. For such a location it is the
    // Config folder beside SaveGames that counts, and it appears in the result once it exists.
    archivo("C:\\P\\Saved\\SaveGames\\x.ini");
    EXPECT_TRUE(bd::archivos_config_de(*estado, ruta("C:\\P\\Saved\\SaveGames")).empty());
    carpeta("C:\\P\\Saved\\Config");
    EXPECT_EQ(textos(bd::archivos_config_de(*estado, ruta("C:\\P\\Saved\\SaveGames"))), (S{"C:\\P\\Saved\\Config"}));

    // Of these paths two remain. GAME.INI is found in capitals directly in the location, and
    // Settings is reported as a folder, without listing k.txt. In that same folder a\b,
    // settings.ini is not reported, and Prefs lies too deep.
    archivo("C:\\L\\GAME.INI");
    archivo("C:\\L\\a\\b\\Settings\\k.txt");
    archivo("C:\\L\\a\\b\\settings.ini");
    archivo("C:\\L\\a\\b\\c\\d\\Prefs\\p.txt");
    archivo("C:\\L\\viejo.bak\\config\\x");
    // The exclusions must be set before the scan: viejo.bak holds a folder called config that
    // would otherwise be a candidate.
    estado->aplicar_exclusiones_y_compresion("*.bak", "normal");
    auto l = textos(bd::archivos_config_de(*estado, ruta("C:\\L")));
    std::sort(l.begin(), l.end());
    EXPECT_EQ(l, (S{"C:\\L\\GAME.INI", "C:\\L\\a\\b\\Settings"}));

    // Of two nested locations, the inner one's paths inside the outer one are not produced twice.
    archivo("C:\\N\\fuera.ini");
    archivo("C:\\N\\in\\dentro.ini");
    EXPECT_EQ(textos(bd::configs_de_ubicaciones(*estado, {ruta("C:\\N\\in"), ruta("C:\\N")})), S{});
}

TEST_F(Fuentes, comprobaciones_de_candidatos) {
    // A path in the list doesn't exclude itself, only one that contains it does: C:\A\B lies in
    // C:\A and is refused, while C:\A passes. C:\AB passes too, since sharing the first letters
    // with C:\A doesn't put it inside that folder.
    EXPECT_FALSE(bd::fuera_de_todas({"C:\\A", "C:\\A\\B", "C:\\AB"}, "C:\\A\\B"));
    EXPECT_TRUE(bd::fuera_de_todas({"C:\\A", "C:\\A\\B", "C:\\AB"}, "C:\\A"));
    EXPECT_TRUE(bd::fuera_de_todas({"C:\\A", "C:\\A\\B", "C:\\AB"}, "C:\\AB"));

    const auto tabla = bd::tabla_marcadores(bd::marcadores_ruta());
    const std::string p = ruta("C:\\Users\\jugador\\Documents\\Juego\\76561198000000000").string();
    // The folder named with a 17-digit account number turns into <storeUserId>, so the template,
    // and the digest made from it, doesn't depend on who is playing.
    EXPECT_EQ(bd::ruta_a_plantilla(tabla, p, ""), "<winDocuments>/Juego/<storeUserId>");
    const auto j = juego("steam:1", "Juego");
    const std::unordered_set<std::string> rechazadas{bd::digesto_rechazo("<WINDOCUMENTS>/JUEGO/<STOREUSERID>")};
    EXPECT_FALSE(bd::no_rechazada(p, {}, tabla, j, rechazadas)) << "the digest is of the lower-cased template";
    // The allowed path differs from p in letter case alone and must still match. The cast to
    // unsigned char is needed because toupper is undefined for negative values.
    std::string otra_caja = p;
    for (auto& ch : otra_caja) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(bd::no_rechazada(p, {otra_caja}, tabla, j, rechazadas)) << "the allow list wins";
    EXPECT_TRUE(bd::no_rechazada("/fuera/de/todo", {}, tabla, j, rechazadas)) << "no template: it stays";

    // One value lies nine keys below Hondo and the next one eight. The count of 1 shows that the
    // eighth level is still measured and the ninth is not.
    maquina.registro("HKCU\\Software\\Hondo\\1\\2\\3\\4\\5\\6\\7\\8\\9", "v", "1");
    maquina.registro("HKCU\\Software\\Hondo\\1\\2\\3\\4\\5\\6\\7\\8", "v", "1");
    EXPECT_EQ(bd::tamano_clave_registro("HKCU\\Software\\Hondo").second, 1u) << "values 9 levels down do not count";
    // The copy writer exports a location in any letter case, so measuring it must find the same key.
    EXPECT_EQ(bd::tamano_clave_registro("hkcu\\Software\\Hondo").second, 1u);
    EXPECT_EQ(bd::tamano_clave_registro("Hkcu\\Software\\Hondo").second, 1u);
    // A key is accepted when it lies under HKCU\Software and doesn't begin with one of the
    // system's own branches there, such as Microsoft, Classes or WOW6432Node. Software itself is
    // refused because it holds the settings of many programs. The comparison ignores case, and a
    // doubled backslash doesn't get Microsoft through.
    for (const auto& [clave, ok] : std::vector<std::pair<std::string, bool>>{
             {"HKCU\\Software\\Estudio\\Juego", true}, {"HKCU\\Software\\Microsoft\\X", false},
             {"HKCU\\Software", false}, {"HKCU\\Software\\\\Microsoft", false}, {"HKLM\\Software\\Estudio", false},
             {"hkcu\\software\\classes", false}, {"HKCU\\Software\\WOW6432Node\\X", false}})
        EXPECT_EQ(static_cast<bool>(savevyr::seguro::comprobar_clave_registro(clave)), ok) << clave;
}

TEST_F(Fuentes, claves_por_nombre) {
    maquina.registro("HKCU\\Software\\Estudio\\Road Quest", "v", "1");
    maquina.registro("HKCU\\Software\\Estudio\\Otro GOTY", "v", "1");
    // Rqr is made of the initials of Road Quest Returns and has a value, yet it is not offered:
    // initials are too weak a match for a key.
    maquina.registro("HKCU\\Software\\Rqr", "v", "1");
    // This is the exact name, but the key is empty, so the filled "Road Quest", which has the
    // first words of the name, is chosen instead.
    maquina.clave("HKCU\\Software\\Estudio\\Road Quest Returns");
    maquina.registro("HKCU\\Software\\Microsoft\\Road Quest Returns", "v", "1");
    EXPECT_EQ(bd::claves_por_nombre(*contexto, juego("steam:1", "Road Quest Returns")),
              (S{"HKCU\\Software\\Estudio\\Road Quest"}));
    // An edition word at the end of the key's name doesn't prevent a match: "Otro GOTY" belongs to
    // "Otro".
    EXPECT_EQ(bd::claves_por_nombre(*contexto, juego("steam:2", "Otro")), (S{"HKCU\\Software\\Estudio\\Otro GOTY"}));

    // Another game of the library is called Road Quest: the shorter key is its own.
    biblioteca->reemplazar({juego("steam:1", "Road Quest Returns"), juego("steam:3", "Road Quest")});
    // The clock moves past a minute after the library changes, and again after the new key below,
    // so an answer kept from an earlier call can't decide the result.
    maquina.reloj().avanzar(std::chrono::seconds(61));
    EXPECT_TRUE(bd::claves_por_nombre(*contexto, juego("steam:1", "Road Quest Returns")).empty());
    EXPECT_EQ(bd::claves_por_nombre(*contexto, juego("steam:3", "Road Quest")), (S{"HKCU\\Software\\Estudio\\Road Quest"}));

    // A studio key and its game key both match: only the outer one.
    maquina.registro("HKCU\\Software\\Vela Negra\\Vela Negra", "v", "1");
    maquina.reloj().avanzar(std::chrono::seconds(61));
    EXPECT_EQ(bd::claves_por_nombre(*contexto, juego("steam:4", "Vela Negra")), (S{"HKCU\\Software\\Vela Negra"}));
}

}  // namespace
