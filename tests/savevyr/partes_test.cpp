// Writing a copy back and the rules that keep it inside what belongs to the game.
#include "savevyr/partes.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <map>

#include <gtest/gtest.h>

#include "apoyo/copia_ajena.hpp"
#include "copias_apoyo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/reg.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/rutas.hpp"
#include "savevyr/seguro.hpp"

namespace {

namespace fs = std::filesystem;
using namespace copias_apoyo;
namespace seguro = savevyr::seguro;

// Checks the rules that decide where a copy may write, then whole restores through
// escribir_partes. The Seguro tests feed tables of keys, paths and ".reg" headers straight to the
// rules. The Partes tests build a zip either with copiar, from files or keys on the test machine,
// or with ajena, by hand as if it came from elsewhere, and then restore it. Copies from elsewhere
// are held to the locations in raices, while this PC's own also go back with an empty list.
// Refusals are checked on the disk or in the registry too, because a refused copy must leave what
// was there as it was. Some tests replace the process-wide registry tool, which the fixture resets
// at the end.
TEST(Seguro, claves_del_registro) {
    // A key needs a name that is not blank below HKCU\Software, and blank or empty names in the
    // middle are refused, while backslashes at the end are tolerated. Reserved branches are
    // compared name by name and without regard to case, so Microsoft is refused but MicrosoftGames
    // passes, and Valve\Steam is refused but Valve\SteamVR passes.
    struct Caso {
        const char* clave;
        bool ok;
    } casos[] = {
        {"HKCU\\Software\\Estudio\\Juego", true},
        {"hkcu\\software\\Estudio\\Juego", true},
        {"HKCU\\Software\\", false},
        {"HKCU\\Software", false},
        {"HKCU\\Software\\\\Estudio", false},
        {"HKCU\\Software\\   ", false},
        {"HKCU\\Software\\Estudio\\  \\X", false},
        {"HKCU\\Software\\Microsoft\\X", false},
        {"HKCU\\Software\\WOW6432Node\\X", false},
        {"HKCU\\Software\\MicrosoftGames\\X", true},
        {"HKCU\\Software\\Valve\\Steam", false},
        {"HKCU\\Software\\valve\\STEAM\\Apps", false},
        {"HKCU\\Software\\Valve\\SteamVR", true},
        {"HKCU\\Software\\Estudio\\Juego\\\\\\", true},
        {"HKLM\\Software\\Estudio", false},
    };
    for (const auto& c : casos) EXPECT_EQ(seguro::comprobar_clave_registro(c.clave).ok(), c.ok) << c.clave;
    auto r = seguro::comprobar_clave_registro("HKLM\\Software\\X");
    EXPECT_EQ(r.mensaje(),
              "Esta copia quiere tocar la clave del registro HKLM\\Software\\X, que no es de un juego: no se restaura por seguridad.");
    // Through the location rule a key that is not "HKCU\" is a path, and gets the folder sentence.
    EXPECT_TRUE(seguro::comprobar_ruta("HKLM\\Software\\X").mensaje().starts_with("Esta copia quiere tocar HKLM"));
    // The key rule itself accepts lower case, as the table shows; here the text is sorted first
    // into key or path, and that step wants the exact capitals.
    EXPECT_FALSE(seguro::comprobar_ruta("hkcu\\Software\\X").mensaje().find("clave del registro") != std::string::npos)
        << "only an exact HKCU\\ root is a registry path";
}

TEST(Seguro, rutas_de_archivo) {
    prueba::Maquina maquina;
    // This is the host path that stands for the Windows folder, which is why the cases below
    // extend it with forward slashes.
    const std::string partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego").string();
    // A game's own folder and what lies below it pass. Going up with "..", a colon in the name,
    // network paths, paths without a drive or root, and bare roots are refused. The shared Saved
    // Games folder is refused as well, although a folder inside it is accepted.
    struct Caso {
        std::string ruta;
        bool ok;
    } casos[] = {
        {partidas, true},
        {partidas + "/perfil/slot.sav", true},
        {partidas + "/../../Documents", false},
        {partidas + "/save.sav:flujo", false},
        {"\\\\servidor\\compartida\\x", false},
        {"relativa/x", false},
        {"\\sin\\unidad", false},
        {"C:\\", false},
        {"/", false},
        {maquina.ruta("C:\\Users\\jugador\\Saved Games").string(), false},
        {maquina.ruta("C:\\Windows\\System32").string(), false},
    };
    for (const auto& c : casos) EXPECT_EQ(seguro::comprobar_ruta_archivo(c.ruta).ok(), c.ok) << c.ruta;
}

TEST(Seguro, dentro_de_las_carpetas_permitidas) {
    seguro::Raices raices;
    seguro::anadir_raiz(raices, "C:\\Juegos\\Partidas");
    // An empty text adds no root, hence the size of one just below.
    seguro::anadir_raiz(raices, "");
    ASSERT_EQ(raices.size(), 1u);
    // Case and the direction of the slashes do not matter, but the match must end at a folder
    // boundary: PartidasOtras begins with the same letters and is still outside. A "." or ".." in
    // the path is refused outright, even where it would resolve to a place inside.
    struct Caso {
        const char* ruta;
        bool dentro;
    } casos[] = {
        {"c:/JUEGOS/partidas/slot1.sav", true},
        {"C:\\Juegos\\Partidas", true},
        {"C:\\Juegos\\Partidas\\.\\slot1.sav", false},
        {"C:\\Juegos\\Partidas\\..\\Otro", false},
        {"C:\\Juegos\\PartidasOtras\\x", false},
    };
    for (const auto& c : casos) EXPECT_EQ(seguro::dentro_de_raices(raices, c.ruta), c.dentro) << c.ruta;
    // No roots means that nothing is inside, not that everything is allowed. Restores of this PC's
    // own copies can pass an empty list because they are not held to it.
    EXPECT_FALSE(seguro::dentro_de_raices({}, "C:\\Juegos\\Partidas"));
    // The first ".." cancels "a", the second has nothing left to remove and stops at the drive,
    // the "." disappears and the result is in lower case.
    EXPECT_EQ(savevyr::rutas::normalizar_ruta("C:\\a\\..\\..\\b\\.\\c"), "c:\\b\\c");
}

TEST(Seguro, archivos_sensibles_y_programas) {
    // Every program here is also sensitive, but not the other way round. Dots and spaces at the
    // end are ignored, as Windows drops them from names, so "desktop.ini." counts as desktop.ini.
    // The last extension decides: slot.sav.bat is a program, and config.vdf.bak is not the
    // sensitive config.vdf. A file named just ".exe" counts as a program and one named "exe" does
    // not.
    struct Caso {
        const char* ruta;
        bool sensible;
        bool ejecutable;
    } casos[] = {
        {"C:\\x\\Autorun.INF", true, true},   {"C:\\x\\desktop.ini.", true, false},
        {"C:\\x\\CONFIG.VDF ", true, false},  {"C:\\x\\.git\\config", true, false},
        {"C:\\x\\.SSH\\id", true, false},     {"C:\\x\\config.vdf.bak", false, false},
        {"C:\\x\\juego.EXE", true, true},     {"C:\\x\\s.ps1 ", true, true},
        {"C:\\x\\a.asar", true, true},        {"C:\\x\\slot.sav.bat", true, true},
        {"C:\\x\\.exe", true, true},          {"C:\\x\\exe", false, false},
        {"C:\\x\\copia.zip", false, false},   {"C:\\x\\.gitconfig", true, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(seguro::archivo_sensible(c.ruta), c.sensible) << c.ruta;
        EXPECT_EQ(seguro::es_ejecutable(c.ruta), c.ejecutable) << c.ruta;
    }
}

TEST(Seguro, rutas_internas) {
    // Inner paths use forward slashes only. Empty text, a lone "/" and one slash at the end are
    // fine, as folder entries have them; an empty, "." or ".." step, a backslash or a colon is
    // not.
    struct Caso {
        const char* interna;
        bool limpia;
    } casos[] = {{"", true},        {"/", true},          {"a/b.sav", true}, {"a/../b", false}, {"a//b", false},
                 {"a\\b", false},   {"c:x", false},       {"./a", false},    {"a/", true},      {"..", false}};
    for (const auto& c : casos) EXPECT_EQ(seguro::ruta_interna_limpia(c.interna), c.limpia) << c.interna;
}

// Puts a zero after each byte, which is valid UTF-16 little-endian for ASCII text only; other
// letters would come out wrong.
std::string utf16(std::string_view t) {
    std::string r = "\xFF\xFE";
    for (char c : t) {
        r.push_back(c);
        r.push_back('\0');
    }
    return r;
}

TEST(Seguro, cabeceras_de_un_reg) {
    const std::string esperada = "HKEY_CURRENT_USER\\Software\\Estudio\\Juego";
    // Each header must name the expected key or something below it, and a single one outside
    // condemns the whole text. Deleting headers count like the rest. The names are compared whole,
    // so JuegoDos is not inside Juego, and spaces before a header or extra brackets do not hide
    // it.
    struct Caso {
        std::string texto;
        bool dentro;
    } casos[] = {
        {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Estudio\\Juego]\r\n\"a\"=\"b\"\r\n", true},
        {"[HKEY_CURRENT_USER\\SOFTWARE\\estudio\\juego\\Sub]\n", true},
        {"[-HKEY_CURRENT_USER\\Software\\Estudio\\Juego\\Sub]\n", true},
        {"[-HKEY_CURRENT_USER\\Software\\Estudio\\Otro]\n", false},
        {"[HKEY_CURRENT_USER\\Software\\Estudio\\JuegoDos]\n", false},
        // A header after a lone "\r" is a header to the tool, so it is one here too.
        {"[HKEY_CURRENT_USER\\Software\\Estudio\\Juego]\r\"a\"=\"b\"\r[HKEY_LOCAL_MACHINE\\Software\\X]\r", false},
        {"\"v\"=\"x\"\n  [HKEY_CURRENT_USER\\Software\\Microsoft]  \n", false},
        {"[[[HKEY_CURRENT_USER\\Software\\Estudio\\Juego\\\\]]\n", true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(seguro::cabeceras_reg_dentro(c.texto, esperada), c.dentro) << c.texto;
        // The same text must get the same verdict in both encodings; the registry tool writes
        // UTF-16, while a copy from elsewhere may carry plain bytes.
        EXPECT_EQ(seguro::cabeceras_reg_dentro(utf16(c.texto), esperada), c.dentro) << "UTF-16: " << c.texto;
    }
}

// The check folds case as the registry does (ASCII letters only), so a header that passes is a
// header the import writes under the expected key, and one that names another key is refused.
TEST(Seguro, cabeceras_de_un_reg_comparan_como_el_registro) {
    const std::string esperada = "HKEY_CURRENT_USER\\Software\\Kestrun";
    // Full Unicode folding would turn the KELVIN SIGN into "k" and take the third key for Kestrun,
    // while the registry would create a separate key beside it.
    struct Caso {
        std::string clave;
        bool dentro;
    } casos[] = {
        {"HKEY_CURRENT_USER\\Software\\Kestrun", true},
        {"HKEY_CURRENT_USER\\SOFTWARE\\kESTRUN\\Sub", true},
        {"HKEY_CURRENT_USER\\Software\\\u212Aestrun", false},      // KELVIN SIGN for K
        {"HKEY_CURRENT_USER\\Software\\Kestrun\\\u212A", true},  // inside it, whatever its name
        {"HKEY_CURRENT_USER\\Software\\Kestr\u0131n", false},      // dotless i is not i either
    };
    for (const auto& c : casos) {
        const std::string texto = "Windows Registry Editor Version 5.00\r\n\r\n[" + c.clave + "]\r\n\"v\"=\"1\"\r\n";
        EXPECT_EQ(seguro::cabeceras_reg_dentro(texto, esperada), c.dentro) << c.clave;
        // Each case gets an empty registry, so whatever exists after the import was written by
        // this one header.
        auto registro = plataforma::registro_en_memoria(Json::object());
        ASSERT_TRUE(registro);
        ASSERT_EQ(plataforma::aplicar_reg(**registro, texto).codigo, 0) << c.clave;
        // What the import wrote sits under the expected key exactly when the check let it through.
        const bool bajo_la_esperada = (*registro)->existe("HKCU\\Software\\Kestrun");
        EXPECT_EQ(bajo_la_esperada, c.dentro) << c.clave;
    }
}

// ---- writing a copy back ------------------------------------------------------------------------

struct RegFallaImportar final : plataforma::HerramientaReg {
    std::shared_ptr<plataforma::HerramientaReg> real = plataforma::reg_en_proceso();
    plataforma::SalidaReg exportar(std::string_view c, const fs::path& a) override { return real->exportar(c, a); }
    plataforma::SalidaReg importar(const fs::path& a) override {
        // The spaces and the line break around the message are there to be trimmed: the test
        // expects just "acceso denegado".
        if (a.filename().string().starts_with("kestrun_restaurar_")) return {1, "  acceso denegado \n"};
        return real->importar(a);
    }
    plataforma::SalidaReg borrar(std::string_view c) override { return real->borrar(c); }
};

// Neither the copy's key nor the user's own goes in.
struct RegNoImporta final : plataforma::HerramientaReg {
    std::shared_ptr<plataforma::HerramientaReg> real = plataforma::reg_en_proceso();
    plataforma::SalidaReg exportar(std::string_view c, const fs::path& a) override { return real->exportar(c, a); }
    // Exporting and deleting keep working, so the user's key can be saved and removed but not put
    // back.
    plataforma::SalidaReg importar(const fs::path&) override { return {1, "acceso denegado"}; }
    plataforma::SalidaReg borrar(std::string_view c) override { return real->borrar(c); }
};

class Partes : public Base {
protected:
    // Locations that a copy from elsewhere may write to. It starts with the game's save folder,
    // and tests that restore a registry key add that key.
    seguro::Raices raices;
    void SetUp() override {
        Base::SetUp();
        seguro::anadir_raiz(raices, partidas.string());
    }
    // The tool is shared by the whole process, so it is reset here even when a test stops early;
    // nullptr brings the usual one back.
    void TearDown() override { plataforma::fijar_herramienta_reg(nullptr); }

    // Makes a copy the way the program does, through crear_copia, and returns the path of its zip
    // in the game's folder.
    fs::path copiar(const std::vector<std::string>& ubicaciones) {
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", "steam:1", ubicaciones, savevyr::MotivoCopia::manual, {});
        EXPECT_TRUE(r.ok()) << r.mensaje();
        return carpeta_juego() / r->archivo;
    }
    // A copy made elsewhere: entries and index as given, signed with another key.
    fs::path ajena(const std::vector<std::pair<std::string, std::string>>& entradas, const std::vector<savevyr::Parte>& partes) {
        savevyr::Indice i;
        i.id = "steam:1";
        // Position N in this list describes the entries under "partes/N". In the tests the two
        // flags after the path say whether the part is a folder and whether it is a registry key;
        // with both false it is a single file.
        i.partes = partes;
        i.omitidos = 0;
        i.firma = std::string(64, '0');
        // The path is the same on every call, so a test must finish with one such copy before it
        // builds the next.
        fs::path p = raiz / "ajena.zip";
        apoyo::escribir_copia_ajena(p, entradas, nucleo::json::escribir(Json(i)));
        return p;
    }
};

TEST_F(Partes, una_copia_propia_vuelve_a_su_sitio_y_no_deja_temporales) {
    apoyo::escribir(partidas / "slot1.sav", "uno");
    apoyo::escribir(partidas / "sub" / "slot2.sav", "dos");
    auto zip = copiar({partidas.string()});
    apoyo::escribir(partidas / "slot1.sav", "cambiado");
    // One file is changed and the other is gone together with its folder, so the restore has to
    // overwrite and also create directories.
    fs::remove_all(partidas / "sub");
    auto r = savevyr::escribir_partes(*estado, zip, {});
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / "slot1.sav"), "uno");
    EXPECT_EQ(apoyo::leer(partidas / "sub" / "slot2.sav"), "dos");
    for (const auto& n : apoyo::entradas(partidas)) EXPECT_FALSE(n.ends_with(".vornelle-parcial")) << n;
}

