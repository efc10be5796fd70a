/*
 * Builds a Steam installation on a simulated Windows machine and checks what the Steam reader
 * reports from it: libraries, installed and known games, the current account, play minutes,
 * artwork and compatibility prefixes. A fixture prepares folders and registry values and offers
 * writers for manifests, VDF files and images; a test writes what it needs, calls the reader and
 * compares the results. The same Estado goes into successive calls and keeps parsed tables between
 * them, so the order of writes, time stamps and reads inside a test matters. No machine or Estado
 * outlives its test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "apoyo/crecimiento.hpp"
#include "apoyo/temporal.hpp"
#include "generador_steam.hpp"
#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/steam.hpp"

namespace fs = std::filesystem;
namespace ts = tiendas::steam;
using biblioteca::Juego;
using generador::manifiesto;
using generador::sec;
using generador::txt;

namespace {

const char* kClaveSteam = "HKCU\\Software\\Valve\\Steam";

// The usual machine: Steam on C:, a second library on D:, the account 12345 signed in.
struct SteamDePrueba {
    prueba::Maquina m;
    tiendas::Estado estado;
    // Host paths for the two Windows folders, as ruta returns them. Expected values are built from
    // these and not from the Windows spelling.
    fs::path steam;
    fs::path otra;

    // The three base addresses differ so that an expected URL also tells which source answered:
    // the asset names in appinfo, the CDN fallback or the local image cache. They must be set
    // before the first read that builds a URL.
    SteamDePrueba() {
        ts::fijar_direcciones(estado, {"https://activos.prueba", "https://cdn.prueba", "steamcache://localhost"});
        steam = m.ruta("C:\\Program Files (x86)\\Steam");
        otra = m.ruta("D:\\SteamLibrary");
        fs::create_directories(steam / "steamapps");
        // D:\SteamLibrary exists on disk but Steam does not list it until a test writes
        // libraryfolders.vdf, so a test that puts manifests there has to write that file too.
        fs::create_directories(otra / "steamapps");
        m.registro(kClaveSteam, "SteamPath", "C:\\Program Files (x86)\\Steam");
        m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 12345));
    }

    // The flags are text so that malformed numbers can be written. An empty dir yields a game
    // without a folder, and extra is raw VDF spliced into the manifest, so it must bring its own
    // quotes and line ends.
    void manifiesto_en(const fs::path& biblio, const std::string& appid, const std::string& nombre,
                       const std::string& flags, const std::string& dir = "", const std::string& extra = "") {
        apoyo::escribir(biblio / "steamapps" / ("appmanifest_" + appid + ".acf"), manifiesto(appid, nombre, flags, dir, extra));
    }
    // The body is raw VDF: four backslashes in a C++ literal are two in the file and one in the
    // path once the escape is read.
    void carpetas_de_biblioteca(const std::string& cuerpo) {
        apoyo::escribir(steam / "steamapps" / "libraryfolders.vdf", "\"libraryfolders\"\n{\n" + cuerpo + "}\n");
    }
    // Replaces the account's whole file, so apps left out of the map disappear. LastPlayed is a
    // constant 1 here; the last-played time tests expect comes from the manifest.
    void localconfig(std::uint32_t cuenta, const std::map<std::string, std::string>& tiempos) {
        std::string apps;
        for (const auto& [id, t] : tiempos) apps += "\"" + id + "\" { \"Playtime\" \"" + t + "\" \"LastPlayed\" \"1\" }\n";
        apoyo::escribir(steam / "userdata" / std::to_string(cuenta) / "config" / "localconfig.vdf",
                        "\"UserLocalConfigStore\" { \"Software\" { \"valve\" { \"Steam\" { \"apps\" {\n" + apps + "} } } } }");
    }
    void appinfo(generador::AppInfo& g) { apoyo::escribir(steam / "appcache" / "appinfo.vdf", g.bytes()); }
    // Only the location of an image is checked, so its content can be any text.
    void imagen(const std::string& relativa) { apoyo::escribir(steam / "appcache" / "librarycache" / relativa, "jpg"); }
};

using lanzadores::por_id;

using lanzadores::enlace;

}  // namespace

// Two readers look at one tree. Installed games come from the manifests of every listed library;
// known games come from the numbered librarycache folders, with name and type taken from appinfo.
// Each rule for leaving a game out has an entry here, so a rule that stops working shows up as an
// extra id.
TEST(Steam, arbol_completo_da_exactamente_los_juegos_instalados_y_conocidos) {
    SteamDePrueba s;
    auto& estado = s.estado;
    // The Steam folder again (another spelling), the second library, and a drive this machine lacks.
    s.carpetas_de_biblioteca(
        "\"0\" { \"path\" \"c:/program files (x86)/steam/\" }\n"
        "\"1\" { \"path\" \"D:\\\\SteamLibrary\" \"apps\" { \"200\" \"1\" } }\n"
        "\"2\" { \"path\" \"Q:\\\\Lejos\" }\n"
        "\"3\" { \"label\" \"sin ruta\" }\n");
    const auto& C = s.steam;
    // The flags that count as installed contain 2 or 4: 1026 is 1024 + 2 and 6 is 4 + 2, while 1
    // and 0 contain neither. A leading plus is accepted, so "+6" reads as 6, but "-4", "+" and
    // "4x" are not numbers here and their games drop out.
    s.manifiesto_en(C, "10", "Juego Diez", "4", "Diez", "\t\"SizeOnDisk\"\t\t\"1000\"\n\t\"LastPlayed\"\t\t\"1700000000\"\n");
    // A size, date or play time of 0 means unknown, so all three are expected as nullopt and not
    // as zero.
    s.manifiesto_en(C, "20", "Veinte", "2", "Veinte", "\t\"SizeOnDisk\"\t\t\"0\"\n\t\"LastPlayed\"\t\t\"0\"\n");
    s.manifiesto_en(C, "30", "Treinta", "1026");
    s.manifiesto_en(C, "40", "Cuarenta", "1", "Cuarenta");
    s.manifiesto_en(C, "50", "Cincuenta", "0", "Cincuenta");
    s.manifiesto_en(C, "60", "Sesenta", "+6", "Sesenta", "\t\"SizeOnDisk\"\t\t\"+77\"\n");
    s.manifiesto_en(C, "70", "Setenta", "-4", "Setenta");
    s.manifiesto_en(C, "80", "Ochenta", "+", "Ochenta");
    s.manifiesto_en(C, "90", "Noventa", "4x", "Noventa");
    s.manifiesto_en(C, "1493710", "Proton Experimental", "4", "Proton - Experimental");
    s.manifiesto_en(C, "1628351", "Steam Linux Runtime 3.0 (sniper)", "4", "SteamLinuxRuntime_sniper");
    s.manifiesto_en(C, "228980", "Steamworks Common Redistributables", "4", "Steamworks Shared");
    s.manifiesto_en(C, "250820", "SteamVR", "4", "SteamVR");
    s.manifiesto_en(C, "4020", "Foo Dedicated Server", "4", "FooServer");
    // Stays in the list: sharing the first six letters with Proton does not make a game a tool.
    s.manifiesto_en(C, "100", "Protonic Force", "4", "Protonic");
    s.manifiesto_en(s.otra, "200", "Doscientos", "6", "Dos");
    s.manifiesto_en(s.otra, "228980", "Otro nombre", "4", "x");  // excluded by id under any name
    // Of these six files only 340 gives a game. The others have no id in the name, a further
    // extension, an upper-case extension, no name field, or text cut off after 30 bytes. In 340
    // the byte FF is not valid UTF-8 and comes out as the replacement character, EF BF BD, instead
    // of costing the game its place.
    apoyo::escribir(s.otra / "steamapps" / "appmanifest_.acf", "\"AppState\" { }");
    apoyo::escribir(s.otra / "steamapps" / "appmanifest_300.acf.bak", manifiesto("300", "Copia", "4", "x"));
    apoyo::escribir(s.otra / "steamapps" / "appmanifest_310.ACF", manifiesto("310", "Mayúsculas", "4", "x"));
    apoyo::escribir(s.otra / "steamapps" / "appmanifest_320.acf", "\"AppState\" { \"appid\" \"320\" \"StateFlags\" \"4\" }");
    apoyo::escribir(s.otra / "steamapps" / "appmanifest_330.acf", manifiesto("330", "Cortado", "4", "x").substr(0, 30));
    apoyo::escribir(s.otra / "steamapps" / "appmanifest_340.acf", "\"AppState\" { \"appid\" \"340\" \"name\" \"Bytes \xFF\" \"StateFlags\" \"4\" }");
    s.localconfig(12345, {{"10", "90"}, {"20", "0"}, {"500", "30"}});

    generador::AppInfo g(0x29);
    g.app(10, generador::app_comun("game", "Juego Diez", {sec("library_assets_full", {
        sec("library_capsule", {sec("image", {txt("english", "cap.jpg")})}),
        sec("library_hero", {sec("image", {txt("english", "hero.jpg")})})})}));
    // The type is compared without regard to case and the name is trimmed, so this is the game
    // "Quinientos". Of the entries below, 600, 700 and 800 fail on type, 900 on its server name,
    // 228980 on its id, and 950 because nothing is left after trimming.
    g.app(500, generador::app_comun("Game", "  Quinientos \t"));
    g.app(600, generador::app_comun("tool", "Herramienta"));
    g.app(700, generador::app_comun("demo", "Demo"));
    g.app(800, generador::app_comun("application", "Programa"));
    g.app(900, generador::app_comun("game", "Bar Dedicated Server"));
    g.app(228980, generador::app_comun("game", "Redistributables"));
    g.app(950, generador::app_comun("game", "   "));
    s.appinfo(g);
    // A folder here makes an app a candidate, but it also needs an appinfo entry: 1000 has none
    // and is dropped, as is foo, which is not a number. That leaves 10 and 500.
    for (const char* dir : {"10", "500", "600", "700", "800", "900", "228980", "950", "1000"})
        fs::create_directories(C / "appcache" / "librarycache" / dir);
    fs::create_directories(C / "appcache" / "librarycache" / "foo");
    s.imagen("500/library_600x900.jpg");
    // This image lies one folder deeper than the cover. The URL expected for it still reads
    // 500/library_hero.jpg, without the a1b2 part.
    s.imagen("500/a1b2/library_hero.jpg");

    auto instalados = por_id(ts::leer_biblioteca(estado));
    std::vector<std::string> ids;
    for (const auto& [id, j] : instalados) ids.push_back(id);
    // Ids are ordered as text, which puts steam:100 before steam:20.
    EXPECT_EQ(ids, (std::vector<std::string>{"steam:10", "steam:100", "steam:20", "steam:200", "steam:30",
                                             "steam:340", "steam:60"}));

    const Juego& diez = instalados["steam:10"];
    EXPECT_EQ(diez.tienda, biblioteca::Tienda::steam);
    EXPECT_EQ(diez.id_tienda, "10");
    EXPECT_EQ(diez.nombre, "Juego Diez");
    EXPECT_EQ(diez.carpeta, (C / "steamapps" / "common" / "Diez").string());
    EXPECT_EQ(diez.tamano, 1000u);
    EXPECT_EQ(diez.ultima_vez, 1700000000u);
    EXPECT_EQ(diez.minutos_tienda, 90u);
    // The file name cap.jpg comes from the library_capsule entry in appinfo and is appended to the
    // app's folder under the first base address.
    EXPECT_EQ(diez.portada, "https://activos.prueba/store_item_assets/steam/apps/10/cap.jpg");
    EXPECT_EQ(diez.fondo, "https://activos.prueba/store_item_assets/steam/apps/10/hero.jpg");
    EXPECT_TRUE(diez.instalado);
    EXPECT_EQ(enlace(diez), "steam://rungameid/10");

    const Juego& veinte = instalados["steam:20"];
    EXPECT_EQ(veinte.tamano, std::nullopt);
    EXPECT_EQ(veinte.ultima_vez, std::nullopt);
    EXPECT_EQ(veinte.minutos_tienda, std::nullopt);
    // Game 20 has neither an appinfo entry nor a local image, so both pictures use the CDN address
    // with the standard file names.
    EXPECT_EQ(veinte.portada, "https://cdn.prueba/steam/apps/20/library_600x900.jpg");
    EXPECT_EQ(veinte.fondo, "https://cdn.prueba/steam/apps/20/library_hero.jpg");
    EXPECT_EQ(instalados["steam:30"].carpeta, std::nullopt);
    EXPECT_TRUE(instalados["steam:30"].instalado);
    EXPECT_EQ(instalados["steam:60"].tamano, 77u);
    EXPECT_EQ(instalados["steam:200"].carpeta, (s.otra / "steamapps" / "common" / "Dos").string());
    EXPECT_EQ(instalados["steam:340"].nombre, "Bytes \xEF\xBF\xBD");

    auto conocidos = por_id(ts::leer_cuentas_y_juegos(estado));
    // Game 10 is in both lists: being installed does not remove it from the known games.
    ASSERT_EQ(conocidos.size(), 2u);
    const Juego& q = conocidos["steam:500"];
    EXPECT_EQ(q.nombre, "Quinientos");
    EXPECT_EQ(q.id_tienda, "500");
    EXPECT_FALSE(q.instalado);
    EXPECT_EQ(q.minutos_tienda, 30u);
    EXPECT_EQ(q.carpeta, std::nullopt);
    EXPECT_EQ(q.portada, "steamcache://localhost/500/library_600x900.jpg");
    EXPECT_EQ(q.fondo, "steamcache://localhost/500/library_hero.jpg");
    EXPECT_EQ(enlace(q), "steam://install/500");
    EXPECT_EQ(conocidos["steam:10"].minutos_tienda, 90u);
}

TEST(Steam, bibliotecas_en_las_formas_que_escriben_clientes_y_personas) {
    SteamDePrueba s;
    auto& estado = s.estado;
    const fs::path tercera = s.m.agregar_unidad('E') / "Juegos";
    fs::create_directories(tercera / "steamapps");
    const fs::path enlace = s.m.ruta("C:\\Enlace");
    fs::create_directory_symlink(s.otra, enlace);
    // The Steam folder comes first although three of the four files below never mention it, or any
    // of them by name; the others follow in file order. Every case must give exactly this vector.
    const std::vector<fs::path> todas{s.steam, s.otra, tercera};
    const std::string bom = "\xEF\xBB\xBF";
    // In the old form only numbered keys are libraries, so the two statistics values must not be
    // taken for paths. In the handwritten form the file has single backslashes, and the one before
    // the closing quote must not be read as an escaped quote, or the string would run on into the
    // next lines.
    struct Caso {
        const char* motivo;
        std::string archivo;
    } casos[] = {
        {"forma antigua: cada biblioteca es un valor bajo un número",
         "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n"
         "\t\"ContentStatsID\"\t\t\"-4352336643234\"\n"
         "\t\"1\"\t\t\"D:\\\\SteamLibrary\"\n\t\"2\"\t\t\"E:\\\\Juegos\"\n}\n"},
        {"rutas escritas a mano con barras sueltas, una al final",
         "\"libraryfolders\"\n{\n\t\"1\" { \"path\"\t\"D:\\SteamLibrary\\\"\n\t}\n"
         "\t\"2\" { \"path\"\t\"E:\\Juegos\" }\n}\n"},
        {"marca de orden de bytes al principio",
         bom + "\"libraryfolders\" { \"1\" { \"path\" \"D:\\\\SteamLibrary\" } \"2\" { \"path\" \"E:\\\\Juegos\" } }"},
        {"un enlace a una biblioteca ya vista no se repite",
         "\"libraryfolders\" { \"1\" { \"path\" \"D:\\\\SteamLibrary\" } \"2\" { \"path\" \"C:\\\\Enlace\" }"
         " \"3\" { \"path\" \"E:\\\\Juegos\" } }"},
    };
    // Each case overwrites the same file, and the last one stays in place. The manifest check
    // after the loop depends on that, because it is what lists E:\Juegos as a library.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        apoyo::escribir(s.steam / "steamapps" / "libraryfolders.vdf", c.archivo);
        EXPECT_EQ(ts::bibliotecas_steam(s.steam), todas);
    }

    // A manifest saved with a mark is still a game of the library.
    s.manifiesto_en(tercera, "30", "Treinta", "4", "Treinta");
    // Written directly because manifiesto_en has no way to put bytes in front of the manifest.
    apoyo::escribir(tercera / "steamapps" / "appmanifest_40.acf", bom + manifiesto("40", "Cuarenta", "4", "Cuarenta"));
    auto juegos = por_id(ts::leer_biblioteca(estado));
    ASSERT_EQ(juegos.size(), 2u);
    EXPECT_EQ(juegos["steam:40"].nombre, "Cuarenta");
    EXPECT_EQ(juegos["steam:40"].carpeta, (tercera / "steamapps" / "common" / "Cuarenta").string());
}

TEST(Steam, las_bibliotecas_cuestan_en_proporcion_a_su_numero) {
    SteamDePrueba s;
    const fs::path archivo = s.steam / "steamapps" / "libraryfolders.vdf";
    // The folders D:\Biblioteca0, D:\Biblioteca1 and so on are not created, and they are still
    // listed. With the Steam folder added, n entries give n + 1 libraries.
    auto preparar = [&](std::size_t n) {
        std::string t = "\"libraryfolders\"\n{\n";
        for (std::size_t i = 0; i < n; ++i)
            t += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\Biblioteca" + std::to_string(i) + "\"\n\t}\n";
        apoyo::escribir(archivo, t + "}\n");
        return n;
    };
    double razon = apoyo::razon_dieciseis_veces(200, preparar, [&](std::size_t n) {
        EXPECT_EQ(ts::bibliotecas_steam(s.steam).size(), n + 1);
    });
    // Looking for duplicates by comparing each library with all earlier ones would make the cost
    // grow with the square of their number and push the ratio past the linear limit.
    EXPECT_LT(razon, apoyo::kRazonLineal);
}

// Matching ignores case but works on whole words: "Public Test" counts at the end of a name or
// before a space, not inside "Public Testament". Proton needs a further word, so "Proton" alone is
// a game. The last name starts with a Greek sigma, which must not be folded to S.
TEST(Steam, herramientas_y_servidores_por_nombre) {
    struct Caso {
        const char* nombre;
        bool herramienta;
    } casos[] = {
        {"Proton Experimental", true},     {"Proton 8.0", true},          {"Protonic Force", false},
        {"Steam Linux Runtime 3.0 (sniper)", true}, {"Steamworks Common Redistributables", true},
        {"SteamVR", true},                 {"STEAMVR Beta", true},        {"Foo Dedicated Server", true},
        {"Bar EXPERIMENTAL SERVER tools", true}, {"X Public Test Server Y", true}, {"Arma Test Server", true},
        {"Game Public Test", true},        {"Public Testament", false},   {"Steam Deck Tour", false},
        {"Proton", false},                 {"ΣTEAMVR", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ts::es_herramienta(c.nombre), c.herramienta) << c.nombre;
}

TEST(Steam, sin_carpeta_de_steam_no_hay_juegos) {
    tiendas::Estado estado;
    prueba::Maquina m;
    EXPECT_TRUE(ts::leer_biblioteca(estado).empty());
    EXPECT_TRUE(ts::leer_cuentas_y_juegos(estado).empty());
    // A registered folder that does not exist counts as none; InstallPath is the fallback.
    m.registro(kClaveSteam, "SteamPath", "C:\\No\\Existe");
    EXPECT_EQ(ts::carpeta_steam(), std::nullopt);
    fs::create_directories(m.ruta("D:\\Steam"));
    // The SteamPath from before is still registered, so this shows that the fallback also applies
    // when the first value is present but names no existing folder.
    m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath", "D:\\Steam");
    EXPECT_EQ(ts::carpeta_steam(), m.ruta("D:\\Steam"));
}

TEST(Steam, carpeta_de_steam_tal_como_esta_escrita) {
    prueba::Maquina m;
    fs::create_directories(m.ruta("D:\\%STEAM%"));
    // D:\Otra is what %STEAM% would expand to and also the fallback folder. Expanding the value or
    // skipping it would therefore both give an existing but wrong folder, and the comparison would
    // fail.
    fs::create_directories(m.ruta("D:\\Otra"));
    m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath", "D:\\Otra");
    m.variable("STEAM", "Otra");
    // An expandable value is used as stored: its variables are not replaced.
    m.registro(kClaveSteam, plataforma::Valor::expand_sz("SteamPath", "D:\\%STEAM%"));
    EXPECT_EQ(ts::carpeta_steam(), m.ruta("D:\\%STEAM%"));
    // A list of one folder names that folder; a number is no folder at all.
    m.registro(kClaveSteam, plataforma::Valor::multi_sz("SteamPath", {"D:\\%STEAM%"}));
    EXPECT_EQ(ts::carpeta_steam(), m.ruta("D:\\%STEAM%"));
    m.registro(kClaveSteam, plataforma::Valor::dword("SteamPath", 1));
    EXPECT_EQ(ts::carpeta_steam(), m.ruta("D:\\Otra"));
}

TEST(Steam, cuenta_actual_por_registro_inicio_automatico_o_carpeta_mas_reciente) {
    SteamDePrueba s;
    apoyo::escribir(s.steam / "config" / "loginusers.vdf",
                    "\"users\" {\n"
                    " \"jugadora\" { \"AccountName\" \"ana\" }\n"             // key not a number
                    " \"76561197960265727\" { \"AccountName\" \"ana\" }\n"    // below the base
                    " \"76561197960265738\" { \"AccountName\" \"ANA\" }\n"    // account 10
                    " \"76561197960265739\" { \"AccountName\" \"ana\" }\n"
                    "}\n");
    // The active account in the registry wins, although loginusers.vdf holds usable accounts.
    EXPECT_EQ(ts::usuarios_steam(s.steam), 12345u);

    s.m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 0));
    s.m.registro(kClaveSteam, "AutoLoginUser", "Ana");
    // An ActiveUser of 0 means nobody is signed in, so the automatic login name is looked up,
    // ignoring case. The account is the key minus 76561197960265728: the key ending in 738 gives
    // 10. The one ending in 739 would give 11 and matches as well, but the first usable match is
    // taken.
    EXPECT_EQ(ts::usuarios_steam(s.steam), 10u);

    s.m.registro(kClaveSteam, "AutoLoginUser", "nadie");
    // No userdata folder exists yet, so the last source, the most recent folder, has nothing to
    // offer either.
    EXPECT_EQ(ts::usuarios_steam(s.steam), std::nullopt);
    s.localconfig(7, {});
    s.localconfig(9, {});
    s.localconfig(3, {});
    fs::create_directories(s.steam / "userdata" / "99" / "config");         // no localconfig.vdf
    apoyo::escribir(s.steam / "userdata" / "anonymous" / "config" / "localconfig.vdf", "x");
    apoyo::escribir(s.steam / "userdata" / "+" / "config" / "localconfig.vdf", "x");
    // One time value is stamped on all four files to make the tie exact, which separate writes
    // would not guarantee. The two folders that are not numbers get the newest time as well, so
    // they would compete if their names were not rejected.
    auto t = fs::file_time_type::clock::now();
    for (const char* c : {"7", "9", "anonymous", "+"})
        fs::last_write_time(s.steam / "userdata" / c / "config" / "localconfig.vdf", t);
    fs::last_write_time(s.steam / "userdata" / "3" / "config" / "localconfig.vdf", t - std::chrono::hours(1));
    EXPECT_EQ(ts::usuarios_steam(s.steam), 9u);  // equal newest times: the larger id
}

TEST(Steam, tabla_de_minutos_se_relee_solo_si_cambia_el_archivo) {
    SteamDePrueba s;
    auto& estado = s.estado;
    // "+5" reads as 5, while the entry with "x" is left out of the table instead of appearing as
    // 0.
    s.localconfig(12345, {{"10", "90"}, {"20", "+5"}, {"30", "x"}});
    const fs::path archivo = s.steam / "userdata" / "12345" / "config" / "localconfig.vdf";
    auto t = ts::minutos_localconfig(estado, s.steam, 12345);
    EXPECT_EQ(t, (ts::Minutos{{"10", 90}, {"20", 5}}));

    // Same size and time: the remembered table answers.
    auto antes = fs::last_write_time(archivo);
    // 91 has as many digits as 90, so the size stays the same, and the next line restores the
    // time. The stale 90 is the expected answer.
    s.localconfig(12345, {{"10", "91"}, {"20", "+5"}, {"30", "x"}});
    fs::last_write_time(archivo, antes);
    EXPECT_EQ(ts::minutos_localconfig(estado, s.steam, 12345).at("10"), 90u);

    // The time is restored again, so the changed size alone must trigger the reread. The new table
    // replaces the old one whole: app 20 is gone.
    s.localconfig(12345, {{"10", "1000"}});
    fs::last_write_time(archivo, antes);
    EXPECT_EQ(ts::minutos_localconfig(estado, s.steam, 12345), (ts::Minutos{{"10", 1000}}));

    // An account without a file gets an empty table, not the one remembered for 12345.
    EXPECT_TRUE(ts::minutos_localconfig(estado, s.steam, 1).empty());
}

// All three account sources are empty here: ActiveUser is 0, no automatic login name is set and
// there is no userdata folder. The game is still listed, only without minutes.
TEST(Steam, sin_cuenta_ningun_juego_tiene_minutos) {
    SteamDePrueba s;
    auto& estado = s.estado;
    s.m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 0));
    s.manifiesto_en(s.steam, "10", "Diez", "4", "Diez");
    auto juegos = ts::leer_biblioteca(estado);
    ASSERT_EQ(juegos.size(), 1u);
    EXPECT_EQ(juegos[0].minutos_tienda, std::nullopt);
}

TEST(Steam, sin_appinfo_las_portadas_caen_a_la_cache_local_o_al_cdn) {
    SteamDePrueba s;
    auto& estado = s.estado;
    s.manifiesto_en(s.steam, "10", "Diez", "4", "Diez");
    s.imagen("10/library_600x900.jpg");
    auto juegos = ts::leer_biblioteca(estado);
    ASSERT_EQ(juegos.size(), 1u);
    EXPECT_EQ(juegos[0].portada, "steamcache://localhost/10/library_600x900.jpg");
    // The choice is made per picture: the cover is in the local cache, the background is not and
    // goes to the CDN.
    EXPECT_EQ(juegos[0].fondo, "https://cdn.prueba/steam/apps/10/library_hero.jpg");
    // The cache folder for app 10 exists, but without appinfo there is no name or type to make it
    // a known game.
    EXPECT_TRUE(ts::leer_cuentas_y_juegos(estado).empty());
}

TEST(Steam, la_cache_de_appinfo_se_renueva_cuando_cambia_su_fecha) {
    SteamDePrueba s;
    fs::create_directories(s.steam / "appcache" / "librarycache" / "5");
    generador::AppInfo a(0x28);
    a.app(5, generador::app_comun("game", "Antes"));
    s.appinfo(a);
    const fs::path archivo = s.steam / "appcache" / "appinfo.vdf";
    auto t = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(archivo, t);
    ASSERT_EQ(ts::info_app(s.estado, s.steam).size(), 1u);
    EXPECT_EQ(ts::info_app(s.estado, s.steam)[0].nombre, "Antes");

    generador::AppInfo b(0x28);
    b.app(5, generador::app_comun("game", "Despues"));
    s.appinfo(b);
    // "Antes" and "Despues" differ in length, so the file size changes while the time does not.
    // Unlike the minutes table, this cache goes by time alone.
    fs::last_write_time(archivo, t);
    EXPECT_EQ(ts::info_app(s.estado, s.steam)[0].nombre, "Antes");  // same time: not read again
    fs::last_write_time(archivo, t + std::chrono::minutes(1));
    EXPECT_EQ(ts::info_app(s.estado, s.steam)[0].nombre, "Despues");

    // This write gives the file the current time, later than the stamps set two hours back, so it
    // is read again. Unreadable content replaces the remembered apps with an empty list instead of
    // leaving the old ones in place.
    apoyo::escribir(archivo, "roto");
    EXPECT_TRUE(ts::info_app(s.estado, s.steam).empty());
    // urls_imagenes reports no cover here; the fallback to the local cache or the CDN shows only
    // in the games returned by leer_biblioteca.
    EXPECT_FALSE(ts::urls_imagenes(s.estado, s.steam, 5).portada.has_value());
}

TEST(Steam, imagen_local_un_nivel_mas_abajo_y_nunca_fuera_de_la_cache) {
    SteamDePrueba s;
    s.imagen("7/zz/library_600x900.jpg");
    s.imagen("7/aa/library_600x900.jpg");
    // The order of a directory listing is unspecified, so the test records it and expects the
    // image from whichever subfolder comes first, rather than assuming aa precedes zz.
    std::vector<fs::path> orden;
    for (const auto& e : fs::directory_iterator(s.steam / "appcache" / "librarycache" / "7")) orden.push_back(e.path());
    EXPECT_EQ(ts::imagen_local(s.steam, "7", "library_600x900.jpg"), orden[0] / "library_600x900.jpg");
    // An image directly in the app's folder takes precedence over those one level down.
    s.imagen("7/library_600x900.jpg");
    EXPECT_EQ(ts::imagen_local(s.steam, "7", "library_600x900.jpg"),
              s.steam / "appcache" / "librarycache" / "7" / "library_600x900.jpg");
    EXPECT_EQ(ts::imagen_local(s.steam, "8", "library_600x900.jpg"), std::nullopt);

    // From librarycache/7 three steps up lead to the Steam folder, so the first path below reaches
    // this real file. Its nullopt can then only come from the path being refused, not from a
    // missing file.
    apoyo::escribir(s.steam / "config" / "loginusers.vdf", "secreto");
    // Both parts are tested with parent steps, empty text and absolute paths. Joining an absolute
    // path with operator/ discards everything to its left, so checking for ".." alone would not
    // keep the result inside the cache.
    struct Caso {
        const char* appid;
        const char* archivo;
    } hostiles[] = {
        {"7", "../../../config/loginusers.vdf"}, {"..", "library_600x900.jpg"}, {"7/..", "x"},
        {"7", "..\\..\\x"}, {"", "library_600x900.jpg"}, {"7", ""}, {"/etc", "passwd"}, {"7", "/etc/passwd"},
    };
    for (const auto& c : hostiles)
        EXPECT_EQ(ts::imagen_local(s.steam, c.appid, c.archivo), std::nullopt) << c.appid << " " << c.archivo;
}

// Which installed games run under a compatibility tool, and where their prefix is: the client's
// tool mapping, its default tool for a game installed from its Windows build, and the tools
// that start a Linux program.
TEST(Steam, herramienta_de_compatibilidad_y_prefijo_de_cada_juego) {
    SteamDePrueba s;
    s.carpetas_de_biblioteca("\"0\" { \"path\" \"C:\\\\Program Files (x86)\\\\Steam\" }\n\"1\" { \"path\" \"D:\\\\SteamLibrary\" }\n");
    // Marks a game as installed from its Windows build. Only such games take the default tool,
    // mapping entry "0"; game 30 lacks both this block and an entry of its own, so it runs
    // natively.
    const std::string windows = "\t\"MountedConfig\"\n\t{\n\t\t\"platform_override_source\"\t\t\"windows\"\n\t}\n";
    s.manifiesto_en(s.otra, "10", "Mapeado", "4", "Mapeado");
    s.manifiesto_en(s.steam, "20", "Por defecto", "4", "PorDefecto", windows);
    s.manifiesto_en(s.steam, "30", "Nativo", "4", "Nativo");
    s.manifiesto_en(s.steam, "40", "Con runtime", "4", "ConRuntime");
    s.manifiesto_en(s.steam, "50", "Apagado", "4", "Apagado");
    s.manifiesto_en(s.otra, "60", "Prefijo antiguo", "4", "Antiguo");
    s.manifiesto_en(s.steam, "70", "Sin herramienta por defecto", "4", "SinDefecto", windows);
    // No word from the client, but the tool's prefix is there: beside the game, or in the client's
    // folder; a game the user turned the tool off for stays on the host even so.
    s.manifiesto_en(s.otra, "80", "Sin pistas", "4", "SinPistas");
    s.manifiesto_en(s.otra, "81", "Sin pistas antiguo", "4", "SinPistasAntiguo");
    s.manifiesto_en(s.steam, "82", "Sin pistas ni prefijo", "4", "SinNada");
    fs::create_directories(s.otra / "steamapps" / "compatdata" / "80" / "pfx");
    fs::create_directories(s.steam / "steamapps" / "compatdata" / "81" / "pfx");
    fs::create_directories(s.steam / "steamapps" / "compatdata" / "50" / "pfx");
    // The folder for 82 has no pfx inside, which is not enough to count as a prefix.
    fs::create_directories(s.steam / "steamapps" / "compatdata" / "82");
    // Entry 50 has an empty name, which turns the tool off and outweighs the pfx folder created
    // for it above. Entry 40 names a tool that starts Linux programs, so that game has no Windows
    // prefix.
    apoyo::escribir(s.steam / "config" / "config.vdf", R"("InstallConfigStore" { "Software" { "Valve" { "Steam" {
        "CompatToolMapping" {
            "0" { "name" "proton_experimental" "config" "" "priority" "75" }
            "10" { "name" "GE-Proton9-20" "config" "" "priority" "250" }
            "40" { "name" "steamlinuxruntime_sniper" "config" "" "priority" "250" }
            "50" { "name" "" "config" "" "priority" "250" }
            "60" { "name" "proton_8" "config" "" "priority" "250" }
            "90" { "name" "proton_9" "config" "" "priority" "250" }
        } } } } })");
    fs::create_directories(s.steam / "steamapps" / "compatdata" / "60" / "pfx");

    // The prefixes for 10, 20 and 70 are never created: when a tool is known and no prefix exists,
    // the expected path is the one beside the game. An empty tool name, as for 80 and 81, means
    // only the prefix folder gave the game away.
    struct Caso {
        const char* appid;
        std::optional<std::pair<std::string, fs::path>> esperado;
    } casos[] = {
        {"10", std::pair{std::string("GE-Proton9-20"), s.otra / "steamapps/compatdata/10/pfx"}},
        {"20", std::pair{std::string("proton_experimental"), s.steam / "steamapps/compatdata/20/pfx"}},
        {"30", std::nullopt},
        {"40", std::nullopt},
        {"50", std::nullopt},
        // Not beside the game, but in the client's folder where older clients made it.
        {"60", std::pair{std::string("proton_8"), s.steam / "steamapps/compatdata/60/pfx"}},
        {"70", std::pair{std::string("proton_experimental"), s.steam / "steamapps/compatdata/70/pfx"}},
        {"80", std::pair{std::string(), s.otra / "steamapps/compatdata/80/pfx"}},
        {"81", std::pair{std::string(), s.steam / "steamapps/compatdata/81/pfx"}},
        {"82", std::nullopt},
        {"90", std::nullopt},  // mapped, but not installed
        {"../10", std::nullopt},
        {"", std::nullopt},
        {"010", std::nullopt},
    };
    for (const auto& c : casos) {
        auto r = ts::compatibilidad(s.steam, c.appid);
        // ASSERT ends the test on a mismatch, so past the next line both optionals hold a value
        // and can be dereferenced.
        ASSERT_EQ(r.has_value(), c.esperado.has_value()) << c.appid;
        if (!r) continue;
        EXPECT_EQ(r->herramienta, c.esperado->first) << c.appid;
        EXPECT_EQ(r->prefijo, c.esperado->second) << c.appid;
    }

    // Without the client's configuration a game installed from its Windows build is told, and a
    // game whose prefix exists.
    fs::remove(s.steam / "config" / "config.vdf");
    // With the mapping gone, 10 has no Windows mark and no prefix on disk, so nothing points to a
    // tool. Game 50 goes the other way: the entry that turned its tool off is gone, and its
    // existing pfx now counts.
    EXPECT_FALSE(ts::compatibilidad(s.steam, "10").has_value());
    EXPECT_EQ(ts::compatibilidad(s.steam, "50")->prefijo, s.steam / "steamapps/compatdata/50/pfx");
    auto r = ts::compatibilidad(s.steam, "20");
    ASSERT_TRUE(r.has_value());
    // The Windows mark alone is enough for a result, but the default tool's name was in the
    // removed file, so the name is empty.
    EXPECT_EQ(r->herramienta, "");
    EXPECT_EQ(r->prefijo, s.steam / "steamapps/compatdata/20/pfx");
}
