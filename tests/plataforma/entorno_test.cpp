#include "plataforma/entorno.hpp"

#include <gtest/gtest.h>

#include "plataforma/prueba/maquina.hpp"

namespace {

using namespace plataforma;

// The host's environment answers the Windows variable names, in any case, with its folders; a
// real variable of the name wins. (The fixture machine points the real variables into its root.)
TEST(Entorno, nombres_de_windows_en_el_entorno_del_equipo) {
    prueba::Maquina m;
    auto sistema = entorno_del_sistema();
    auto casa = m.carpeta(Carpeta::perfil).string();
    struct Caso {
        const char* nombre;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {"USERPROFILE", casa},
        {"userprofile", casa},
        {"AppData", m.carpeta(Carpeta::appdata).string()},
        {"LOCALAPPDATA", m.carpeta(Carpeta::localappdata).string()},
        {"ProgramFiles(x86)", "/opt"},
        {"programdata", "/var/lib"},
        {"windir", "/usr"},
        {"SystemRoot", "/usr"},
        {"HOME", casa},
        {"NO_EXISTE_ESTA_VARIABLE", std::nullopt},
    };
    for (const auto& k : casos) EXPECT_EQ(sistema->variable(k.nombre), k.esperado) << k.nombre;
    EXPECT_EQ(sistema->variable("COMPUTERNAME"), sistema->equipo());
    EXPECT_EQ(sistema->carpeta(Carpeta::documentos), m.carpeta(Carpeta::documentos));
    EXPECT_TRUE(sistema->unidades().empty());

    // The fixture's own environment: Windows names in any case, and what the test sets.
    EXPECT_EQ(entorno()->variable("programfiles(X86)"), m.carpeta(Carpeta::programfiles_x86).string());
    m.variable("MiVariable", "valor");
    EXPECT_EQ(entorno()->variable("MIVARIABLE"), "valor");
    m.variable("MiVariable", std::nullopt);
    EXPECT_FALSE(entorno()->variable("MiVariable"));
}

// A Wine prefix answers the Windows names with its own folders, whatever the host's variables
// say; Proton's account is "steamuser", a plain Wine prefix's the host's, and prefixes of older
// Wine releases keep the Windows XP folder names.
TEST(Entorno, un_prefijo_de_wine_responde_con_sus_carpetas) {
    prueba::Maquina m;
    m.entorno().fijar_variable("KESTRUN_PROPIA", "sigue");
    const fs::path proton = m.raiz() / "compatdata" / "10" / "pfx";
    const fs::path steamuser = proton / "drive_c" / "users" / "steamuser";
    fs::create_directories(steamuser / "AppData" / "Roaming");
    auto e = entorno_de_prefijo(proton, entorno());
    struct Caso {
        const char* nombre;
        std::optional<std::string> esperado;
    } casos[] = {
        {"USERPROFILE", steamuser.string()},
        {"appdata", (steamuser / "AppData" / "Roaming").string()},
        {"LOCALAPPDATA", (steamuser / "AppData" / "Local").string()},
        {"ProgramData", (proton / "drive_c" / "ProgramData").string()},
        {"PUBLIC", (proton / "drive_c" / "users" / "Public").string()},
        {"WINDIR", (proton / "drive_c" / "windows").string()},
        {"ProgramFiles(x86)", (proton / "drive_c" / "Program Files (x86)").string()},
        {"USERNAME", "steamuser"},
        {"KESTRUN_PROPIA", "sigue"},
    };
    for (const auto& c : casos) EXPECT_EQ(e->variable(c.nombre), c.esperado) << c.nombre;
    EXPECT_EQ(e->carpeta(Carpeta::documentos), steamuser / "Documents");
    EXPECT_EQ(e->carpeta(Carpeta::juegos_guardados), steamuser / "Saved Games");
    EXPECT_EQ(e->usuario(), "steamuser");
    auto unidades = e->unidades();
    EXPECT_EQ(unidades['C'], proton / "drive_c");
    EXPECT_EQ(unidades['D'], m.unidad('D'));

    const fs::path wine = m.raiz() / "wine";
    const fs::path propio = wine / "drive_c" / "users" / "jugador";
    fs::create_directories(propio / "Application Data");
    fs::create_directories(propio / "My Documents");
    auto viejo = entorno_de_prefijo(wine, entorno());
    EXPECT_EQ(viejo->variable("APPDATA"), (propio / "Application Data").string());
    EXPECT_EQ(viejo->carpeta(Carpeta::documentos), propio / "My Documents");
    EXPECT_EQ(viejo->variable("USERNAME"), "jugador");

    // Made for another account: its one account folder is the game's, whatever this one is called.
    const fs::path otro = m.raiz() / "lutris";
    fs::create_directories(otro / "drive_c" / "users" / "Public");
    fs::create_directories(otro / "drive_c" / "users" / "ana" / "AppData" / "Roaming");
    EXPECT_EQ(entorno_de_prefijo(otro, entorno())->variable("APPDATA"), (otro / "drive_c" / "users" / "ana" / "AppData" / "Roaming").string());
    // Two of them: no guess, Proton's name as before.
    fs::create_directories(otro / "drive_c" / "users" / "luis");
    EXPECT_EQ(entorno_de_prefijo(otro, entorno())->usuario(), "steamuser");
}

}  // namespace
