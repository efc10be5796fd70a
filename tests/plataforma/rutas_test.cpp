/*
 * Checks the translation of Windows path text into host paths and back, mostly through tables of
 * input and expected output. The tests before the last pass a fixed drive map, a variable lookup
 * or both; the last one omits them and works through the installed prueba::Maquina.
 */
#include "plataforma/rutas.hpp"

#include <gtest/gtest.h>

#include "plataforma/prueba/maquina.hpp"

namespace {

using namespace plataforma;

const std::map<char, fs::path> kUnidades = {{'C', "/maquina/C"}, {'D', "/maquina/D"}};

// A fixed lookup that matches names exactly. Unset and empty differ: nullopt leaves %NO_EXISTE% in
// the text, while the empty string makes %VACIA% disappear.
std::optional<std::string> variables(std::string_view n) {
    if (n == "USERPROFILE") return "C:\\Users\\jugador";
    if (n == "HOME") return "/home/jugador";
    if (n == "VACIA") return "";
    return std::nullopt;
}

// Variables count before the drive does: %USERPROFILE%\Documents becomes
// C:\Users\jugador\Documents, then /maquina/C/Users/jugador/Documents. Dot-dot is resolved inside
// the drive's folder, while a relative path keeps a leading one. %VACIA% expands to nothing and is
// refused like empty input.
TEST(Rutas, de_windows_y_del_equipo_a_ruta_local) {
    struct Caso {
        const char* entrada;
        const char* esperado;  // nullptr: no host path
    };
    const Caso casos[] = {
        {"C:\\Games\\x", "/maquina/C/Games/x"},
        {"c:/Games", "/maquina/C/Games"},
        {"C:\\Games\\", "/maquina/C/Games"},
        {"C:\\", "/maquina/C"},
        {"C:", "/maquina/C"},
        {"C:Games", "/maquina/C/Games"},
        {"D:\\a\\.\\b\\..\\c", "/maquina/D/a/c"},
        {"C:\\..\\..\\etc\\passwd", "/maquina/C/etc/passwd"},  // never above the drive's folder
        {"C:\\Program Files (x86)\\Steam", "/maquina/C/Program Files (x86)/Steam"},
        {"C:\\mixed/separators\\\\twice", "/maquina/C/mixed/separators/twice"},
        {"\\\\?\\C:\\largo\\x", "/maquina/C/largo/x"},
        {"%USERPROFILE%\\Documents", "/maquina/C/Users/jugador/Documents"},
        {"%userprofile%\\x", "%userprofile%/x"},  // the lookup given here is case-sensitive
        {"%HOME%/juegos", "/home/jugador/juegos"},
        {"%NO_EXISTE%\\x", "%NO_EXISTE%/x"},
        {"/home/jugador/.local/share/Steam", "/home/jugador/.local/share/Steam"},
        {"/home/jugador/../otro/./x/", "/home/otro/x"},
        {"\\raiz\\x", "/raiz/x"},
        {"relativa\\x", "relativa/x"},
        {"..\\x", "../x"},
        {"E:\\x", nullptr},
        {"\\\\servidor\\compartida\\x", nullptr},
        {"//servidor/compartida", nullptr},
        {"\\\\?\\UNC\\servidor\\x", nullptr},
        {"\\\\.\\PhysicalDrive0", nullptr},
        {"", nullptr},
        {"%VACIA%", nullptr},
    };
    for (const auto& k : casos) {
        auto r = ruta_local(k.entrada, kUnidades, variables);
        if (k.esperado) {
            ASSERT_TRUE(r) << k.entrada << ": " << r.mensaje();
            EXPECT_EQ(r->string(), k.esperado) << k.entrada;
        } else {
            EXPECT_FALSE(r) << k.entrada << " -> " << (r ? r->string() : "");
        }
    }
}

// The drive is named in upper case even when typed as e:, and a network path is quoted as it was
// given.
TEST(Rutas, los_fallos_dicen_por_que) {
    EXPECT_EQ(ruta_local("e:\\x", kUnidades, variables).mensaje(), "La unidad E: no existe en este equipo");
    EXPECT_EQ(ruta_local("\\\\srv\\c", kUnidades, variables).mensaje(),
              "La ruta de red «\\\\srv\\c» no tiene equivalente en este equipo");
    EXPECT_EQ(ruta_local("", kUnidades, variables).mensaje(), "La ruta está vacía");
}

// There is no built-in place for C: when the map is empty, so the path is refused.
TEST(Rutas, sin_tabla_de_unidades_una_letra_no_se_traduce) {
    EXPECT_FALSE(ruta_local("C:\\x", {}, variables));
}

// A percent sign that opens no known name is plain text, and the one after it can still open a
// variable: 100%%HOME% keeps the first sign and expands the rest. In the same way %NADA% is kept
// whole and the %HOME% behind it is found.
TEST(Rutas, expandir_variables) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    const Caso casos[] = {
        {"%HOME%", "/home/jugador"},
        {"a%HOME%b", "a/home/jugadorb"},
        {"%HOME%%HOME%", "/home/jugador/home/jugador"},
        {"100%", "100%"},
        {"100%%HOME%", "100%/home/jugador"},
        {"%%", "%%"},
        {"%NADA%%HOME%", "%NADA%/home/jugador"},
        {"%VACIA%x", "x"},
        {"sin variables", "sin variables"},
    };
    for (const auto& k : casos) EXPECT_EQ(expandir_variables(k.entrada, variables), k.esperado) << k.entrada;
}

// Dots are resolved before the drive is chosen, so /maquina/D/../C/x belongs to C:. A path outside
// the mapped folders comes back unchanged.
TEST(Rutas, de_vuelta_a_texto_windows) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    const Caso casos[] = {
        {"/maquina/C/Games/x", "C:\\Games\\x"},
        {"/maquina/C", "C:\\"},
        {"/maquina/C/", "C:\\"},
        {"/maquina/D/../C/x", "C:\\x"},
        {"/maquina/Cx/y", "/maquina/Cx/y"},  // shares a prefix, not a folder
        {"/home/jugador", "/home/jugador"},
    };
    for (const auto& k : casos) EXPECT_EQ(ruta_windows(k.entrada, kUnidades), k.esperado) << k.entrada;

    // A drive inside another drive's folder: the deeper one names it.
    std::map<char, fs::path> anidadas = {{'C', "/m"}, {'E', "/m/montaje/"}};
    // This path lies under both /m and /m/montaje, and the trailing slash in the map must not
    // spoil the match.
    EXPECT_EQ(ruta_windows("/m/montaje/x", anidadas), "E:\\x");
    EXPECT_EQ(ruta_windows("/m/otra", anidadas), "C:\\otra");
}

// %LocalAppData% is found in mixed case here, unlike with the exact lookup above, and the
// resulting path translates back to its full Windows form.
TEST(Rutas, por_el_entorno_instalado) {
    prueba::Maquina m;
    auto r = ruta_local("%LocalAppData%\\Juego\\Saved");
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(*r, m.carpeta(Carpeta::localappdata) / "Juego" / "Saved");
    EXPECT_EQ(ruta_windows(*r), "C:\\Users\\jugador\\AppData\\Local\\Juego\\Saved");
    EXPECT_EQ(expandir_variables("%USERNAME%@%COMPUTERNAME%"), "jugador@EQUIPO-PRUEBA");
}

}  // namespace