// Each name of the archive's central directory with its UTF-8 flag, as other tools read them.
std::map<std::string, bool> nombres_crudos(const fs::path& zip) {
    const std::string b = apoyo::leer(zip);
    std::map<std::string, bool> r;
    // Reads two bytes with the low one first. The casts to unsigned matter, since a byte such as
    // 0xF1 in a signed char would spoil the result with its sign.
    auto u16 = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8); };
    // A central directory record has 46 fixed bytes and then the name; the name's length is at
    // offset 28 and the flags at 8, where bit 0x800 says that the name is UTF-8.
    for (auto i = b.find("PK\x01\x02"); i != std::string::npos && i + 46 <= b.size(); i = b.find("PK\x01\x02", i + 4))
        r[b.substr(i + 46, u16(i + 28))] = (u16(i + 8) & 0x800) != 0;
    return r;
}

// A save whose name is not UTF-8 goes into the copy and comes back under the very same bytes:
// nothing is written beside the original under a replacement name.
TEST_F(Partes, nombres_que_no_son_utf8_vuelven_byte_a_byte) {
    // The first two names hold bytes that are not valid UTF-8; the third is valid and not ASCII,
    // so it must carry the flag that the others lack.
    const std::string raro = "raro\xff.sav", latin = "ca\xf1\xf3n.sav", bien = "ñu.sav";
    apoyo::escribir(partidas / raro, "viejo");
    apoyo::escribir(partidas / ("sub\xe9") / latin, "dos");
    apoyo::escribir(partidas / bien, "tres");
    auto zip = copiar({partidas.string()});
    copias_apoyo::aceptado_por_unzip(zip);
    auto [codigo, listado] = copias_apoyo::ejecutar("zipinfo -1 " + copias_apoyo::comillas(zip));
    EXPECT_EQ(codigo, 0);
    EXPECT_NE(listado.find("partes/0/" + raro), std::string::npos) << listado;

    const auto nombres = nombres_crudos(zip);
    ASSERT_EQ(nombres.count("partes/0/" + raro), 1u);
    EXPECT_FALSE(nombres.at("partes/0/" + raro)) << "raw bytes carry no UTF-8 flag";
    EXPECT_FALSE(nombres.at("partes/0/sub\xe9/" + latin));
    EXPECT_TRUE(nombres.at("partes/0/" + bien));

    // The three files cover three situations: this one is overwritten, the one in the folder is
    // created again, and the third is written over with equal content.
    apoyo::escribir(partidas / raro, "nuevo");
    fs::remove_all(partidas / "sub\xe9");
    auto r = savevyr::escribir_partes(*estado, zip, {});
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / raro), "viejo");
    EXPECT_EQ(apoyo::leer(partidas / ("sub\xe9") / latin), "dos");
    EXPECT_EQ(apoyo::leer(partidas / bien), "tres");
    std::vector<std::string> esperadas{bien, raro, "sub\xe9"};
    // Sorted by byte, "ñu.sav" goes last, because its first byte is 0xC3 and so above any ASCII
    // letter.
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(apoyo::entradas(partidas), esperadas) << "nothing written beside the originals";
}

