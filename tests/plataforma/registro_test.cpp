/*
 * Exercises a Windows-style registry described in JSON, first as a tree parsed from a literal and
 * then as the host's own registry kept in registro.json. The Registro tests mostly build their
 * tree with de_texto, open a key by root, path and view, and compare its readers, listings and
 * error numbers. The RegistroSistema tests create a prueba::Maquina before touching the file or
 * the registry, then change the disk behind an open registry and check what the next read sees.
 * Keys opened with abrir are read-only unless Acceso::escritura is passed, and a successful write
 * returns 0.
 */
#include "plataforma/registro.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

using namespace plataforma;

// Parses a layout and records a test failure with the parser's message if it is refused.
// ADD_FAILURE does not leave the function, so an empty in-memory registry is returned in that case
// and the caller can go on using the pointer.
std::shared_ptr<Registro> de_texto(std::string_view texto) {
    auto r = registro_de_texto(texto);
    if (!r) ADD_FAILURE() << r.mensaje();
    return r ? *r : *registro_en_memoria(Json::object());
}

// A bare JSON string is a plain string value; the other types here are objects whose single member
// names the type. Both integers are the largest of their width, 2^32 - 1 and 2^64 - 1, so a reader
// that passed them through a signed or narrower type would give a different number. The hex digits
// mix upper and lower case, and both must decode.
constexpr const char* kTipos = R"({
  "HKLM\\SOFTWARE\\Tipos": {
    "Texto": "hola",
    "Expandible": {"expand_sz": "%USERPROFILE%\\Juegos\\%NO_EXISTE%"},
    "Lista": {"multi_sz": ["uno", "dos"]},
    "Doble": {"dword": 4294967295},
    "Cuadruple": {"qword": 18446744073709551615},
    "Bytes": {"binary": "00FFa0"},
    "": "por defecto"
  }
})";

