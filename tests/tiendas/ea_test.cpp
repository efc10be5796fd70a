/*
 * Sets up a made-up Windows machine with folders, registry values, environment variables and a
 * machine.ini, and checks which games leer_ea reports from it. Registry entries lead the result
 * and games found by scanning library folders follow, so the scan must skip what the registry
 * already gave. A game also needs a way to start, either an offer link or a program in its folder.
 * Folders and values have to be in place before leer_ea is called. The last two tests skip the
 * machine and hand plain text to the parsers.
 */
#include <gtest/gtest.h>

#include "lanzadores_apoyo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tiendas/ea.hpp"

namespace fs = std::filesystem;
using namespace lanzadores;
using tiendas::leer_ea;

namespace {

// The scan accepts a folder only if its installer data has a game element, so this wrapper
// supplies one even around an empty body.
std::string instalador(const std::string& cuerpo) { return "<DiPManifest>\n<game>\n" + cuerpo + "</game>\n</DiPManifest>\n"; }

}  // namespace

TEST(Ea, registro_en_ambas_vistas_con_carpeta_nombre_oferta_y_programa) {
    prueba::Maquina m;
    fs::create_directories(m.ruta("C:\\Juegos\\Sims"));
    fs::create_directories(m.ruta("C:\\Juegos\\Fifa"));
    fs::create_directories(m.ruta("C:\\Juegos\\Viejo"));
    fs::create_directories(m.ruta("C:\\Juegos\\Crysis"));
    exe(m.ruta("C:\\Juegos\\Viejo\\Game\\Bin\\viejo.exe"));
    exe(m.ruta("C:\\Juegos\\Viejo\\Bin\\otro.exe"));
    // In a raw string only the JSON parser undoes the doubled backslashes, so the first Install
    // Dir arrives with its own quotes and a tail of two backslashes and a slash.
    m.registro_json(R"({
      "HKLM\\SOFTWARE\\EA Games\\Viejo": {"Install Dir": "\"C:\\Juegos\\Viejo\\\\/\"", "GameName": "El Viejo"},
      "HKLM\\SOFTWARE\\EA Games\\SinCarpeta": {"DisplayName": "Nada"},
      "HKLM\\SOFTWARE\\EA Games\\NoExiste": {"InstallDir": "C:\\Juegos\\NoEsta"},
      "HKLM\\SOFTWARE\\EA Games\\SinPrograma": {"InstallDir": "C:\\Juegos\\Crysis"},
      "HKLM\\SOFTWARE\\WOW6432Node\\Origin Games\\OFR.123": {"InstallLocation": "C:\\Juegos\\Sims"},
      "HKLM\\SOFTWARE\\WOW6432Node\\Electronic Arts\\EA Core\\Installed Games\\fifa": {
        "InstallDir": "C:\\Juegos\\Fifa", "Display Name": "FIFA", "ContentId": "a&b=c#d e"},
      "HKLM\\SOFTWARE\\Maxis\\Repetido": {"InstallDir": "C:\\Juegos\\Fifa\\", "DisplayName": "Otra vez"}
    })");
    // Four entries must yield nothing: SinCarpeta names no folder, NoExiste points at an absent
    // one, SinPrograma has neither an offer nor a program, and Repetido leads to the Fifa folder
    // again once its trailing backslash is ignored.
    auto v = leer_ea(kBuscar);
    ASSERT_EQ(ids(v), (std::vector<std::string>{"ea:Viejo", "ea:OFR.123", "ea:fifa"}));

    // Trailing separators and quotes gone; the program searched in Game\Bin before Bin.
    const auto& viejo = v[0];
    EXPECT_EQ(viejo.nombre, "El Viejo");
    EXPECT_EQ(viejo.carpeta, m.ruta("C:\\Juegos\\Viejo").string());
    EXPECT_EQ(viejo.tienda, biblioteca::Tienda::ea);
    EXPECT_EQ(viejo.id_tienda, "Viejo");
    EXPECT_TRUE(viejo.instalado);
    EXPECT_EQ(ejecutable(viejo).ruta, m.ruta("C:\\Juegos\\Viejo\\Game\\Bin\\viejo.exe"));
    EXPECT_EQ(ejecutable(viejo).carpeta, m.ruta("C:\\Juegos\\Viejo\\Game\\Bin"));
    EXPECT_TRUE(ejecutable(viejo).argumentos.empty());

    // Under "Origin Games" the subkey name is the offer; the name is the folder's own.
    EXPECT_EQ(v[1].nombre, "Sims");
    EXPECT_EQ(enlace(v[1]), "origin2://game/launch?offerIds=OFR.123&autoDownload=1");
    // An offer id cannot add parameters or a fragment to the link.
    EXPECT_EQ(v[2].nombre, "FIFA");
    // The game's id stays the subkey name, fifa, while the link carries ContentId with each
    // reserved character escaped.
    EXPECT_EQ(enlace(v[2]), "origin2://game/launch?offerIds=a%26b%3Dc%23d%20e&autoDownload=1");
}