// A place the index cannot hold as text refuses the copy with a sentence that names it.
TEST_F(Partes, un_lugar_cuyo_nombre_no_es_texto_se_rechaza_nombrandolo) {
    const fs::path suelto = partidas / "suelto\xff.sav";
    apoyo::escribir(suelto, "x");
    auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", "steam:1", {suelto.string()}, savevyr::MotivoCopia::manual, {});
    ASSERT_FALSE(r.ok());
    // The message shows the byte 0xFF as the replacement character, whose three UTF-8 bytes are EF
    // BF BD, so that the sentence itself stays valid text.
    EXPECT_NE(r.mensaje().find("suelto\xEF\xBF\xBD.sav"), std::string::npos) << r.mensaje();
    EXPECT_NE(r.mensaje().find("no se puede guardar"), std::string::npos) << r.mensaje();
    // The loop fails for anything it finds: a refused copy must leave neither a zip nor a
    // temporary in the game's folder.
    for (const auto& n : apoyo::entradas(carpeta_juego())) ADD_FAILURE() << "left behind: " << n;
}

TEST_F(Partes, una_copia_ajena_que_apunta_fuera_se_rechaza_antes_de_escribir) {
    auto fuera = maquina.ruta("C:\\Users\\jugador\\Saved Games\\OtroJuego");
    fs::create_directories(fuera);
    // Part 0 is allowed and part 1 belongs to another game. The good part comes first on purpose:
    // a restore that checked each part just before writing it would already have left a.sav
    // behind.
    auto zip = ajena({{"partes/0/", ""}, {"partes/0/a.sav", "A"}, {"partes/1", "B"}},
                     {{partidas.string(), true, false}, {(fuera / "b.sav").string(), false, false}});
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.mensaje().starts_with("Esta copia no se hizo en este PC y quiere tocar")) << r.mensaje();
    EXPECT_FALSE(fs::exists(partidas / "a.sav")) << "nothing written before the refusal";
    EXPECT_FALSE(fs::exists(fuera / "b.sav"));

    // With the outside part gone the rest is accepted, which shows that the refusal came from that
    // part alone.
    auto dentro = ajena({{"partes/0/", ""}, {"partes/0/a.sav", "A"}}, {{partidas.string(), true, false}});
    ASSERT_TRUE(savevyr::escribir_partes(*estado, dentro, raices).ok());
    EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "A");
}