// Asks all four readers for each value, so a type is checked both for the reader that must answer
// and for those that must return nothing. No reader converts: the dword 4294967295 gives a number
// but no text. A missing name gives nothing from any of them, while the empty name reaches the
// key's default value.
TEST(Registro, cada_tipo_se_lee_solo_con_su_lector) {
    auto r = de_texto(kTipos);
    auto c = r->abrir(Raiz::hklm, "SOFTWARE\\Tipos");
    ASSERT_TRUE(c);

    struct Caso {
        const char* nombre;
        std::optional<std::string> texto;
        std::optional<std::uint64_t> numero;
        std::optional<std::string> binario;
        // Only whether a list is present; the contents of the one list are compared after the
        // loop.
        bool lista;
    };
    // The binary row passes its length of 3 explicitly, because its first byte is zero and a
    // string built from the bare literal would end there.
    const Caso casos[] = {
        {"Texto", "hola", {}, {}, false},
        {"Expandible", "%USERPROFILE%\\Juegos\\%NO_EXISTE%", {}, {}, false},
        {"Lista", {}, {}, {}, true},
        {"Doble", {}, 4294967295u, {}, false},
        {"Cuadruple", {}, 18446744073709551615u, {}, false},
        {"Bytes", {}, {}, std::string("\x00\xff\xa0", 3), false},
        {"", "por defecto", {}, {}, false},
        {"NoEsta", {}, {}, {}, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        EXPECT_EQ(c.texto(k.nombre), k.texto);
        EXPECT_EQ(c.numero(k.nombre), k.numero);
        EXPECT_EQ(c.binario(k.nombre), k.binario);
        EXPECT_EQ(c.lista(k.nombre).has_value(), k.lista);
    }
    EXPECT_EQ(c.lista("Lista"), (std::vector<std::string>{"uno", "dos"}));
    // numero answers for both integer widths, so the stored type is looked at separately to tell
    // them apart.
    EXPECT_EQ(c.valor("Doble")->tipo, TipoValor::dword);
    EXPECT_EQ(c.valor("Cuadruple")->tipo, TipoValor::qword);
}

// Expansion belongs to the read, not to the stored value: the same entry comes back expanded with
// Expansion::si and raw without it. %USERPROFILE% is replaced by the profile folder, while
// %NO_EXISTE% has no value and stays in the text with its percent signs.
TEST(Registro, expandible_se_expande_solo_cuando_se_pide) {
    prueba::Maquina m;
    // Loads the layout into the registry that registro() returns; a tree made with de_texto would
    // be separate from it.
    m.registro_json(kTipos);
    auto c = registro()->abrir(Raiz::hklm, "SOFTWARE\\Tipos");
    auto casa = m.carpeta(Carpeta::perfil).string();
    EXPECT_EQ(c.texto("Expandible", Expansion::si), casa + "\\Juegos\\%NO_EXISTE%");
    EXPECT_EQ(c.texto("Expandible"), "%USERPROFILE%\\Juegos\\%NO_EXISTE%");
    // A plain string is never expanded.
    m.registro("HKLM\\SOFTWARE\\Tipos", "Plano", "%USERPROFILE%");
    EXPECT_EQ(c.texto("Plano", Expansion::si), "%USERPROFILE%");
}

// Lookup ignores case in key paths and value names, but listings return the stored spelling:
// SOFTWARE\valve\STEAM finds the key and its ancestor still lists Valve. Sorting the values by
// name would put AutoLoginUser first, so the expected order also shows that they stay as written.
TEST(Registro, nombres_sin_caso_y_escritura_original_en_la_enumeracion) {
    auto r = de_texto(R"({"HKCU\\Software\\Valve\\Steam": {"SteamPath": "x", "AutoLoginUser": "yo"}})");
    auto c = r->abrir(Raiz::hkcu, "SOFTWARE\\valve\\STEAM");
    ASSERT_TRUE(c);
    EXPECT_EQ(c.texto("steampath"), "x");
    EXPECT_EQ(r->abrir(Raiz::hkcu, "software").subclaves(), std::vector<std::string>{"Valve"});
    std::vector<std::string> nombres;
    for (const auto& v : c.valores()) nombres.push_back(v.nombre);
    EXPECT_EQ(nombres, (std::vector<std::string>{"SteamPath", "AutoLoginUser"}));
}

// Long and short root names lead to one tree, and two entries that name the same key are merged
// instead of the later one replacing the earlier: uno comes from the HKEY_LOCAL_MACHINE entry and
// dos from the hklm one.
TEST(Registro, raices_largas_y_cortas_son_la_misma) {
    auto r = de_texto(R"({
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\A": {"uno": "1"},
        "hklm\\software\\a": {"dos": "2"},
        "HKEY_USERS\\S-1-5-21\\Software": {},
        "HKEY_CLASSES_ROOT\\steam": {"URL Protocol": ""}
    })");
    auto a = r->abrir(Raiz::hklm, "SOFTWARE\\A");
    EXPECT_EQ(a.texto("uno"), "1");
    EXPECT_EQ(a.texto("dos"), "2");
    EXPECT_TRUE(r->abrir(Raiz::hku, "S-1-5-21\\Software"));
    EXPECT_TRUE(r->abrir(Raiz::hkcr, "steam"));
    // The path is reported with the short root name, even though the first entry used the long
    // one.
    EXPECT_EQ(a.ruta(), "HKLM\\SOFTWARE\\A");
}