// Neither subkey has a ContentId, and outside Origin Games the subkey name does not count as an
// offer. Juego survives through the program in x64; Otro has an empty folder and is dropped.
TEST(Ea, la_misma_subclave_sin_oferta_fuera_de_origin_se_lanza_por_su_programa_o_se_descarta) {
    prueba::Maquina m;
    fs::create_directories(m.ruta("C:\\A"));
    fs::create_directories(m.ruta("C:\\B"));
    exe(m.ruta("C:\\A\\x64\\a.exe"));
    m.registro("HKLM\\SOFTWARE\\EA Games\\Juego", "InstallDir", "C:\\A");
    m.registro("HKLM\\SOFTWARE\\EA Games\\Otro", "InstallDir", "C:\\B");
    auto v = leer_ea(kBuscar);
    ASSERT_EQ(ids(v), std::vector<std::string>{"ea:Juego"});
    EXPECT_EQ(ejecutable(v[0]).ruta, m.ruta("C:\\A\\x64\\a.exe"));
}

TEST(Ea, misma_carpeta_en_las_dos_vistas_una_vez_y_con_otras_mayusculas_dos) {
    prueba::Maquina m;
    fs::create_directories(m.ruta("C:\\Games\\Foo"));
    fs::create_directories(m.ruta("C:\\games\\foo"));
    m.registro("HKLM\\SOFTWARE\\Origin Games\\Uno", "InstallDir", "C:\\Games\\Foo");
    m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Origin Games\\Uno", "InstallDir", "C:\\Games\\Foo");
    EXPECT_EQ(leer_ea(kBuscar).size(), 1u);
    // Only the WOW6432Node value changes, so the two views now differ just in letter case.
    // Registry folders are compared with case, which turns one game into two; the scan of library
    // folders compares without it.
    m.registro("HKLM\\SOFTWARE\\WOW6432Node\\Origin Games\\Uno", "InstallDir", "C:\\games\\foo");
    EXPECT_EQ(leer_ea(kBuscar).size(), 2u);
}

TEST(Ea, juegos_de_la_app_desde_machine_ini_y_program_files) {
    prueba::Maquina m;
    m.agregar_unidad('E');
    // Indentation, padding and a carriage return are tolerated, but the key's letter case is not,
    // so E:\Mayus is no library. The empty value must not add any game either.
    apoyo::escribir(m.ruta("C:\\ProgramData\\EA Desktop\\machine.ini"),
                    "machine.downloadinplacedir=E:\\EA\\\r\n"
                    "  machine.downloadinplacedir=  E:\\EA  \n"
                    "Machine.downloadinplacedir=E:\\Mayus\n"
                    "machine.downloadinplacedir=\n"
                    "machine.downloadinplacedir=E:\\EA\n");
    // An empty id leaves out the contentID element, and the game's id then falls back to its
    // folder name, as in ea:Dos.
    auto xml = [](const std::string& titulos, const std::string& id) {
        return instalador(titulos + (id.empty() ? "" : "<contentID> " + id + " </contentID>\n"));
    };
    auto juego = [&](const std::string& carpeta, const std::string& texto, bool con_exe = true) {
        auto base = m.ruta(carpeta);
        if (!texto.empty()) apoyo::escribir(base / "__Installer" / "installerdata.xml", texto);
        if (con_exe) exe(base / "juego.exe");
        fs::create_directories(base);
    };
    juego("E:\\EA\\Aleman", xml("<gameTitle locale=\"de_DE\">  Das Spiel </gameTitle>", "111"));
    // Spanish wins over English although it comes second, and neither the extra attribute nor the
    // surrounding line breaks may disturb the match.
    juego("E:\\EA\\Dos", xml("<gameTitle locale=\"en_US\">English</gameTitle><gameTitle locale=\"es_ES\" x=\"1\">\n Español\n</gameTitle>", ""));
    // This folder and the next two are left out, each for one reason: no installer data, no game
    // element, no program.
    juego("E:\\EA\\SinXml", "");
    juego("E:\\EA\\NoJuego", "<DiPManifest><runtime/></DiPManifest>");
    juego("E:\\EA\\SinPrograma", xml("", "222"), false);
    // No machine.ini line names this folder; it is found because EA Games under Program Files is
    // scanned as well.
    juego("C:\\Program Files\\EA Games\\Tercero", xml("<gameTitle locale=\"en_US\">Tres</gameTitle>", "333"));
    // The registry game's folder, in another letter case, is not found again.
    fs::create_directories(m.ruta("E:\\EA\\Registrado"));
    m.registro("HKLM\\SOFTWARE\\Origin Games\\R", "InstallDir", "E:\\EA\\registrado");
    // On a file system that distinguishes case this is a second folder, and without it the
    // registry entry would be dropped for lack of one. Id 444 must then stay out of the result.
    fs::create_directories(m.ruta("E:\\EA\\registrado"));
    juego("E:\\EA\\Registrado", xml("", "444"));

    auto v = leer_ea(kBuscar);
    // E:\EA comes twice (the repeat is not adjacent to the first), yet no game is found twice.
    ASSERT_EQ(ids(v), (std::vector<std::string>{"ea:R", "ea:111", "ea:Dos", "ea:333"}));
    const auto& aleman = v[1];
    EXPECT_EQ(aleman.nombre, "Das Spiel");
    EXPECT_EQ(aleman.id_tienda, "111");
    EXPECT_EQ(aleman.carpeta, m.ruta("E:\\EA\\Aleman").string());
    EXPECT_EQ(ejecutable(aleman).ruta, m.ruta("E:\\EA\\Aleman\\juego.exe"));
    EXPECT_EQ(ejecutable(aleman).carpeta, m.ruta("E:\\EA\\Aleman"));
    EXPECT_EQ(v[2].nombre, "Español");
    EXPECT_EQ(v[3].nombre, "Tres");
}

