// Placeholders of the fixture machine, template expansion and wildcard expansion on real folders.
#include "apoyo_bd.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/copias.hpp"

using namespace prueba_bd;
namespace sb = savevyr::bd;

namespace {

// A save location's template goes through three steps here: marcadores_ruta reads the placeholder
// values from the environment and the registry, expandir_plantilla puts them into the template,
// and expandir_comodines matches what remains against real folders. The fixture empties the user
// and system variables first, so that a test sees just the values it sets. A separate test at the
// end covers how a registry path is told from a file path.
class Marcadores : public MaquinaBd {
protected:
    Marcadores() {
        // Emptying a variable is enough to disable it: its placeholder keeps its place with an
        // empty value, is left out of tabla_marcadores, and makes a template that uses it fail.
        for (const char* v : {"USERPROFILE", "APPDATA", "LOCALAPPDATA", "ProgramData", "PUBLIC", "WINDIR", "USERNAME"})
            maquina.variable(v, "");
    }
};

// The result points into p, so it may be used only while p exists; nullptr means the placeholder
// isn't in the list.
const std::string* valor(const sb::Pares& p, std::string_view m) {
    for (const auto& [k, v] : p)
        if (k == m) return &v;
    return nullptr;
}

// Paths become relative to base with forward slashes, so the expected lists don't depend on the
// temporary folder.
std::vector<std::string> nombres(const std::vector<fs::path>& rutas, const fs::path& base) {
    std::vector<std::string> r;
    for (const auto& p : rutas) r.push_back(fs::relative(p, base).generic_string());
    return r;
}

}  // namespace