// The table checks the path mapping alone, without a registry. In the 32-bit view WOW6432Node goes
// in after SOFTWARE under HKLM, so software\Valve becomes HKLM\software\WOW6432Node\Valve with its
// case kept, and it is not inserted twice if the path already has it. SYSTEM and HKCU paths are
// not redirected, and the default view maps like the 64-bit one. Leading, trailing and doubled
// backslashes are dropped.
TEST(Registro, vista_de_32_bits_lee_wow6432node) {
    struct Caso {
        Raiz raiz;
        const char* ruta;
        Vista vista;
        const char* esperado;
    };
    const Caso casos[] = {
        {Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v32, "HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam"},
        {Raiz::hklm, "software\\Valve", Vista::v32, "HKLM\\software\\WOW6432Node\\Valve"},
        {Raiz::hklm, "SOFTWARE", Vista::v32, "HKLM\\SOFTWARE\\WOW6432Node"},
        {Raiz::hklm, "SOFTWARE\\WOW6432Node\\Valve", Vista::v32, "HKLM\\SOFTWARE\\WOW6432Node\\Valve"},
        {Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v64, "HKLM\\SOFTWARE\\Valve\\Steam"},
        {Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::defecto, "HKLM\\SOFTWARE\\Valve\\Steam"},
        {Raiz::hklm, "SYSTEM\\CurrentControlSet", Vista::v32, "HKLM\\SYSTEM\\CurrentControlSet"},
        {Raiz::hkcu, "Software\\Valve", Vista::v32, "HKCU\\Software\\Valve"},
        {Raiz::hklm, "\\SOFTWARE\\\\X\\", Vista::v64, "HKLM\\SOFTWARE\\X"},
    };
    for (const auto& k : casos) EXPECT_EQ(ruta_en_vista(k.raiz, k.ruta, k.vista), k.esperado) << k.ruta;

    // The two branches hold different values under the same name, so the text read back tells
    // which branch a view reached.
    auto r = de_texto(R"({
        "HKLM\\SOFTWARE\\Valve\\Steam": {"InstallPath": "64"},
        "HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam": {"InstallPath": "32"}
    })");
    EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v64).texto("InstallPath"), "64");
    EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v32).texto("InstallPath"), "32");
    // A subkey opened from a 32-bit key stays in that view.
    auto software32 = r->abrir(Raiz::hklm, "SOFTWARE", Vista::v32);
    EXPECT_EQ(software32.abrir("Valve\\Steam").texto("InstallPath"), "32");
    // The 64-bit view lists the redirection node itself, as Windows does.
    EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE").subclaves(), (std::vector<std::string>{"Valve", "WOW6432Node"}));
}

// A 32-bit listing of HKLM shows SOFTWARE, yet opening it is redirected to WOW6432Node, which this
// layout lacks. A caller that walks the tree by opening each listed name must not fail there, so
// the absent node opens as an empty key without error.
TEST(Registro, vista_de_32_bits_abre_cada_subclave_que_lista_aunque_falte_wow6432node) {
    auto r = de_texto(R"({"HKLM\\SOFTWARE": {}})");
    for (auto vista : {Vista::v32, Vista::v64}) {
        // An empty path opens the root itself, and keys opened from it keep the view given here.
        auto hklm = r->abrir(Raiz::hklm, "", vista);
        ASSERT_TRUE(hklm);
        ASSERT_EQ(hklm.subclaves(), std::vector<std::string>{"SOFTWARE"});
        for (const auto& nombre : hklm.subclaves()) {
            auto c = hklm.abrir(nombre);
            EXPECT_TRUE(c) << nombre << " error " << c.error();
            EXPECT_TRUE(c.subclaves().empty());
            EXPECT_TRUE(c.valores().empty());
        }
    }
    // Below the redirection node nothing exists, and with no SOFTWARE at all the view is empty.
    EXPECT_FALSE(r->abrir(Raiz::hklm, "SOFTWARE\\Valve", Vista::v32));
    EXPECT_FALSE(de_texto(R"({"HKCU\\Software": {}})")->abrir(Raiz::hklm, "SOFTWARE", Vista::v32));

    // A value written there lands in the redirection node, which becomes real.
    auto escribible = r->abrir(Raiz::hklm, "SOFTWARE", Vista::v32, Acceso::escritura);
    ASSERT_EQ(escribible.escribir(Valor::sz("Dato", "32")), 0);
    EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE\\WOW6432Node").texto("Dato"), "32");
    // The write reaches one branch only: SOFTWARE itself does not gain the value.
    EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE").texto("Dato"), std::nullopt);
}

