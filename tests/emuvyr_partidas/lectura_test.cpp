// The settings-file reader, configured paths and the folder searches every emulator rule uses.
#include "emuvyr/partidas/lectura.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/bd/marcadores.hpp"

namespace prueba_lectura_partidas {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;

// The first line that matches wins, and an absent key differs from one that is present but empty.
// Without a section, the whole text is searched, including lines before the first header.
TEST(ValorIni, secciones_claves_y_comillas) {
    // Mixes CRLF and LF line ends, so a carriage return left in a value would make a comparison
    // fail.
    const std::string texto =
        "clave_suelta = fuera\r\n"
        "[MemoryCards]\r\n"
        "Slot1_Filename = \"Mi tarjeta.ps2\"\r\n"
        "slot1_filename = segunda\r\n"
        "Vacia =\r\n"
        "SinIgual\r\n"
        "[ memorycards ]\n"
        "Otra = 'simple'\n"
        "Mixta = \"a'\n"
        "[Folders]\n"
        "Savestates = C:\\Estados\n";
    struct Caso {
        std::optional<std::string_view> seccion;
        std::string_view clave;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {"MemoryCards", "SLOT1_FILENAME", "Mi tarjeta.ps2"},  // first match, key case ignored
        {"memorycards", "Otra", "simple"},                    // section case and blanks ignored
        {"MemoryCards", "Vacia", ""},                         // present and empty
        {"MemoryCards", "SinIgual", std::nullopt},
        {"MemoryCards", "Mixta", "\"a'"},                     // quotes must pair
        {"MemoryCards", "clave_suelta", std::nullopt},        // lines before any header belong to none
        {std::nullopt, "clave_suelta", "fuera"},
        {std::nullopt, "savestates", "C:\\Estados"},
        {"Folders", "Slot1_Filename", std::nullopt},
        {"Nada", "Savestates", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(p::valor_ini(texto, c.seccion, c.clave), c.esperado) << c.clave;
}

// Windows paths are mapped to host folders by drive letter, and one without a mapping, such as Z:
// or a network share, gives nothing. Host absolute paths pass unchanged and the rest hang from the
// base.
TEST(ResolverRuta, unidad_unc_anfitrion_y_relativas) {
    prueba::Maquina m;
    const fs::path base = m.raiz() / "base";
    EXPECT_EQ(p::resolver_ruta("C:\\Juegos\\saves", base), m.unidad('C') / "Juegos" / "saves");
    EXPECT_EQ(p::resolver_ruta("Z:\\sin\\unidad", base), std::nullopt);  // no host folder for Z:
    EXPECT_EQ(p::resolver_ruta("\\\\servidor\\recurso", base), std::nullopt);
    EXPECT_EQ(p::resolver_ruta("/srv/partidas", base), fs::path("/srv/partidas"));
    // Backslashes become separators, but the ".." steps are kept as written and not folded away.
    EXPECT_EQ(p::resolver_ruta("..\\..\\saves", base), base / "../../saves");
    // The tilde is an ordinary folder name unless the third argument asks for the home folder.
    EXPECT_EQ(p::resolver_ruta("~/saves", base), base / "~/saves");
    EXPECT_EQ(p::resolver_ruta("~/saves", base, true), p::casa() / "saves");
}

TEST(CarpetaDeIni, valor_o_defecto) {
    prueba::Maquina m;
    const fs::path datos = m.raiz() / "datos";
    // A relative value is resolved against the data folder.
    EXPECT_EQ(p::carpeta_de_ini("[Folders]\nMemoryCards = tarjetas\n", datos, "MemoryCards", "memcards"), datos / "tarjetas");
    // An empty value counts as not set; taken literally it would point at the data folder itself.
    EXPECT_EQ(p::carpeta_de_ini("[Folders]\nMemoryCards =\n", datos, "MemoryCards", "memcards"), datos / "memcards");
    // The key counts only under [Folders]; here it stands before any header.
    EXPECT_EQ(p::carpeta_de_ini("MemoryCards = x\n", datos, "MemoryCards", "memcards"), datos / "memcards");
}

// Depth 0 is the starting folder alone, and each further level goes one folder down.
TEST(Buscar, profundidad_enlaces_y_nombres_en_minusculas) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "JUEGO.SRM", "x");
    apoyo::escribir(t / "a/juego.state1", "x");
    apoyo::escribir(t / "a/b/juego.state2", "x");
    apoyo::escribir(t / "a/b/c/juego.state3", "x");
    apoyo::escribir(t / "fuera/juego.srm", "x");
    fs::create_directory_symlink(t / "fuera", t / "enlace");
    fs::create_symlink(t / "fuera" / "juego.srm", t / "juego.sav");
    auto nombres = [&](int profundidad) {
        std::vector<std::string> r;
        // The predicate receives the name in lower case, which is how JUEGO.SRM matches "juego.",
        // while the returned path keeps the spelling on disk.
        for (const auto& f : p::buscar_archivos(t.ruta(), profundidad, [](const std::string& n) { return n.starts_with("juego."); }))
            r.push_back(fs::relative(f, t.ruta()).string());
        std::sort(r.begin(), r.end());
        return r;
    };
    EXPECT_EQ(nombres(0), (std::vector<std::string>{"JUEGO.SRM"}));
    // Depth 2 reaches a/b but not a/b/c. Neither link adds a result: juego.sav is missing, and the
    // file in fuera appears once, not again through enlace.
    EXPECT_EQ(nombres(2), (std::vector<std::string>{"JUEGO.SRM", "a/b/juego.state2", "a/juego.state1", "fuera/juego.srm"}));
    EXPECT_TRUE(p::buscar_archivos(t / "no_existe", 2, [](const std::string&) { return true; }).empty());
    // The folder b also passes the predicate but is not returned from inside a.
    const auto carpetas = p::buscar_carpetas(t.ruta(), [](const std::string& n) { return n != "fuera"; });
    ASSERT_EQ(carpetas.size(), 1u);  // the link to a folder is no folder of its own
    EXPECT_EQ(carpetas[0], t / "a");
}

TEST(NombreBase, sin_la_ultima_extension_y_en_minusculas) {
    EXPECT_EQ(p::nombre_base("/j/Zelda (E).Sfc"), "zelda (e)");
    // Only the last extension goes, and lower case reaches beyond ASCII.
    EXPECT_EQ(p::nombre_base("/j/ÉLITE.tar.gz"), "élite.tar");
    EXPECT_EQ(p::nombre_base("/j/İstanbul.nes"), "i\xCC\x87stanbul");
}

TEST(LeerTexto, vacio_si_falta_no_es_utf8_o_pasa_del_tope) {
    apoyo::CarpetaTemporal t;
    apoyo::escribir(t / "bien.ini", "[a]\nb = c\n");
    // A lone E9 byte is valid Latin-1 but not UTF-8, so the whole file reads as empty instead of
    // in part.
    apoyo::escribir(t / "latin1.ini", "nombre = \xE9\n");
    EXPECT_EQ(p::leer_ajustes(t / "bien.ini"), "[a]\nb = c\n");
    EXPECT_EQ(p::leer_ajustes(t / "latin1.ini"), "");
    EXPECT_EQ(p::leer_ajustes(t / "falta.ini"), "");
    // A folder in place of a file gives the same empty answer.
    EXPECT_EQ(p::leer_ajustes(t.ruta()), "");
    {
        // One byte over the cap: the whole file reads as empty and the defaults apply.
        std::string grande(savevyr::bd::kMaximoTexto + 1, 'x');
        // Puts 12 characters in place of 12, so the length stays one over the cap. The start is
        // valid settings text, which leaves the size as the only reason for an empty result.
        grande.replace(0, 12, "[a]\nb = c\n#\n");
        apoyo::escribir(t / "grande.ini", grande);
    }
    EXPECT_EQ(p::leer_ajustes(t / "grande.ini"), "");
}

TEST(Documentos, de_las_carpetas_del_shell_o_del_perfil) {
    prueba::Maquina m;
    // Has to run before the registry value is set: without it, the answer is Documents in the
    // user's profile.
    EXPECT_EQ(p::documentos(), m.carpeta(plataforma::Carpeta::perfil) / "Documents");
    m.registro("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Personal",
               (m.raiz() / "Mis documentos").string());
    EXPECT_EQ(p::documentos(), m.raiz() / "Mis documentos");
    m.variable("KESTRUN_PRUEBA_VARIABLE", "/x/y");
    EXPECT_EQ(p::variable_entorno("KESTRUN_PRUEBA_VARIABLE"), fs::path("/x/y"));
    m.variable("KESTRUN_PRUEBA_VARIABLE", std::nullopt);
    // An unset variable gives an empty path, which callers have to check before joining anything
    // to it.
    EXPECT_EQ(p::variable_entorno("KESTRUN_PRUEBA_VARIABLE"), fs::path());
}

}  // namespace prueba_lectura_partidas