TEST_F(Partes, entradas_raras) {
    // Numbers that are not a part: skipped in silence.
    auto zip = ajena({{"partes/x", "1"}, {"partes/-0", "2"}, {"partes/7", "3"}, {"partes/+0/a.sav", "4"}},
                     {{partidas.string(), true, false}});
    ASSERT_TRUE(savevyr::escribir_partes(*estado, zip, raices).ok());
    // The one file comes from "partes/+0/a.sav", whose number reads as 0. The other three give no
    // part: "x" and "-0" are not taken as numbers, and the index has no part 7.
    EXPECT_EQ(apoyo::entradas(partidas), (std::vector<std::string>{"a.sav"}));
    // A strange path inside a valid part is treated more strictly than a strange number: the whole
    // copy is refused as damaged instead of the entry being skipped.
    for (const char* mala : {"partes/0/../fuera.sav", "partes/0/a//b.sav", "partes/0/a\\b.sav", "partes/0/./a.sav"}) {
        auto z2 = ajena({{mala, "x"}}, {{partidas.string(), true, false}});
        auto r = savevyr::escribir_partes(*estado, z2, raices);
        EXPECT_EQ(r.mensaje(), "La copia está dañada o modificada (tiene rutas raras): no se restaura.") << mala;
    }
}

TEST_F(Partes, programas_y_archivos_de_copias_se_saltan) {
    auto zip = ajena({{"partes/0/juego.exe", "MZ"}, {"partes/0/s.bat", "x"}, {"partes/0/.gitconfig", "x"},
                      {"partes/0/slot.sav", "ok"}},
                     {{partidas.string(), true, false}});
    // Programs and sensitive names do not make the restore fail; they are left out and the save
    // beside them is still written.
    ASSERT_TRUE(savevyr::escribir_partes(*estado, zip, raices).ok());
    EXPECT_EQ(apoyo::entradas(partidas), (std::vector<std::string>{"slot.sav"}));
}