// The two listings follow different orders: subkeys are sorted without regard to case, values stay
// as written. The place of _x depends on the upper-case comparison: the underscore is 0x5F, above
// Z at 0x5A but below the lower-case letters, so comparing the raw bytes would put it before beta
// and zeta.
TEST(Registro, enumeracion_subclaves_ordenadas_y_valores_en_orden_escrito) {
    auto r = de_texto(R"({
        "HKLM\\SOFTWARE\\GOG.com\\Games\\zeta": {},
        "HKLM\\SOFTWARE\\GOG.com\\Games\\1207658924": {"b": "1", "a": "2", "C": "3"},
        "HKLM\\SOFTWARE\\GOG.com\\Games\\Alfa": {},
        "HKLM\\SOFTWARE\\GOG.com\\Games\\_x": {},
        "HKLM\\SOFTWARE\\GOG.com\\Games\\beta\\hija": {}
    })");
    auto juegos = r->abrir(Raiz::hklm, "SOFTWARE\\GOG.com\\Games");
    // Windows compares upper-case forms: digits, then letters, then "_".
    EXPECT_EQ(juegos.subclaves(), (std::vector<std::string>{"1207658924", "Alfa", "beta", "zeta", "_x"}));
    std::vector<std::string> nombres;
    for (const auto& v : juegos.abrir("1207658924").valores()) nombres.push_back(v.nombre);
    EXPECT_EQ(nombres, (std::vector<std::string>{"b", "a", "C"}));
    // Keys between the root and a listed key exist, with no values.
    EXPECT_TRUE(juegos.abrir("beta"));
    EXPECT_TRUE(juegos.abrir("beta").valores().empty());
}

// A key that could not be opened is still an object that can be called: it tests false, keeps its
// error number, reads as nothing and lists nothing, and opening a child from it fails too. Callers
// can therefore chain calls and test only the last result.
TEST(Registro, errores_de_windows) {
    auto r = de_texto(R"({"HKCU\\Software\\X": {"v": "1"}})");
    auto falta = r->abrir(Raiz::hkcu, "Software\\NoEsta");
    EXPECT_FALSE(falta);
    EXPECT_EQ(falta.error(), error_registro::no_encontrado);
    EXPECT_FALSE(falta.texto("v"));
    EXPECT_TRUE(falta.subclaves().empty());
    EXPECT_FALSE(falta.abrir("Hija"));

    // Without Acceso::escritura both kinds of change are refused, and v still reads 1 afterwards.
    auto lectura = r->abrir(Raiz::hkcu, "Software\\X");
    EXPECT_EQ(lectura.escribir(Valor::sz("v", "2")), error_registro::acceso_denegado);
    EXPECT_EQ(lectura.borrar_valor("v"), error_registro::acceso_denegado);
    EXPECT_EQ(lectura.texto("v"), "1");

    auto escritura = r->abrir(Raiz::hkcu, "Software\\X", Vista::defecto, Acceso::escritura);
    // Starts as a valid dword and is then given 2^32, one more than 32 bits can hold. It must be
    // refused, since cutting it to 32 bits would store 0 without a word.
    auto excesivo = Valor::dword("d", 0);
    excesivo.numero = 0x100000000ull;
    EXPECT_EQ(escritura.escribir(excesivo), error_registro::datos_invalidos);
    EXPECT_EQ(escritura.borrar_valor("nada"), error_registro::no_encontrado);
    EXPECT_EQ(r->borrar_clave(Raiz::hkcu, "Software\\NoEsta"), error_registro::no_encontrado);
    // An empty path names the root itself, which may not be deleted; this is a different error
    // from a key that is missing.
    EXPECT_EQ(r->borrar_clave(Raiz::hkcu, ""), error_registro::acceso_denegado);
}