TEST(Ea, sin_programdata_se_usa_c_programdata) {
    prueba::Maquina m;
    // With the variable unset the reader has to fall back to C:\ProgramData, where the ini is
    // written below. The installer data there has no title or id, so both come from the folder
    // name J.
    m.variable("ProgramData", std::nullopt);
    m.variable("ProgramFiles", std::nullopt);
    apoyo::escribir(m.ruta("C:\\ProgramData\\EA Desktop\\machine.ini"), "machine.downloadinplacedir=C:\\Lib\n");
    apoyo::escribir(m.ruta("C:\\Lib\\J\\__Installer\\installerdata.xml"), instalador(""));
    exe(m.ruta("C:\\Lib\\J\\j.exe"));
    auto v = leer_ea(kBuscar);
    ASSERT_EQ(ids(v), std::vector<std::string>{"ea:J"});
    EXPECT_EQ(v[0].nombre, "J");
}

TEST(Ea, carpetas_de_machine_ini) {
    struct Caso {
        std::string texto;
        // Values come back as written apart from outer whitespace: a trailing backslash stays, and
        // an empty value is still an entry, whereas a line without an equals sign gives none.
        std::vector<std::string> esperado;
    } casos[] = {
        {"machine.downloadinplacedir=D:\\EA Games\\", {"D:\\EA Games\\"}},
        {"\tmachine.downloadinplacedir=  X  \r\nmachine.downloadinplacedir=Y", {"X", "Y"}},
        {"machine.downloadinplacedir=", {""}},
        {"machine.downloadinplacedir", {}},
        {"MACHINE.DOWNLOADINPLACEDIR=X", {}},
        {"user.downloadinplacedir=X", {}},
        {"", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(tiendas::ea::carpetas_machine_ini(c.texto), c.esperado) << c.texto;
}

TEST(Ea, titulo_y_contenido_de_installerdata) {
    struct Caso {
        std::string texto;
        // The title is chosen as es_ES, then en_US, then another named locale; one that is blank
        // or has no locale gives nothing. For contentID the first element counts, and inner
        // whitespace voids it.
        std::optional<std::string> titulo, contenido;
    } casos[] = {
        {"<gameTitle locale=\"en_US\">A</gameTitle><gameTitle locale=\"es_ES\">B</gameTitle>", "B", std::nullopt},
        {"<gameTitle locale=\"fr_FR\">F</gameTitle><gameTitle locale=\"en_US\">E</gameTitle>", "E", std::nullopt},
        {"<gameTitle locale=\"de_DE\">  D  </gameTitle>", "D", std::nullopt},
        {"<gameTitle>Sin locale</gameTitle>", std::nullopt, std::nullopt},
        {"<gameTitle locale=\"en_US\"></gameTitle>", std::nullopt, std::nullopt},
        {"<gameTitle locale=\"fr_FR\">\n\n</gameTitle><gameTitle locale=\"\">x</gameTitle>", std::nullopt, std::nullopt},
        {"<contentID>\n 71234 \n</contentID><contentID>2</contentID>", std::nullopt, "71234"},
        {"<contentID>a b</contentID>", std::nullopt, std::nullopt},
        {"<contentID></contentID>", std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(tiendas::ea::titulo_instalador(c.texto), c.titulo) << c.texto;
        EXPECT_EQ(tiendas::ea::contenido_instalador(c.texto), c.contenido) << c.texto;
    }
}