TEST_F(Partes, un_enlace_bajo_el_destino_se_rechaza) {
    auto fuera = maquina.ruta("C:\\Users\\jugador\\Documents\\ajeno");
    fs::create_directories(fuera);
    // By its text, perfil/slot.sav lies inside the allowed folder; only a look at the disk shows
    // that it would land in another one.
    fs::create_directory_symlink(fuera, partidas / "perfil");
    auto zip = ajena({{"partes/0/perfil/slot.sav", "x"}}, {{partidas.string(), true, false}});
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("enlace"), std::string::npos) << r.mensaje();
    EXPECT_FALSE(fs::exists(fuera / "slot.sav"));

    apoyo::escribir(fuera / "objetivo.sav", "suyo");
    fs::create_symlink(fuera / "objetivo.sav", partidas / "archivo.sav");
    // Here the part is a single file and its own destination is the link, so checking just the
    // folders above it would not be enough.
    auto z2 = ajena({{"partes/0", "mio"}}, {{(partidas / "archivo.sav").string(), false, false}});
    EXPECT_FALSE(savevyr::escribir_partes(*estado, z2, raices).ok());
    EXPECT_EQ(apoyo::leer(fuera / "objetivo.sav"), "suyo");
}

TEST_F(Partes, registro_cabecera_hermana_y_fallo_al_importar) {
    const std::string clave = "HKCU\\Software\\Estudio\\Juego";
    maquina.registro(clave, "nivel", "7");
    auto zip = copiar({clave});
    // The copy holds 7 and the registry now holds 9, so the value found later tells whether the
    // restore went in or was undone.
    maquina.registro(clave, "nivel", "9");

    auto hermana = ajena({{"partes/0", utf16("Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Estudio\\Otro]\r\n")}},
                         {{clave, false, true}});
    // The key must be an allowed root, or the location rule would refuse first and the check of
    // the headers would never be reached.
    seguro::anadir_raiz(raices, clave);
    auto r = savevyr::escribir_partes(*estado, hermana, raices);
    EXPECT_EQ(r.mensaje(), "La copia del registro toca claves que no son de este juego: no se restaura");

    plataforma::fijar_herramienta_reg(std::make_shared<RegFallaImportar>());
    auto f = savevyr::escribir_partes(*estado, zip, {});
    EXPECT_EQ(f.mensaje(), "acceso denegado");
    // The import of the copy failed after the current key had been exported, and that export was
    // imported again to bring the 9 back.
    EXPECT_EQ(maquina.registro().valor(clave, "nivel")->texto, "9") << "the old key is back";
    plataforma::fijar_herramienta_reg(nullptr);

    ASSERT_TRUE(savevyr::escribir_partes(*estado, zip, {}).ok());
    EXPECT_EQ(maquina.registro().valor(clave, "nivel")->texto, "7");
    // Only names with this process's number are looked at, so files from another run that share
    // the temporary folder do not count.
    for (const auto& n : apoyo::entradas(plataforma::archivos::carpeta_temporal()))
        EXPECT_FALSE(n.starts_with("kestrun_restaurar_" + std::to_string(::getpid())) ||
                     n.starts_with("kestrun_respaldo_" + std::to_string(::getpid()))) << n;
}

