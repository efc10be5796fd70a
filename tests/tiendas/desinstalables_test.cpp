#include <gtest/gtest.h>

#include <chrono>

#include "plataforma/prueba/maquina.hpp"
#include "tiendas/desinstalables.hpp"

using tiendas::EntradaDesinstalar;
using namespace std::chrono_literals;

namespace {

constexpr const char* k64 = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* k32 = "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::vector<std::string> nombres(const std::vector<EntradaDesinstalar>& v) {
    std::vector<std::string> r;
    for (const auto& e : v) r.push_back(e.empty() ? "(vacía)" : e.front().second);
    return r;
}

}  // namespace

TEST(Desinstalables, vista_de_64_antes_que_la_de_32_y_solo_los_cuatro_valores_de_texto_en_su_orden) {
    prueba::Maquina m;
    m.registro_json(R"({
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zeta": {
        "InstallLocation": "C:\\Zeta", "Otro": "x", "UninstallString": "z.exe",
        "Publisher": {"dword": 7}, "DisplayName": "Zeta"},
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\alfa": {"DisplayName": "Alfa"},
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SinNada": {"Version": "1"},
      "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Beta": {
        "DisplayName": {"expand_sz": "Beta %X%"}},
      "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DelUsuario": {"DisplayName": "Usuario"}
    })");
    auto v = tiendas::leer_desinstalables();
    // Subkeys in the registry's enumeration order (names, case ignored); the user's key is not read.
    ASSERT_EQ(nombres(v), (std::vector<std::string>{"Alfa", "(vacía)", "Zeta", "Beta %X%"}));
    EXPECT_EQ(v[2], (EntradaDesinstalar{{"DisplayName", "Zeta"}, {"UninstallString", "z.exe"}, {"InstallLocation", "C:\\Zeta"}}));
}

TEST(Desinstalables, sin_clave_en_ninguna_vista_no_hay_entradas) {
    prueba::Maquina m;
    EXPECT_TRUE(tiendas::leer_desinstalables().empty());
}

TEST(Desinstalables, una_lectura_vale_ocho_segundos_enteros_del_reloj_monotono) {
    prueba::Maquina m;
    m.registro(std::string(k64) + "\\Uno", "DisplayName", "Uno");
    ASSERT_EQ(nombres(tiendas::leer_desinstalables()), std::vector<std::string>{"Uno"});

    m.registro(std::string(k32) + "\\Dos", "DisplayName", "Dos");
    m.reloj().avanzar(7999ms);
    EXPECT_EQ(nombres(tiendas::leer_desinstalables()), std::vector<std::string>{"Uno"}) << "dentro de los 8 s";
    m.reloj().avanzar(1ms);
    EXPECT_EQ(nombres(tiendas::leer_desinstalables()), (std::vector<std::string>{"Uno", "Dos"})) << "a los 8 s";

    // The refresh restarts the 8 seconds.
    m.registro(std::string(k64) + "\\Tres", "DisplayName", "Tres");
    m.reloj().avanzar(5s);
    EXPECT_EQ(tiendas::leer_desinstalables().size(), 2u);
    m.reloj().avanzar(3s);
    EXPECT_EQ(tiendas::leer_desinstalables().size(), 3u);
}

TEST(Desinstalables, otro_registro_no_se_contesta_con_la_lectura_del_anterior) {
    {
        prueba::Maquina m;
        m.registro(std::string(k64) + "\\Viejo", "DisplayName", "Viejo");
        ASSERT_EQ(tiendas::leer_desinstalables().size(), 1u);
    }
    prueba::Maquina m;
    EXPECT_TRUE(tiendas::leer_desinstalables().empty());
}