// crear_clave makes the missing parent keys as well and returns a key that can be written straight
// away. Deleting a key takes its whole subtree with it but leaves its parent, so Software remains
// and has no children.
TEST(Registro, escribir_crear_y_borrar) {
    auto r = de_texto("{}");
    auto c = r->crear_clave(Raiz::hkcu, "Software\\Vornelle\\Vornelle Kestrun");
    ASSERT_TRUE(c);
    EXPECT_EQ(c.escribir(Valor::sz("CarpetaCopias", "/copias")), 0);
    EXPECT_EQ(c.escribir(Valor::dword("Ancho", 1920)), 0);
    // A second write with other case replaces the value and keeps the stored name.
    EXPECT_EQ(c.escribir(Valor::sz("carpetacopias", "/otra")), 0);
    auto valores = c.valores();
    ASSERT_EQ(valores.size(), 2u);
    // The whole value is compared: it keeps its first spelling and its place ahead of Ancho, and
    // only the text is new.
    EXPECT_EQ(valores[0], Valor::sz("CarpetaCopias", "/otra"));
    EXPECT_EQ(c.borrar_valor("ANCHO"), 0);
    EXPECT_EQ(c.valores().size(), 1u);

    EXPECT_EQ(r->borrar_clave(Raiz::hkcu, "Software\\Vornelle"), 0);
    EXPECT_FALSE(r->abrir(Raiz::hkcu, "Software\\Vornelle\\Vornelle Kestrun"));
    EXPECT_TRUE(r->abrir(Raiz::hkcu, "Software"));
    EXPECT_TRUE(r->abrir(Raiz::hkcu, "Software").subclaves().empty());
    // The open key was deleted under it: writes fail as on Windows.
    EXPECT_NE(c.escribir(Valor::sz("x", "y")), 0);
}

// One bad entry makes the whole layout be refused. The top level and each key must be objects, and
// a key must begin with a known root. A value is a string or an object with exactly one known
// type. A dword is a whole number from 0 to 4294967295, so 4294967296 is one too many, and a qword
// must be a number, not text. Binary data is hex in pairs: abc fails for its odd length, zz for
// its digits.
TEST(Registro, disposicion_no_valida_se_rechaza) {
    // The last two rows repeat a value name in another case. Names ignore case, so v and V clash
    // within one key, and also across two entries whose root spellings merge into one key.
    const char* casos[] = {
        R"([])",
        R"({"HKXX\\A": {}})",
        R"({"": {}})",
        R"({"HKLM\\A": []})",
        R"({"HKLM\\A": {"v": 3}})",
        R"({"HKLM\\A": {"v": {"dword": -1}}})",
        R"({"HKLM\\A": {"v": {"dword": 4294967296}}})",
        R"({"HKLM\\A": {"v": {"dword": 1.5}}})",
        R"({"HKLM\\A": {"v": {"qword": "5"}}})",
        R"({"HKLM\\A": {"v": {"binary": "abc"}}})",
        R"({"HKLM\\A": {"v": {"binary": "zz"}}})",
        R"({"HKLM\\A": {"v": {"multi_sz": ["a", 1]}}})",
        R"({"HKLM\\A": {"v": {"sz": "a", "dword": 1}}})",
        R"({"HKLM\\A": {"v": {"reg_sz": "a"}}})",
        R"({"HKLM\\A": {"v": "a", "V": "b"}})",
        R"({"HKLM\\A": {"v": "a"}, "HKEY_LOCAL_MACHINE\\a": {"V": "b"}})",
    };
    for (const char* t : casos) EXPECT_FALSE(registro_de_texto(t)) << t;
}

// Sizes are those of the data as Windows stores it: text is UTF-16, two bytes a unit, with a
// terminating zero. abc takes 3 + 1 units, 8 bytes, and the empty string still takes 2. A list
// ends each string with a zero and closes with one more, so a and bc take 2 + 3 + 1 units, 12
// bytes. Numbers and binary data have no terminator.
TEST(Registro, tamano_de_los_datos_como_en_windows) {
    struct Caso {
        Valor valor;
        std::size_t bytes;
    };
    const Caso casos[] = {
        {Valor::sz("", ""), 2},
        {Valor::sz("", "abc"), 8},
        {Valor::sz("", "ñ"), 4},              // one UTF-16 unit
        {Valor::sz("", "\xF0\x9F\x8E\xAE"), 6},  // a surrogate pair
        {Valor::multi_sz("", {"a", "bc"}), 12},
        {Valor::dword("", 1), 4},
        {Valor::qword("", 1), 8},
        {Valor::binario("", "xyz"), 3},
    };
    for (const auto& k : casos) EXPECT_EQ(k.valor.tamano_datos(), k.bytes) << k.valor.texto;
}