// When the user's key cannot go back either, its export is the only copy left: it stays on disk.
TEST_F(Partes, la_clave_que_no_vuelve_se_queda_exportada) {
    const std::string clave = "HKCU\\Software\\Estudio\\Juego";
    maquina.registro(clave, "nivel", "7");
    auto zip = copiar({clave});
    maquina.registro(clave, "nivel", "9");

    plataforma::fijar_herramienta_reg(std::make_shared<RegNoImporta>());
    EXPECT_EQ(savevyr::escribir_partes(*estado, zip, {}).mensaje(), "acceso denegado");
    const fs::path temporal = plataforma::archivos::carpeta_temporal();
    std::vector<std::string> quedan;
    for (const auto& n : apoyo::entradas(temporal))
        if (n.starts_with("kestrun_respaldo_" + std::to_string(::getpid()))) quedan.push_back(n);
    // Exactly one export remains, and it is the user's: the text must hold the 9 that was in the
    // registry, not the 7 from the copy.
    ASSERT_EQ(quedan.size(), 1u);
    const std::string bytes = apoyo::leer(temporal / quedan[0]);
    ASSERT_GT(bytes.size(), 2u);
    const std::string texto = nucleo::utf8::de_utf16le(bytes.substr(2));
    EXPECT_NE(texto.find("Software\\Estudio\\Juego]"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\"nivel\"=\"9\""), std::string::npos) << texto;
    // The restore keeps this file by design, so the test removes it; otherwise a later search for
    // this process's backups could find it.
    fs::remove(temporal / quedan[0]);
}

// ---- sizes ----------------------------------------------------------------------------------------

// A small disk of its own over a folder, for as long as the object lives; nothing when this
// process may not mount one.
class DiscoPequeno {
public:
    DiscoPequeno(const fs::path& carpeta, const char* tamano) : carpeta_(carpeta) {
        const std::string opciones = std::string("size=") + tamano;
        // Mounting needs privileges that a test run may lack, so a failure is only recorded and
        // the caller asks montado() before relying on the limit. The new disk hides whatever the
        // folder held before.
        montado_ = ::mount("tmpfs", carpeta.c_str(), "tmpfs", 0, opciones.c_str()) == 0;
    }
    ~DiscoPequeno() {
        // The detached unmount works even if something is still open on the disk, so the folder is
        // free again when the fixture cleans up.
        if (montado_) ::umount2(carpeta_.c_str(), MNT_DETACH);
    }
    bool montado() const { return montado_; }

private:
    fs::path carpeta_;
    bool montado_ = false;
};

// The copy's directory made to state `tamano` bytes for `entrada` (local and central headers).
void declarar_tamano(const fs::path& zip, const std::string& entrada, std::uint32_t tamano) {
    std::string b = apoyo::leer(zip);
    auto poner = [&](std::size_t en) { std::memcpy(b.data() + en, &tamano, 4); };
    auto u16 = [&](std::size_t en) { return std::uint16_t(std::uint8_t(b[en]) | std::uint8_t(b[en + 1]) << 8); };
    int cambios = 0;
    for (std::size_t i = 0; i + 46 < b.size(); ++i) {
        // A local header has its name at offset 30, the name's length at 26 and the uncompressed
        // size at 22. Comparing the length as well keeps a longer name with the same beginning
        // from matching.
        if (b.compare(i, 4, "PK\3\4") == 0 && b.compare(i + 30, entrada.size(), entrada) == 0 && u16(i + 26) == entrada.size()) {
            poner(i + 22);
            ++cambios;
        }
        // The central record holds the same data further on: name at 46, its length at 28 and the
        // uncompressed size at 24.
        if (b.compare(i, 4, "PK\1\2") == 0 && b.compare(i + 46, entrada.size(), entrada) == 0 && u16(i + 28) == entrada.size()) {
            poner(i + 24);
            ++cambios;
        }
    }
    // One local header and one central record are expected; any other count means that the entry
    // was not found or that the bytes matched elsewhere.
    ASSERT_EQ(cambios, 2);
    apoyo::escribir(zip, b);
}

TEST_F(Partes, un_fallo_a_medias_no_deja_nada_a_medias) {
    apoyo::escribir(partidas / "a.sav", "antes");
    // The third entry needs a folder where this file stands, so the failure comes when the first
    // two could already have been written.
    apoyo::escribir(partidas / "sub", "un archivo donde la copia quiere una carpeta");
    auto zip = ajena({{"partes/0/a.sav", "nuevo"}, {"partes/0/z.sav", "nuevo"}, {"partes/0/sub/b.sav", "nuevo"}},
                     {{partidas.string(), true, false}});
    ASSERT_FALSE(savevyr::escribir_partes(*estado, zip, raices).ok());
    EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "antes") << "nothing is put in place before every file is written";
    EXPECT_EQ(apoyo::entradas(partidas), (std::vector<std::string>{"a.sav", "sub"}));
}