TEST_F(Marcadores, tabla_de_esta_maquina) {
    maquina.variable("USERPROFILE", "C:\\Users\\ana");
    maquina.variable("APPDATA", "C:\\Users\\ana\\AppData\\Roaming");
    maquina.variable("WINDIR", "C:\\");
    maquina.variable("PUBLIC", "");
    maquina.variable("USERNAME", "ana");
    auto m = sb::marcadores_ruta();
    // There are eight entries in a fixed order even when some have no value, which is why
    // <winPublic> and <winLocalAppData> can be looked up below and found empty.
    ASSERT_EQ(m.pares.size(), 8u);
    const char* orden[] = {"<home>", "<winAppData>", "<winLocalAppData>", "<winDocuments>",
                           "<winProgramData>", "<winPublic>", "<winDir>", "<osUserName>"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(m.pares[i].first, orden[i]);
    EXPECT_EQ(*valor(m.pares, "<winDocuments>"), "C:\\Users\\ana\\Documents");
    EXPECT_EQ(*valor(m.pares, "<winDir>"), "C:\\") << "values are kept as read";
    EXPECT_EQ(*valor(m.pares, "<winPublic>"), "");
    EXPECT_EQ(*valor(m.pares, "<winLocalAppData>"), "");
    EXPECT_FALSE(m.cuenta_steam);

    auto t = sb::tabla_marcadores(m);
    EXPECT_EQ(t.pares, (sb::Pares{{"<winAppData>", "C:/Users/ana/AppData/Roaming"},
                                  {"<winDocuments>", "C:/Users/ana/Documents"},
                                  {"<winDir>", "C:"},
                                  {"<home>", "C:/Users/ana"}}));
    EXPECT_EQ(t.usuario_so, "ana");
    EXPECT_EQ(t.usuario_tienda, std::nullopt);

    maquina.registro("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Personal",
                     "D:\\Docs");
    // The folder recorded in the registry wins over the one derived from USERPROFILE. The
    // temporary list lives until the comparison ends, so the pointer into it is still valid.
    EXPECT_EQ(*valor(sb::marcadores_ruta().pares, "<winDocuments>"), "D:\\Docs");
}

TEST_F(Marcadores, expansion_de_una_plantilla_para_un_juego) {
    maquina.variable("USERPROFILE", "/home/ana");
    maquina.variable("APPDATA", "/home/ana/.config");
    maquina.variable("PUBLIC", "");
    auto m = sb::marcadores_ruta();
    m.carpeta_steam = fs::path("/opt/steam");
    struct Caso {
        const char* plantilla;
        std::optional<std::string> carpeta;
        bool steam;
        std::optional<std::string> esperado;
    };
    // <storeUserId> and <game> become "*" and are left for the wildcard step. A placeholder
    // without a value gives no path at all; with PUBLIC empty, "<winPublic>/Juego" would otherwise
    // turn into /Juego at the root. <root> needs the game to be a Steam one even though the Steam
    // folder is known. Only a whole part equal to ".." is refused, so "..juego" and "ok.." are
    // ordinary names.
    const Caso casos[] = {
        {"<winAppData>\\Juego\\Saves", std::nullopt, false, "/home/ana/.config/Juego/Saves"},
        {"<home>/<storeUserId>/<game>", std::nullopt, false, "/home/ana/*/*"},
        {"<base>/saves", "/juegos/x", false, "/juegos/x/saves"},
        {"<base>/saves", std::nullopt, false, std::nullopt},
        {"<root>/userdata", std::nullopt, true, "/opt/steam/userdata"},
        {"<root>/userdata", std::nullopt, false, std::nullopt},
        {"<winPublic>/Juego", std::nullopt, false, std::nullopt},
        {"<desconocido>/Juego", std::nullopt, false, std::nullopt},
        // A template must stay inside its root.
        {"<home>/../../etc/passwd", std::nullopt, false, std::nullopt},
        {"<home>\\..\\x", std::nullopt, false, std::nullopt},
        {"<home>/./x", std::nullopt, false, std::nullopt},
        {"<home>/a/..", std::nullopt, false, std::nullopt},
        {"<home>//etc", std::nullopt, false, std::nullopt},
        {"<home>/C:/Windows", std::nullopt, false, std::nullopt},
        {"/etc/passwd", std::nullopt, false, std::nullopt},
        {"C:/Windows/System32", std::nullopt, false, std::nullopt},
        {"", std::nullopt, false, std::nullopt},
        {"<home>/..juego/ok..", std::nullopt, false, "/home/ana/..juego/ok.."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(sb::expandir_plantilla(c.plantilla, m, c.carpeta, c.steam), c.esperado) << c.plantilla;
}

TEST_F(Marcadores, expansion_de_comodines) {
    apoyo::CarpetaTemporal t;
    // The brackets belong to the folder's real name. Read as a character class, "[x]" would look
    // for "Docs x", and the cases below would find nothing.
    const fs::path base = t / "Docs [x]" / "My Games";
    for (const char* f : {"Juego/a.ini", "Juego/B.INI", "Juego/.oculto.ini", "Juego/c.txt", "juego2/d.ini",
                          "Juego/Perfiles/p1/s.sav", "Juego/Perfiles/p2/deep/t.sav", "Otro/e.ini"})
        apoyo::escribir(base / f, "x");
    const std::string b = base.generic_string() + "/";
    struct Caso {
        std::string plantilla;
        std::vector<std::string> esperado;
    };
    // Matching ignores case, but results are sorted by character code: "." comes before capitals
    // and capitals before small letters, so B.INI precedes a.ini and Otro precedes juego2. "*"
    // also matches names that begin with a dot, a final slash keeps folders only, and "**" reaches
    // down through several levels, as with p2/deep/t.sav. A relative pattern gives nothing.
    const std::vector<Caso> casos = {
        {b + "Juego/*.ini", {"Juego/.oculto.ini", "Juego/B.INI", "Juego/a.ini"}},
        {b + "JUEGO*/*.INI", {"Juego/.oculto.ini", "Juego/B.INI", "Juego/a.ini", "juego2/d.ini"}},
        {b + "Juego/?.txt", {"Juego/c.txt"}},
        {b + "Juego/[ab]*.ini", {"Juego/B.INI", "Juego/a.ini"}},
        {b + "Juego/[!a]*.ini", {"Juego/.oculto.ini", "Juego/B.INI"}},
        {b + "Juego/[ab].ini", {}},  // without "*" or "?" the whole text is one literal path
        {b + "*/", {"Juego", "Otro", "juego2"}},
        {b + "Juego/**/*.sav", {"Juego/Perfiles/p1/s.sav", "Juego/Perfiles/p2/deep/t.sav"}},
        {b + "Juego/Perfiles/*/s.sav", {"Juego/Perfiles/p1/s.sav"}},
        {b + "Nada/*", {}},
        {b + "Juego/[a.ini", {}},
        {b + "Juego/a**b", {}},
        {"*.ini", {}},
        {b + "Juego/a.ini", {"Juego/a.ini"}},
        {b + "Juego/z.ini", {}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(nombres(sb::expandir_comodines(c.plantilla), base), c.esperado) << c.plantilla;
    }
}

TEST_F(Marcadores, como_mucho_200_rutas_en_orden) {
    apoyo::CarpetaTemporal t;
    // Three digits with leading zeros make alphabetical order the same as numeric order. Of the
    // 250 files, the first 200 in that order must remain, s000 to s199, and not whichever the
    // system lists first.
    for (int i = 0; i < 250; ++i) apoyo::escribir(t / "saves" / fmt::format("s{:03}.sav", i), "x");
    auto r = sb::expandir_comodines((t / "saves").generic_string() + "/*.sav");
    ASSERT_EQ(r.size(), 200u);
    EXPECT_EQ(r.front().filename(), "s000.sav");
    EXPECT_EQ(r.back().filename(), "s199.sav");
}

// One rule for the resolver, the copy writer and the restore: a key is a key in any letter case.
TEST(Registro, ruta_de_registro) {
    struct Caso {
        const char* ruta;
        bool es;
    };
    // The deciding part is "HKCU" with a backslash right after it, at the very start. "HKCU\" with
    // nothing behind it therefore passes, while "HKCU" alone, a forward slash and C:\HKCU\x don't.
    for (const Caso& c : {Caso{"HKCU\\Software\\Studio\\Game", true}, Caso{"hkcu\\Software\\Studio\\Game", true},
                          Caso{"HkCu\\Software", true}, Caso{"HKCU", false}, Caso{"HKCU\\", true},
                          Caso{"HKCU/Software", false}, Caso{"HKLM\\Software", false}, Caso{"C:\\HKCU\\x", false}})
        EXPECT_EQ(savevyr::copias::es_ruta_registro(c.ruta), c.es) << c.ruta;
}