// ---- the host's stand-in: registro.json in the data folder ---------------------------------

fs::path archivo_registro() { return *nucleo::ruta_datos("registro.json"); }

// The registry object is created once, before the file exists, and has to follow the file as it
// appears and changes. The two texts differ in length, so they can be told apart by size even if
// both writes get the same modification time.
TEST(RegistroSistema, sin_archivo_esta_vacio_y_lee_el_archivo_cuando_cambia) {
    prueba::Maquina m;
    auto r = registro_del_sistema();
    EXPECT_FALSE(r->abrir(Raiz::hkcu, "Software\\X"));
    EXPECT_TRUE(r->abrir(Raiz::hkcu, ""));  // the hive itself

    apoyo::escribir(archivo_registro(), R"({"HKCU\\Software\\X": {"v": "1"}})");
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "1");
    apoyo::escribir(archivo_registro(), R"({"HKCU\\Software\\X": {"v": "dos"}})");
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "dos");
}

// Text that is not JSON and JSON that breaks the layout are treated alike: the registry reads as
// empty and the file is moved aside under a new name. Its bytes must survive unchanged there, or
// the user's data would be lost.
TEST(RegistroSistema, archivo_danado_se_aparta_y_se_lee_vacio) {
    const char* casos[] = {
        "{\"HKCU\\\\Software\\\\X\": {\"v\": \"1\"",   // does not parse
        "{\"HKCU\\\\Software\\\\X\": {\"v\": 1}}",     // parses, but is not the layout
    };
    for (const char* contenido : casos) {
        SCOPED_TRACE(contenido);
        // Each case gets its own machine, because the check below expects a single entry in the
        // data folder.
        prueba::Maquina m;
        apoyo::escribir(archivo_registro(), contenido);
        auto r = registro_del_sistema();
        EXPECT_FALSE(r->abrir(Raiz::hkcu, "Software\\X"));
        EXPECT_FALSE(fs::exists(archivo_registro()));
        auto entradas = apoyo::entradas(archivo_registro().parent_path());
        ASSERT_EQ(entradas.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; the rest of the name is left open.
        EXPECT_EQ(entradas[0].rfind("registro.json.dañado-", 0), 0u) << entradas[0];
        EXPECT_EQ(apoyo::leer(archivo_registro().parent_path() / entradas[0]), contenido);
        nucleo::tomar_danados();
    }
}

// Each change reaches the file by itself, with no save or close step: the file is read while the
// registry and the key are still in use. The key without values must be written too, as an empty
// object, or it would be gone in the next run; being created in the 32-bit view, it is stored
// under WOW6432Node.
TEST(RegistroSistema, las_escrituras_quedan_en_el_archivo_con_su_disposicion) {
    prueba::Maquina m;
    auto r = registro_del_sistema();
    auto c = r->crear_clave(Raiz::hkcu, "Software\\Vornelle\\Vornelle Kestrun");
    ASSERT_TRUE(c);
    ASSERT_EQ(c.escribir(Valor::sz("CarpetaCopias", "/copias")), 0);
    ASSERT_EQ(c.escribir(Valor::dword("n", 7)), 0);
    ASSERT_EQ(c.escribir(Valor::binario("b", std::string("\x01\xab", 2))), 0);
    ASSERT_EQ(r->crear_clave(Raiz::hklm, "SOFTWARE\\Vacia", Vista::v32).error(), 0);

    auto j = nucleo::json::analizar(apoyo::leer(archivo_registro()));
    ASSERT_TRUE(j);
    // Both sides pass through the same writer, so the spacing of the file does not matter.
    EXPECT_EQ(nucleo::json::escribir(*j), nucleo::json::escribir(Json::parse(R"({
        "HKCU\\Software\\Vornelle\\Vornelle Kestrun": {"CarpetaCopias": "/copias", "n": {"dword": 7}, "b": {"binary": "01ab"}},
        "HKLM\\SOFTWARE\\WOW6432Node\\Vacia": {}
    })")));

    // Another instance (the next run) reads the same.
    auto otro = registro_del_sistema();
    auto leida = otro->abrir(Raiz::hkcu, "Software\\Vornelle\\Vornelle Kestrun");
    EXPECT_EQ(leida.texto("CarpetaCopias"), "/copias");
    EXPECT_EQ(leida.numero("n"), 7u);
    EXPECT_TRUE(otro->abrir(Raiz::hklm, "SOFTWARE\\Vacia", Vista::v32));
}

// Callers hear Windows' "cannot write"; the reason goes to the log and the file stays as it was.
TEST(RegistroSistema, una_escritura_que_no_llega_al_archivo_da_error_de_escritura) {
    prueba::Maquina m;
    auto r = registro_del_sistema();
    auto c = r->crear_clave(Raiz::hkcu, "Software\\X");
    ASSERT_EQ(c.escribir(Valor::sz("v", "1")), 0);
    // Taken after v was saved as 1, so there is a good file to compare with once the next write
    // fails.
    const std::string antes = apoyo::leer(archivo_registro());
    std::vector<std::string> lineas;
    // The hook holds lineas by reference and must not outlive it, so the previous one is kept to
    // be put back. Both hooks are undone before any result is checked, because a failing ASSERT
    // returns from the test and would leave them in place for the next one.
    auto anterior = nucleo::capturar_diag([&](const std::string& l) { lineas.push_back(l); });
    // Makes the rename that puts the new file in place fail as it would on a full disk.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    int e = c.escribir(Valor::sz("v", "2"));
    plataforma::prueba::fijar_renombrar(nullptr);
    nucleo::capturar_diag(anterior);
    EXPECT_EQ(e, error_registro::escritura);
    EXPECT_EQ(apoyo::leer(archivo_registro()), antes);
    // The registry must agree with the file after the failure; a value seen only in memory would
    // vanish in the next run.
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "1");
    ASSERT_FALSE(lineas.empty());
    EXPECT_EQ(lineas.back(), "[registro] No se pudo guardar «registro.json»: el disco está lleno.");
}

// With no registro.json, a Steam folder found on disk is answered as registry keys: SteamPath
// under HKCU, and InstallPath under HKLM in both the 32-bit and 64-bit views. The answer also
// takes part in listings, which is why Software shows Valve.
TEST(RegistroSistema, responde_la_carpeta_de_steam_de_linux) {
    prueba::Maquina m;
    auto casa = m.carpeta(Carpeta::perfil);
    auto steam = casa / ".local/share/Steam";
    fs::create_directories(steam);
    auto r = registro_del_sistema();

    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\Valve\\Steam").texto("SteamPath"), steam.string());
    EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v64).texto("InstallPath"), steam.string());
    EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v32).texto("InstallPath"), steam.string());
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software").subclaves(), std::vector<std::string>{"Valve"});
    // Nothing of it is written to the file.
    EXPECT_FALSE(fs::exists(archivo_registro()));

    // ~/.steam/steam is usually a link to the same folder: the answer is the folder itself, so
    // it compares equal to the library paths Steam writes.
    fs::create_directories(casa / ".steam");
    fs::create_directory_symlink(steam, casa / ".steam/steam");
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\Valve\\Steam").texto("SteamPath"), steam.string());
}