// The DOS time of an entry has two-second steps; the copy's own time fields bring every file
// back at its very time, and Debian's unzip reads the same second from them.
TEST_F(Partes, cada_archivo_vuelve_con_su_hora_exacta) {
    namespace arch = plataforma::archivos;
    constexpr std::int64_t kSegundo = 1'000'000'000;
    std::vector<std::pair<fs::path, std::int64_t>> horas;
    for (int i = 0; i < 20; ++i) {
        // Odd and even seconds, whole ones and fractions down to the field's 100 ns.
        const std::int64_t s = 1'700'000'001 + i * 3601;
        // Every fourth file gets a whole second. The others get a multiple of 100 ns below one
        // second: for i = 9 the product is 1111110300, which leaves 111110300.
        const std::int64_t ns = s * kSegundo + (i % 4 == 0 ? 0 : (std::int64_t{i} * 123'456'700) % kSegundo);
        const fs::path f = partidas / (i < 10 ? "" : "sub") / ("slot" + std::to_string(i) + ".sav");
        apoyo::escribir(f, "partida " + std::to_string(i));
        ASSERT_TRUE(arch::fijar_escritura(f, ns).ok());
        horas.emplace_back(f, ns);
    }
    const auto zip = copiar({partidas.string()});

    auto [c, info] = ejecutar("zipinfo -v " + comillas(zip));
    ASSERT_EQ(c, 0) << info;
    EXPECT_NE(info.find("0x5455 (universal time)"), std::string::npos) << info;
    EXPECT_NE(info.find("0x000a"), std::string::npos) << info;
    const fs::path fuera = raiz / "con_unzip";
    auto [cu, su] = ejecutar("unzip -q -o " + comillas(zip) + " -d " + comillas(fuera));
    ASSERT_EQ(cu, 0) << su;
    std::size_t vistos = 0;
    for (const auto& e : fs::recursive_directory_iterator(fuera)) {
        // The index travels in the zip next to the saves but is not one of the files whose time
        // was set.
        if (!e.is_regular_file() || e.path().filename() == "vornelle.json") continue;
        // The slot numbers do not repeat across the two folders, so the file name alone is enough
        // to find the expected time.
        const auto it = std::find_if(horas.begin(), horas.end(), [&](const auto& h) { return h.first.filename() == e.path().filename(); });
        ASSERT_NE(it, horas.end()) << e.path();
        // Only whole seconds are compared, since that is what the universal time field read by
        // unzip can hold.
        EXPECT_EQ(arch::version(e.path())->escrito_ns / kSegundo, it->second / kSegundo) << e.path();
        ++vistos;
    }
    // Without this count the loop would also pass if unzip had extracted nothing.
    EXPECT_EQ(vistos, horas.size());

    // Writing the files again changes their time as well as their text, so neither can be right by
    // chance after the restore.
    for (const auto& [f, ns] : horas) apoyo::escribir(f, "cambiada");
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    for (const auto& [f, ns] : horas) {
        EXPECT_EQ(apoyo::leer(f).substr(0, 8), "partida ");
        EXPECT_EQ(arch::version(f)->escrito_ns, ns) << f;
    }

    // A copy made before the fields were written keeps its DOS time, as restores always did.
    {
        int e = 0;
        // Both time fields are removed from every entry, in the local headers and in the central
        // directory, leaving only the DOS time. libzip applies the changes at zip_close, so the
        // restore must come after it.
        zip_t* z = zip_open(zip.c_str(), 0, &e);
        ASSERT_NE(z, nullptr);
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
            for (std::uint16_t id : {savevyr::copias::kCampoHoraUnix, savevyr::copias::kCampoHoraNtfs})
                zip_file_extra_field_delete_by_id(z, static_cast<zip_uint64_t>(i), id, ZIP_EXTRA_FIELD_ALL,
                                                  ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
        ASSERT_EQ(zip_close(z), 0);
    }
    auto [c2, info2] = ejecutar("zipinfo -v " + comillas(zip));
    EXPECT_EQ(info2.find("0x5455"), std::string::npos);
    for (const auto& [f, ns] : horas) apoyo::escribir(f, "cambiada");
    r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    for (const auto& [f, ns] : horas) {
        const std::int64_t s = ns / kSegundo;
        // DOS time counts in steps of two seconds, so the expected value is rounded down to an
        // even second and loses its fraction: 1700000001 gives 1700000000.
        EXPECT_EQ(arch::version(f)->escrito_ns, (s - s % 2) * kSegundo) << f;
    }
}

TEST_F(Partes, cientos_de_archivos_en_muchas_carpetas_vuelven_todos) {
    std::vector<std::pair<std::string, std::string>> entradas;
    for (int i = 0; i < 600; ++i)
        entradas.emplace_back("partes/0/d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".sav", std::to_string(i));
    // The copy has no entries for the folders, so the restore must create all 30; consecutive
    // files go to different ones, with 20 in each.
    auto zip = ajena(entradas, {{partidas.string(), true, false}});
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    std::size_t archivos = 0;
    for (const auto& e : fs::recursive_directory_iterator(partidas)) {
        if (!e.is_regular_file()) continue;
        ++archivos;
        EXPECT_FALSE(e.path().string().ends_with(".vornelle-parcial")) << e.path();
    }
    EXPECT_EQ(archivos, 600u);
    // 577 divided by 30 leaves 7, hence folder d7. The content is the number itself, so files
    // swapped between folders would show.
    EXPECT_EQ(apoyo::leer(partidas / "d7" / "f577.sav"), "577");
    EXPECT_EQ(apoyo::leer(partidas / "d0" / "f0.sav"), "0");
}

TEST_F(Partes, una_bomba_ajena_se_rechaza_por_su_proporcion_antes_de_escribir) {
    // 48 MiB of zeros fit in a copy of some 50 KiB.
    auto zip = ajena({{"partes/0/a.sav", "pequeño"}, {"partes/0/b.sav", std::string(48u << 20, '\0')}},
                     {{partidas.string(), true, false}});
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("ninguna partida"), std::string::npos) << r.mensaje();
    EXPECT_TRUE(apoyo::entradas(partidas).empty()) << "refused before the first file";
    // The same size check can be asked for on its own, without restoring, and must give the same
    // verdict.
    EXPECT_FALSE(savevyr::comprobar_tamanos_copia(*estado, zip).ok());

    // The limit is the user's: raised, the same copy goes through.
    ASSERT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.proporcion_maxima = 5000; }));
    ASSERT_TRUE(savevyr::escribir_partes(*estado, zip, raices).ok());
    EXPECT_EQ(fs::file_size(partidas / "b.sav"), 48u << 20);
}

