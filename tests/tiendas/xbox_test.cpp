/*
 * Checks how Xbox games are gathered from three places: game folders listed on each drive,
 * packages in the registry, and the store's caches of what the player owns. Installed games are
 * tested with a replaced set of drives, which the fixture sets for the whole process and takes out
 * at the end. Owned games are tested with JSON files and a real SQLite database, where the order
 * of preference between sources decides titles, ids and links. As with other stores, a state
 * object keeps the last list until the files' fingerprint changes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>

#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/unidades.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/xbox.hpp"
#include "tiendas/xbox_biblioteca.hpp"

namespace fs = std::filesystem;
namespace xb = tiendas::xbox_biblioteca;
using biblioteca::Juego;

namespace {

// Low byte first, one code unit at a time: ñ is U+00F1 and becomes F1 00. A character outside the
// basic plane would pass as its two surrogates.
std::string utf16(std::u16string_view s) {
    std::string r;
    for (char16_t c : s) {
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
    }
    return r;
}

// An eight-byte header that starts with RGBX, then the folders in UTF-16, each closed by a zero
// unit. An empty folder is therefore a lone terminator.
std::string gaming_root(const std::vector<std::u16string>& carpetas) {
    std::string r = "RGBX\x01\x00\x00\x00";
    // Built from a C string, r stops at the first zero of the literal and has five bytes here;
    // this adds the zeros up to eight.
    r.resize(8);
    r[4] = 1;
    for (const auto& c : carpetas) r += utf16(c) + std::string(2, '\0');
    return r;
}

// Without app there is no executable list, and without visible no display name, so a test can
// reach the reader's fallbacks.
std::string config(const std::string& nombre, const std::string& editor, std::optional<std::string> app,
                   std::optional<std::string> visible) {
    std::string t = "<?xml version=\"1.0\"?>\n<Game configVersion=\"1\">\n  <Identity Name=\"" + nombre + "\" Publisher=\"" + editor +
                    "\" Version=\"1.0.0.0\"/>\n";
    if (app) t += "  <ExecutableList><Executable Name=\"g.exe\" Id=\"" + *app + "\"/></ExecutableList>\n";
    if (visible) t += "  <ShellVisuals DefaultDisplayName=\"" + *visible + "\" Square150x150Logo=\"x.png\"/>\n";
    return t + "</Game>\n";
}

// The family name's suffix is derived from this whole text, so a change to one character of it
// breaks the ids expected below.
const std::string kEditor = "CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US";

// Answers from two maps that a test fills, so that drive types and resource texts do not depend on
// the machine running it.
class UnidadesFijas final : public plataforma::Unidades {
public:
    std::map<char, plataforma::TipoUnidad> tipos;
    std::map<std::string, std::string> textos;
    plataforma::TipoUnidad tipo(char letra) const override {
        // A plain search, because a drive letter that was not set must be reported as having no
        // root and must not be added to the map.
        auto it = tipos.find(letra);
        return it == tipos.end() ? plataforma::TipoUnidad::sin_raiz : it->second;
    }
    std::optional<std::string> texto_indirecto(std::string_view r) const override {
        auto it = textos.find(std::string(r));
        // An unknown reference gives nothing, which stands for a resource that Windows cannot
        // resolve.
        if (it == textos.end()) return std::nullopt;
        return it->second;
    }
};

// Installs the simulated drives while it lives: C is fixed and D removable. Those two types
// matter, since a game with the same odd parts may be treated differently on each.
struct XboxDePrueba {
    prueba::Maquina m;
    // Shared with the platform layer, so a test can still change types and texts after the
    // constructor has handed it over.
    std::shared_ptr<UnidadesFijas> unidades = std::make_shared<UnidadesFijas>();
    XboxDePrueba() {
        unidades->tipos = {{'C', plataforma::TipoUnidad::fija}, {'D', plataforma::TipoUnidad::extraible}};
        plataforma::fijar_unidades(unidades);
    }
    // The drives are set for the whole process; left in place, they would reach the tests that run
    // later.
    ~XboxDePrueba() { plataforma::fijar_unidades(nullptr); }

    void juego_en(const std::string& carpeta_windows, const std::string& texto) {
        apoyo::escribir(m.ruta(carpeta_windows) / "Content" / "MicrosoftGame.config", texto);
    }
    // The key's name is the full package name, from which the reader takes the name and the
    // publisher id. The key is returned so that a test can add subkeys for the package's
    // applications.
    std::string paquete(const std::string& completo, const std::string& raiz, std::map<std::string, std::string> valores = {}) {
        const std::string clave =
            "HKCU\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository\\Packages\\" + completo;
        m.registro(clave, "PackageRootFolder", raiz);
        for (auto& [n, v] : valores) m.registro(clave, n, v);
        return clave;
    }
};

// Also checks that the launch goes through explorer.exe with a single argument. A game with a link
// instead makes std::get throw, which fails the test.
std::string argumento(const Juego& j) {
    const auto& e = std::get<biblioteca::Ejecutable>(j.lanzador);
    EXPECT_EQ(e.ruta, "explorer.exe");
    EXPECT_EQ(e.argumentos.size(), 1u);
    // An EXPECT does not stop the function, so an empty list has to be handled before the first
    // element is read.
    return e.argumentos.empty() ? "" : e.argumentos[0];
}

}  // namespace

TEST(Xbox, id_de_editor_del_nombre_de_familia) {
    EXPECT_EQ(tiendas::xbox::id_editor(kEditor), "8wekyb3d8bbwe");
    EXPECT_EQ(tiendas::xbox::id_editor(kEditor).size(), 13u);
    // The publisher's text is taken exactly: one letter in another case gives a different id.
    EXPECT_NE(tiendas::xbox::id_editor("CN=Otro"), tiendas::xbox::id_editor("CN=otro"));
}

// The value is found by searching the text, not by parsing XML. It must be closed by a quote
// inside its own tag, and entities and blanks come back as written.
TEST(Xbox, valor_de_atributo_por_busqueda_de_texto) {
    const std::string t = "<Identity Name=\"A\" Publisher=\"P\"/><Executable OtroId=\"fin\" Id=\"no\"/>";
    EXPECT_EQ(tiendas::xbox::valor_atributo(t, "Identity", "Name"), "A");
    EXPECT_EQ(tiendas::xbox::valor_atributo(t, "Executable", "Id"), "fin");  // the end of a longer attribute name matches
    EXPECT_FALSE(tiendas::xbox::valor_atributo(t, "Identity", "Version"));
    EXPECT_FALSE(tiendas::xbox::valor_atributo("<Identity Name=\"A>", "Identity", "Name"));
    EXPECT_FALSE(tiendas::xbox::valor_atributo("<Identity Name=\"A", "Identity", "Name"));
    EXPECT_EQ(tiendas::xbox::valor_atributo("<Identity Name=\" &amp; \">", "Identity", "Name"), " &amp; ");
}

TEST(Xbox, gaming_root_lista_carpetas) {
    // The odd byte at the end is half a unit and is ignored, and the empty folder is skipped.
    EXPECT_EQ(tiendas::xbox::carpetas_gaming_root(gaming_root({u"\\XboxGames", u"", u"Otra\u00f1"}) + "z"),
              (std::vector<std::string>{"\\XboxGames", "Otra\u00f1"}));
    // Four bytes are less than the header, so nothing after them may be read.
    EXPECT_TRUE(tiendas::xbox::carpetas_gaming_root("RGBX").empty());
    EXPECT_TRUE(tiendas::xbox::carpetas_gaming_root("XGBR" + utf16(u"\\x")).empty());
}

TEST(Xbox, juegos_de_las_unidades) {
    XboxDePrueba x;
    // The first two name the same folder with different slashes and must not give its games twice.
    // The third tries to climb out of the drive, and the fourth does not exist.
    apoyo::escribir(x.m.ruta("C:\\.GamingRoot"), gaming_root({u"\\XboxGames", u"/XboxGames", u"\\..\\..\\..\\Fuera", u"NoExiste"}));
    apoyo::escribir(x.m.ruta("D:\\.GamingRoot"), gaming_root({u"Juegos"}));
    x.juego_en("C:\\XboxGames\\Halo", config("Microsoft.Halo", kEditor, std::nullopt, "Halo Infinite"));
    // An ms-resource title cannot be shown as it stands, so the game ends up named Forza.
    x.juego_en("C:\\XboxGames\\Forza", config("Microsoft.Forza", kEditor, "Forza.App", "ms-resource:Titulo"));
    // Without a publisher there is no package family name, so the game is left out.
    x.juego_en("C:\\XboxGames\\SinEditor", "<Identity Name=\"X\"/>");
    // A semicolon in the package name, and in the next game a blank in the application id, are
    // characters that keep the launch from being built.
    x.juego_en("D:\\Juegos\\Raro", config("Raro;x", "CN=R", "App", "Raro"));
    x.juego_en("D:\\Juegos\\AppRara", config("Bien.Nombre", "CN=R", "App x", "App rara"));
    fs::create_directories(x.m.ruta("C:\\XboxGames\\Vacio"));
    // Beside the drive's folder, where ".." would lead if it could climb above the drive.
    apoyo::escribir(x.m.raiz() / "Fuera" / "G" / "Content" / "MicrosoftGame.config", config("Fuera", kEditor, "App", "Fuera"));

    std::map<std::string, Juego> juegos;
    // The map sorts by id, so the list below does not depend on the order in which drives and
    // folders are read.
    for (auto& j : tiendas::xbox::leer_unidades()) juegos.emplace(j.id, j);
    std::vector<std::string> ids;
    for (const auto& [id, j] : juegos) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"xbox:Bien.Nombre", "xbox:Microsoft.Forza", "xbox:Microsoft.Halo", "xbox:Raro;x"}));

    const Juego& halo = juegos["xbox:Microsoft.Halo"];
    EXPECT_EQ(halo.nombre, "Halo Infinite");
    EXPECT_EQ(halo.paquete, "Microsoft.Halo_8wekyb3d8bbwe");
    EXPECT_EQ(halo.carpeta, x.m.ruta("C:\\XboxGames\\Halo\\Content").string());
    EXPECT_TRUE(halo.instalado);
    // The configuration names no executable, so the application id falls back to Game.
    EXPECT_EQ(argumento(halo), "shell:AppsFolder\\Microsoft.Halo_8wekyb3d8bbwe!Game");
    EXPECT_EQ(std::get<biblioteca::Ejecutable>(halo.lanzador).carpeta, x.m.ruta("C:\\XboxGames\\Halo\\Content"));
    EXPECT_EQ(juegos["xbox:Microsoft.Forza"].nombre, "Forza");
    EXPECT_EQ(argumento(juegos["xbox:Microsoft.Forza"]), "shell:AppsFolder\\Microsoft.Forza_8wekyb3d8bbwe!Forza.App");
    // Found on a removable drive with parts that could change the launch: listed, never started.
    EXPECT_EQ(std::get<biblioteca::Enlace>(juegos["xbox:Raro;x"].lanzador).texto, "");
    EXPECT_EQ(std::get<biblioteca::Enlace>(juegos["xbox:Bien.Nombre"].lanzador).texto, "");
}

TEST(Xbox, unidades_de_otro_tipo_no_se_leen) {
    XboxDePrueba x;
    // The drive list and the game are both in place, so the type of the drive alone must keep them
    // from being read.
    x.unidades->tipos = {{'C', plataforma::TipoUnidad::remota}, {'D', plataforma::TipoUnidad::cdrom}};
    apoyo::escribir(x.m.ruta("C:\\.GamingRoot"), gaming_root({u"XboxGames"}));
    x.juego_en("C:\\XboxGames\\Halo", config("Microsoft.Halo", kEditor, std::nullopt, "Halo"));
    EXPECT_TRUE(tiendas::xbox::leer_unidades().empty());
}

TEST(Xbox, paquetes_registrados_que_son_juegos) {
    XboxDePrueba x;
    apoyo::escribir(x.m.ruta("C:\\.GamingRoot"), gaming_root({u"XboxGames"}));
    x.juego_en("C:\\XboxGames\\Halo", config("Microsoft.Halo", kEditor, std::nullopt, "Halo"));
    // Creates the package's folder and returns its Windows path. It is called again for the same
    // package to place files in it, which works because create_directories accepts a folder that
    // exists.
    auto raiz = [&](const std::string& n) {
        fs::create_directories(x.m.ruta("C:\\Program Files\\WindowsApps\\" + n));
        return "C:\\Program Files\\WindowsApps\\" + n;
    };
    const std::string config_ok = raiz("Juego");
    // The package's own configuration marks it as a game and supplies both the title and the
    // application id.
    apoyo::escribir(x.m.ruta(config_ok + "\\MicrosoftGame.config"), config("Juego", "CN=J", "Principal", "Juego configurado"));
    x.paquete("Juego_1.0.0.0_x64__abcdefghjkmnp", config_ok);
    auto clave = x.paquete("Recurso_1.0_x64__abcdefghjkmnp", raiz("Recurso"), {{"DisplayName", "@{Recurso?ms-resource://x}"}});
    // With no configuration file to name the application, its id comes from this subkey.
    x.m.clave(clave + "\\AppPrimera");
    apoyo::escribir(x.m.ruta(raiz("Recurso") + "\\xboxservices.config"), "{}");
    // The explicit length of 22 is 15 letters and blank, a zero and 6 more letters. It keeps the
    // part behind the zero in the string, so the reader has to cut the name there itself.
    x.unidades->textos["@{Recurso?ms-resource://x}"] = std::string("Nombre resuelto\0basura", 22);
    // No text is set for this reference, so the title falls back to the one in the configuration
    // file.
    x.paquete("NoResuelto_1_x64__abcdefghjkmnp", raiz("NoResuelto"), {{"DisplayName", "@{NoResuelto?ms-resource://y}"}});
    apoyo::escribir(x.m.ruta(raiz("NoResuelto") + "\\MicrosoftGame.config"), config("NoResuelto", "CN=J", std::nullopt, "Del archivo"));
    // A bare ms-resource title and no configuration leave just the package's name. The file that
    // marks it as a game has capitals here, and must be found all the same.
    x.paquete("MsRes_1_x64__abcdefghjkmnp", raiz("MsRes"), {{"DisplayName", "ms-resource:Nombre"}});
    apoyo::escribir(x.m.ruta(raiz("MsRes") + "\\XboxServices.config"), "{}");
    // This list in the registry is another sign of a game: the package named in it needs no file
    // in its folder.
    x.m.registro("HKLM\\SOFTWARE\\Microsoft\\GamingServices\\GameConfig\\{uno}", "Name", "Registrado");
    x.paquete("Registrado_1_x64__abcdefghjkmnp", raiz("Registrado"));
    x.paquete("NoJuego_1_x64__abcdefghjkmnp", raiz("NoJuego"));
    // Packages below the Windows folder are left out even with a game's file in them, and the
    // comparison must ignore case.
    x.paquete("Sistema_1_x64__abcdefghjkmnp", "c:\\WINDOWS\\SystemApps\\Sistema");
    fs::create_directories(x.m.ruta("C:\\Windows\\SystemApps\\Sistema"));
    apoyo::escribir(x.m.ruta("C:\\Windows\\SystemApps\\Sistema\\xboxservices.config"), "{}");
    x.paquete("Corto_1_x64__abc", raiz("Corto"));
    // The same game was already found on the drive, so this package must not add a second one.
    x.paquete("Microsoft.Halo_1_x64__8wekyb3d8bbwe", raiz("Halo2"));
    apoyo::escribir(x.m.ruta(raiz("Halo2") + "\\xboxservices.config"), "{}");
    x.paquete("SinCarpeta_1_x64__abcdefghjkmnp", "C:\\No\\Existe");

    auto juegos = tiendas::xbox::leer_instalados();
    std::vector<std::string> ids;
    for (const auto& j : juegos) ids.push_back(j.id + "=" + j.nombre);
    // Compared in the order returned: the games of the drives first, then the packages by name.
    EXPECT_EQ(ids, (std::vector<std::string>{"xbox:Microsoft.Halo=Halo", "xbox:Juego=Juego configurado", "xbox:MsRes=MsRes",
                                             "xbox:NoResuelto=Del archivo", "xbox:Recurso=Nombre resuelto",
                                             "xbox:Registrado=Registrado"}));
    std::map<std::string, Juego> por_id;
    for (auto& j : juegos) por_id.emplace(j.id, j);
    EXPECT_EQ(argumento(por_id["xbox:Juego"]), "shell:AppsFolder\\Juego_abcdefghjkmnp!Principal");
    EXPECT_EQ(argumento(por_id["xbox:Recurso"]), "shell:AppsFolder\\Recurso_abcdefghjkmnp!AppPrimera");
    // With neither configuration nor subkey, the application id is App.
    EXPECT_EQ(argumento(por_id["xbox:Registrado"]), "shell:AppsFolder\\Registrado_abcdefghjkmnp!App");
    EXPECT_EQ(por_id["xbox:Juego"].carpeta, x.m.ruta(config_ok).string());
    EXPECT_EQ(por_id["xbox:Juego"].paquete, "Juego_abcdefghjkmnp");
}

namespace {

// The paths are built from m, and db from app, so the order of these members must be kept.
struct PropiosDePrueba {
    prueba::Maquina m;
    fs::path tienda = m.ruta("C:\\Users\\jugador\\AppData\\Local\\Packages\\Microsoft.WindowsStore_8wekyb3d8bbwe\\LocalCache");
    // Not created by the constructor. Whether this folder exists decides the link of an owned
    // game: to the Xbox app if it does, to the store if not.
    fs::path app = m.ruta("C:\\Users\\jugador\\AppData\\Local\\Packages\\Microsoft.GamingApp_8wekyb3d8bbwe");
    fs::path db = app / "LocalState" / "AsyncCache.db";

    PropiosDePrueba() {
        fs::create_directories(tienda);
    }

    // Starts the file with a byte order mark, which the reader must skip before parsing the JSON.
    void derechos(const std::string& archivo, const Json& lista) {
        apoyo::escribir(tienda / (archivo + "_PersistentEntitlementsCache.json"),
                        "\xEF\xBB\xBF" + nucleo::json::escribir(Json{{"Entitlements", lista}}));
    }
    void titulos(const std::string& archivo, const Json& items) {
        apoyo::escribir(tienda / (archivo + "_MinimalLibraryCache.json"), nucleo::json::escribir(Json{{"Items", items}}));
    }
    // Adds rows of scope, key and value to the app's database, creating the file and the table if
    // needed. It returns void because the ASSERT macros leave the function with a plain return.
    void cache_app(const std::vector<std::tuple<std::string, std::string, std::string>>& filas) {
        fs::create_directories(db.parent_path());
        sqlite3* b = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &b), SQLITE_OK);
        // Closes the database on each way out from here. sqlite3_close refuses while a statement
        // is open, so each one is finalized inside the loop.
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> bd(b, &sqlite3_close);
        ASSERT_EQ(sqlite3_exec(b, "CREATE TABLE IF NOT EXISTS AsyncCache (scope TEXT, key TEXT, value TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        for (const auto& [scope, key, value] : filas) {
            sqlite3_stmt* c = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(b, "INSERT INTO AsyncCache VALUES (?1, ?2, ?3)", -1, &c, nullptr), SQLITE_OK);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
            // depend on how long the row lives.
            sqlite3_bind_text(c, 1, scope.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(c, 2, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(c, 3, value.c_str(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(c), SQLITE_DONE);
            sqlite3_finalize(c);
        }
    }
};

// Gives an active entitlement; a key in extra replaces the default of the same name, which is how
// a test turns Status into Expired.
Json derecho(std::string producto, std::string tipo, Json extra = Json::object()) {
    Json j = {{"ProductId", producto}, {"ProductKind", tipo}, {"Status", "Active"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

Json satisface(std::vector<std::pair<std::string, std::string>> p) {
    Json a = Json::array();
    for (auto& [id, t] : p) a.push_back(Json{{"ProductId", id}, {"Title", t}});
    return a;
}

}  // namespace

// Edition and platform endings are removed one after another, so "(PC) - Standard Edition" goes in
// two steps. Case is ignored, accented letters included, and a title that is nothing but an
// ending, like Pc, is kept rather than left empty.
TEST(XboxPropios, limpiar_titulo) {
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"Forza Horizon 5 (PC) - Standard Edition", "Forza Horizon 5"},
        {"Halo™", "Halo"},
        {"  : Edición Estándar ", ": Edición Estándar"},
        {"Juego - EDICIÓN ESTÁNDAR", "Juego"},
        {"Juego para PC", "Juego"},
        {"Juego®™ for Windows", "Juego"},
        {"Pc", "Pc"},
        {"ÀÉÎ (PC)", "ÀÉÎ"},
        // U+0130 lower-cases to two characters in full mapping; compared one character at a time, the cut stays exact.
        {"\xC4\xB0 (PC)", "\xC4\xB0"},
    };
    for (const auto& c : casos) EXPECT_EQ(xb::limpiar_titulo(c.entrada), c.esperado) << c.entrada;
    // The key for comparing titles is made from the cleaned title, without blanks, punctuation or
    // capitals.
    EXPECT_EQ(tiendas::clave_titulo("The Witcher 3: Wild Hunt (PC)"), "thewitcher3wildhunt");
    // The package name makes the id when it is known, because installed games use it too;
    // otherwise the product id does.
    EXPECT_EQ(tiendas::id_xbox({"9P", "T", std::string("Pkg"), false}), "xbox:Pkg");
    EXPECT_EQ(tiendas::id_xbox({"9P", "T", std::nullopt, false}), "xbox:9P");
}

TEST(XboxPropios, leer_derecho) {
    // A fixed present between the two end dates used below, so the result does not change with the
    // clock.
    const std::int64_t ahora = 1'700'000'000;
    auto d = xb::leer_derecho(derecho("9A", "Game", {{"SatisfyingProducts", satisface({{"9B", "Uno"}, {"", "Sin id"}})}}), ahora);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->vigente);
    EXPECT_EQ(d->productos, (std::vector<std::string>{"9B"}));
    // The entry without an id is missing from productos but its title is here, so the two lists
    // cannot be matched by position.
    EXPECT_EQ(d->titulos, (std::vector<std::string>{"Uno", "Sin id"}));
    EXPECT_FALSE(xb::leer_derecho(derecho("", "Game"), ahora));
    EXPECT_FALSE(xb::leer_derecho(Json::array(), ahora));
    // An entitlement that no longer counts is still returned, marked as not current. Nothing at
    // all comes back just for an entry without a product id or one that is not an object.
    EXPECT_FALSE(xb::leer_derecho(derecho("9A", "Game", {{"Status", "Expired"}}), ahora)->vigente);
    EXPECT_FALSE(xb::leer_derecho(derecho("9A", "Game", {{"IsTrial", true}}), ahora)->vigente);
    // A trial has to be marked with a JSON boolean; the text "true" is ignored.
    EXPECT_TRUE(xb::leer_derecho(derecho("9A", "Game", {{"IsTrial", "true"}}), ahora)->vigente);
    EXPECT_FALSE(xb::leer_derecho(derecho("9A", "Game", {{"EndDateUtc", "2023-01-01T00:00:00Z"}}), ahora)->vigente);
    EXPECT_TRUE(xb::leer_derecho(derecho("9A", "Game", {{"EndDateUtc", "2030-01-01T00:00:00Z"}}), ahora)->vigente);
    // An end date that cannot be read counts as no end.
    EXPECT_TRUE(xb::leer_derecho(derecho("9A", "Game", {{"EndDateUtc", "nunca"}}), ahora)->vigente);
}

TEST(XboxPropios, sin_derechos_no_hay_nada_y_game_pass_se_queda) {
    tiendas::Estado estado;
    PropiosDePrueba p;
    p.titulos("u", Json::array({Json{{"ProductId", "9A"}, {"Title", "Uno"}}}));
    auto antes = tiendas::lista_game_pass(estado);
    // A title alone does not prove ownership. Without entitlements the Game Pass list must stay as
    // it was and not be replaced by an empty one.
    EXPECT_TRUE(xb::leer_propios(estado).empty());
    EXPECT_EQ(tiendas::lista_game_pass(estado), antes);
}

TEST(XboxPropios, juegos_propios_con_game_pass_y_paquetes) {
    tiendas::Estado estado;
    PropiosDePrueba p;
    fs::create_directories(p.app);
    // Game Pass is recognised in two ways: 9HALO is satisfied by a product of kind Pass, 9FORZA2
    // by one with Game Pass in its title. The trial, the durable, the game without any title and
    // the entry that is not an object must all drop out.
    p.derechos("u1", Json::array({
        derecho("PASS", "Pass"),
        derecho("9HALO", "Game", {{"SatisfyingProducts", satisface({{"PASS", "Xbox Game Pass"}})}}),
        derecho("9FORZA", "Game"),
        derecho("9FORZA2", "Game", {{"SatisfyingProducts", satisface({{"x", "PC Game Pass"}})}}),
        derecho("9BUNDLE", "Game", {{"SatisfyingProducts", satisface({{"9PARTE", "Parte"}})}}),
        derecho("9PARTE", "Game"),
        derecho("9SINTITULO", "Game"),
        derecho("9PRUEBA", "Game", {{"IsTrial", true}}),
        derecho("9DURABLE", "Durable"),
        Json("roto"),
    }));
    p.derechos("u2", Json::array({derecho("9HALO", "Game")}));
    // One unreadable file must not cost the entitlements of the other two.
    apoyo::escribir(p.tienda / "x_PersistentEntitlementsCache.json", "no es json");
    // "N/A" and a blank title count as missing, which sends both Forza products to the app's
    // database for theirs. Halo has a usable title here, so the database's other name is not used.
    p.titulos("u1", Json::array({Json{{"ProductId", "9HALO"}, {"Title", "Halo (PC)"}}, Json{{"ProductId", "9FORZA"}, {"Title", "N/A"}},
                                 Json{{"ProductId", "9PARTE"}, {"Title", "Colección"}}, Json{{"ProductId", "9PRUEBA"}, {"Title", "Prueba"}},
                                 Json{{"ProductId", "9FORZA2"}, {"Title", "  "}}}));
    // The title may be at the top or inside data. The product_altid_pfn row ties a package family
    // to a product, giving 9FORZA2 the id Microsoft.Forza. The rows with invalid content are
    // passed over.
    p.cache_app({{"product_summary", "9FORZA", R"({"data": {"title": "Forza Horizon 5 - Standard Edition"}})"},
                 {"product_summary", "9FORZA2", R"({"title": "Forza Horizon 5"})"},
                 {"product_summary", "9HALO", R"({"data": {"title": "Otro nombre"}})"},
                 {"product_summary", "9MAL", "no json"},
                 {"product_altid_pfn", "Microsoft.Forza_8wekyb3d8bbwe", R"({"data": "9FORZA2"})"},
                 {"product_altid_pfn", "Malo", R"({"data": 5})"}});

    auto juegos = xb::leer_propios(estado);
    std::vector<std::string> ids;
    for (const auto& j : juegos) ids.push_back(j.id + "=" + j.nombre);
    // 9FORZA and 9FORZA2 are one game with the package; 9PARTE is part of the bundle, which takes its title.
    EXPECT_EQ(ids, (std::vector<std::string>{"xbox:9HALO=Halo", "xbox:Microsoft.Forza=Forza Horizon 5", "xbox:9BUNDLE=Colección"}));
    EXPECT_EQ(juegos[1].id_tienda, "Microsoft.Forza");
    EXPECT_FALSE(juegos[0].instalado);
    EXPECT_EQ(std::get<biblioteca::Enlace>(juegos[0].lanzador).texto, "msxbox://game/?productId=9HALO");
    // Of the two merged products, the link takes the one that the package belongs to.
    EXPECT_EQ(std::get<biblioteca::Enlace>(juegos[1].lanzador).texto, "msxbox://game/?productId=9FORZA2");
    // Halo through Game Pass in one list and bought in the other: not Game Pass. Forza: only one of the two had it.
    EXPECT_EQ(tiendas::lista_game_pass(estado), std::vector<std::string>{});

    fs::remove_all(p.app / "LocalState");  // the app's folder stays; its database changes the fingerprint
    // This list held the bought Halo. What remains reaches it through the pass alone, so it now
    // belongs in the Game Pass list.
    fs::remove(p.tienda / "u2_PersistentEntitlementsCache.json");
    auto otra = xb::leer_propios(estado);
    ASSERT_FALSE(otra.empty());
    EXPECT_EQ(otra[0].id, "xbox:9HALO");
    EXPECT_EQ(tiendas::lista_game_pass(estado), std::vector<std::string>{"xbox:9HALO"});
}

TEST(XboxPropios, sin_cambios_se_reutiliza_sin_leer) {
    tiendas::Estado estado;
    PropiosDePrueba p;
    p.derechos("u", Json::array({derecho("9A", "Game")}));
    p.titulos("u", Json::array({Json{{"ProductId", "9A"}, {"Title", "Uno"}}}));
    auto primero = xb::leer_propios(estado);
    ASSERT_EQ(primero.size(), 1u);
    // The app's folder was not created in this test, so the link goes to the store.
    EXPECT_EQ(std::get<biblioteca::Enlace>(primero[0].lanzador).texto, "ms-windows-store://pdp/?ProductId=9A");
    // Same bytes' length, same time: a reading would see the new title; the cache does not read.
    const fs::path t = p.tienda / "u_MinimalLibraryCache.json";
    const auto hora = fs::last_write_time(t);
    p.titulos("u", Json::array({Json{{"ProductId", "9A"}, {"Title", "Dos"}}}));
    // Puts the old time back. With the size also equal, the fingerprint is the same and the list
    // kept in estado is returned.
    fs::last_write_time(t, hora);
    EXPECT_EQ(xb::leer_propios(estado)[0].nombre, "Uno");
    // The time alone now differs, and that is enough for the file to be read again.
    fs::last_write_time(t, hora + std::chrono::seconds(2));
    EXPECT_EQ(xb::leer_propios(estado)[0].nombre, "Dos");
}