// Where the file and the detected folder both give a value, the file wins: SteamPath is /otra
// although .local/share/Steam exists. The count of 2 shows that the name is not listed a second
// time.
TEST(RegistroSistema, el_archivo_gana_a_la_respuesta_de_steam) {
    prueba::Maquina m;
    fs::create_directories(m.carpeta(Carpeta::perfil) / ".local/share/Steam");
    apoyo::escribir(archivo_registro(), R"({"HKCU\\Software\\Valve\\Steam": {"SteamPath": "/otra", "Idioma": "spanish"}})");
    auto r = registro_del_sistema();
    auto c = r->abrir(Raiz::hkcu, "Software\\Valve\\Steam", Vista::defecto, Acceso::escritura);
    EXPECT_EQ(c.texto("SteamPath"), "/otra");
    EXPECT_EQ(c.texto("Idioma"), "spanish");
    EXPECT_EQ(c.valores().size(), 2u);

    // A write to a key that only the Steam answer holds makes it real, without copying the answer.
    auto hklm = r->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v64, Acceso::escritura);
    ASSERT_EQ(hklm.escribir(Valor::dword("Extra", 1)), 0);
    auto j = *nucleo::json::analizar(apoyo::leer(archivo_registro()));
    EXPECT_EQ(nucleo::json::escribir(j["HKLM\\SOFTWARE\\Valve\\Steam"]), R"({"Extra":{"dword":1}})");
    // InstallPath is still answered although the file holds only Extra, so the stored key and the
    // Steam answer are combined when reading.
    EXPECT_TRUE(hklm.texto("InstallPath"));
}