TEST_F(Partes, la_proporcion_no_frena_copias_de_este_pc_ni_las_pequenas) {
    // A save of zeros copied here is this player's own: it comes back whatever it compresses to.
    apoyo::escribir(partidas / "ceros.sav", std::string(4u << 20, '\0'));
    auto propia = copiar({partidas.string()});
    fs::remove(partidas / "ceros.sav");
    ASSERT_TRUE(savevyr::escribir_partes(*estado, propia, {}).ok());
    EXPECT_EQ(fs::file_size(partidas / "ceros.sav"), 4u << 20);
    // Small copies from elsewhere cannot fill a disk, whatever their ratio.
    auto pequena = ajena({{"partes/0/c.sav", std::string(512u << 10, '\0')}}, {{partidas.string(), true, false}});
    ASSERT_TRUE(savevyr::escribir_partes(*estado, pequena, raices).ok());
}

TEST_F(Partes, una_entrada_que_trae_mas_de_lo_que_dice_se_para) {
    auto zip = ajena({{"partes/0/a.sav", "primero"}, {"partes/0/b.sav", std::string(50u << 20, 'x')}},
                     {{partidas.string(), true, false}});
    // With b.sav stated as 10 bytes, the sizes added up before writing look harmless. The excess
    // can only be noticed while the entry is being inflated, so that step needs its own limit.
    declarar_tamano(zip, "partes/0/b.sav", 10);
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.mensaje().find("trae más"), std::string::npos) << r.mensaje();
    EXPECT_TRUE(r.mensaje().starts_with((partidas / "b.sav").string())) << r.mensaje();
    EXPECT_FALSE(fs::exists(partidas / "b.sav"));
    // a.sav was complete and came first, yet it is not there either: files get their final names
    // only once all of them have been written.
    EXPECT_TRUE(apoyo::entradas(partidas).empty()) << "no temporary left behind, nothing put in place";
}

TEST_F(Partes, sin_sitio_en_el_disco_no_se_escribe_nada) {
    // The disk must be mounted before any save is written, because mounting hides what the folder
    // already had. It is declared first for that reason and goes away at the end of the test.
    DiscoPequeno disco(partidas, "8m");
    if (!disco.montado()) GTEST_SKIP() << "this process may not mount a small disk";
    // The ratio is switched off, so the room left is what refuses.
    ASSERT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.proporcion_maxima = 0; }));
    apoyo::escribir(partidas / "a.sav", "lo de antes");
    auto zip = ajena({{"partes/0/a.sav", "nuevo"}, {"partes/0/b.sav", std::string(20u << 20, '\0')}},
                     {{partidas.string(), true, false}});
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.mensaje().starts_with("No hay sitio para restaurar esta copia: hacen falta 21 MB y en ")) << r.mensaje();
    EXPECT_EQ(apoyo::entradas(partidas), (std::vector<std::string>{"a.sav"}));
    EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "lo de antes");

    // What fits is written, a file written over counting only what it grows by.
    apoyo::escribir(partidas / "grande.sav", std::string(3u << 20, 'v'));
    auto cabe = ajena({{"partes/0/grande.sav", std::string(3u << 20, 'n')}}, {{partidas.string(), true, false}});
    auto c = savevyr::escribir_partes(*estado, cabe, raices);
    ASSERT_TRUE(c.ok()) << c.mensaje();
    EXPECT_EQ(apoyo::leer(partidas / "grande.sav"), std::string(3u << 20, 'n'));
}

// A registry part that inflates past its bound (a small zip, many megabytes of registry text)
// refuses the whole copy, before any part is written and without touching the key.
TEST_F(Partes, un_registro_que_se_infla_de_mas_se_rechaza_entero) {
    const std::string clave = "HKCU\\Software\\Estudio\\Juego";
    maquina.registro(clave, "nivel", "7");
    seguro::anadir_raiz(raices, clave);
    std::string inflado = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Estudio\\Juego]\r\n";
    // Seventeen MiB of one letter make a valid value line that is over the limit for registry text
    // and compresses to very little.
    inflado += "\"relleno\"=\"" + std::string((std::size_t{17} << 20), 'a') + "\"\r\n";
    // The file part is fine and comes before the registry part, so a.sav would exist if parts were
    // written as they were checked.
    auto zip = ajena({{"partes/0/a.sav", "A"}, {"partes/1", inflado}},
                     {{partidas.string(), true, false}, {clave, false, true}});
    EXPECT_LT(fs::file_size(zip), std::uintmax_t{1} << 20) << "the zip itself is small";
    // The ratio check would refuse it sooner; off, the registry part's own bound must hold.
    ASSERT_TRUE(estado->cambiar_ajustes([](savevyr::Ajustes& a) { a.proporcion_maxima = 0; }));
    auto r = savevyr::escribir_partes(*estado, zip, raices);
    EXPECT_EQ(r.mensaje(), "La copia del registro es demasiado grande: no se restaura");
    EXPECT_FALSE(fs::exists(partidas / "a.sav")) << "nothing written before the refusal";
    EXPECT_EQ(maquina.registro().valor(clave, "nivel")->texto, "7");
    // Neither the old value changed nor the new one appeared, so the key was not even partly
    // imported.
    EXPECT_FALSE(maquina.registro().valor(clave, "relleno"));
}

}  // namespace
