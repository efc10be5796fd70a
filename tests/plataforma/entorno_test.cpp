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

}  // namespace