// A group of reads looks at the file and the Steam folder once; what changed on disk meanwhile
// is seen by the next read outside it, and this thread's own writes are seen at once.
TEST(RegistroSistema, un_grupo_de_lecturas_mira_el_disco_una_vez_y_el_siguiente_ve_los_cambios) {
    prueba::Maquina m;
    apoyo::escribir(archivo_registro(), R"({"HKCU\\Software\\X": {"v": "1"}})");
    auto r = registro_del_sistema();
    const auto steam = m.carpeta(Carpeta::perfil) / ".local/share/Steam";
    {
        LecturasAgrupadas grupo;
        EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "1");
        EXPECT_FALSE(r->abrir(Raiz::hkcu, "Software\\Valve\\Steam"));
        // Both changes come after the group's first reads, so neither may show in the reads that
        // follow: v stays 1 and the Steam key stays missing.
        apoyo::escribir(archivo_registro(), R"({"HKCU\\Software\\X": {"v": "dos"}})");
        fs::create_directories(steam);
        {
            LecturasAgrupadas interior;  // a nested group keeps the outer one's view
            EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "1");
        }
        EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "1");
        EXPECT_FALSE(r->abrir(Raiz::hkcu, "Software\\Valve\\Steam"));

        // Its own write goes over the file it sees now, and is read back in the group.
        auto c = r->crear_clave(Raiz::hkcu, "Software\\Y");
        ASSERT_EQ(c.escribir(Valor::sz("w", "3")), 0);
        EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\Y").texto("w"), "3");
        EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "dos");
    }
    apoyo::escribir(archivo_registro(), R"({"HKCU\\Software\\X": {"v": "tres"}})");
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "tres");
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\Valve\\Steam").texto("SteamPath"), steam.string());
    // The last rewrite replaced the whole file, so Y is gone. The listing joins Valve, which comes
    // from the Steam folder, with X from the file.
    EXPECT_EQ(r->abrir(Raiz::hkcu, "Software").subclaves(), (std::vector<std::string>{"Valve", "X"}));
    {
        LecturasAgrupadas grupo;  // a new group sees the disk as it is now
        EXPECT_EQ(r->abrir(Raiz::hkcu, "Software\\X").texto("v"), "tres");
        EXPECT_EQ(r->abrir(Raiz::hkcu, "Software").subclaves(), (std::vector<std::string>{"Valve", "X"}));
        EXPECT_EQ(r->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v32).texto("InstallPath"), steam.string());
    }
}

// The Steam keys depend on the folder being there. Without it the 32-bit key is missing as well,
// not opened as an empty one.
TEST(RegistroSistema, sin_carpeta_de_steam_no_hay_clave) {
    prueba::Maquina m;
    auto r = registro_del_sistema();
    EXPECT_FALSE(r->abrir(Raiz::hkcu, "Software\\Valve\\Steam"));
    EXPECT_FALSE(r->abrir(Raiz::hklm, "SOFTWARE\\Valve\\Steam", Vista::v32));
}

}  // namespace
