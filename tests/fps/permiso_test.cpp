// The permission's texts (whoami's answers, the scripts) and, on this host, the layer's manifest.
#include "fps/permiso.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "fps/ajustes.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_permiso {

namespace fs = std::filesystem;

TEST(PermisoFps, grupos_de_whoami) {
    struct Caso {
        const char* salida;
        bool si;
    };
    const Caso casos[] = {
        {"\"Everyone\",\"Well-known group\",\"S-1-1-0\",\"...\"\r\n"
         "\"BUILTIN\\Performance Log Users\",\"Alias\",\"S-1-5-32-559\",\"...\"\r\n",
         true},
        {"\"Mandatory Label\\High Mandatory Level\",\"Label\",\"S-1-16-12288\",\"\"\r\n", true},
        {"\"Everyone\",\"Well-known group\",\"S-1-1-0\"\r\n\"Mandatory Label\\Medium\",\"Label\",\"S-1-16-8192\"\r\n",
         false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(fps::grupos_dan_permiso(c.salida), c.si) << c.salida;
}

TEST(PermisoFps, cuenta_de_whoami) {
    struct Caso {
        std::string salida;
        std::optional<std::string> cuenta;
    };
    const Caso casos[] = {
        {"\"equipo\\jugador\",\"S-1-5-21-1004336348-1177238915-682003330-1001\"\r\n",
         "S-1-5-21-1004336348-1177238915-682003330-1001"},
        {"S-1-5-21x-1 S-1-5-21-7", "S-1-5-21-7"},  // a letter other than S
        {"S-1-5-18 S-1-5-21-99", "S-1-5-21-99"},   // shorter than 9 bytes
        {"x\u00A0S-1-5-21-42\u3000y", "S-1-5-21-42"},  // Unicode spaces cut too
        {"S-1-5-32-544,S-1-5-21-1", "S-1-5-32-544"},
        {"\xff\xfeS-1-5-21-1", std::nullopt},      // glued to what is not a separator
        {"nada", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(fps::cuenta_de_whoami(c.salida), c.cuenta) << c.salida;
}

TEST(PermisoFps, guiones) {
    const auto interior = fps::guion_interior("S-1-5-21-7");
    EXPECT_EQ(interior,
              "$g='S-1-5-32-559'; $u='S-1-5-21-7'; try { Add-LocalGroupMember -SID $g -Member $u -ErrorAction Stop } "
              "catch { if (-not ((Get-LocalGroupMember -SID $g -ErrorAction SilentlyContinue).SID.Value -contains $u)) "
              "{ exit 1 } }");
    // UTF-16LE under Base64: "a" is 61 00.
    EXPECT_EQ(fps::codificar_guion("a"), "YQA=");
    EXPECT_EQ(fps::codificar_guion("ab"), "YQBiAA==");
    EXPECT_EQ(fps::codificar_guion(""), "");
    EXPECT_EQ(fps::codificar_guion("é"), "6QA=");
    EXPECT_EQ(fps::guion_exterior("QQA="),
              "$ErrorActionPreference='Stop'; $p = Start-Process powershell -Verb RunAs -Wait -PassThru -WindowStyle "
              "Hidden -ArgumentList '-NoProfile','-NonInteractive','-EncodedCommand','QQA='; exit $p.ExitCode");
}

TEST(PermisoFps, la_capa_anunciada_es_el_permiso) {
    plataforma::prueba::Maquina m;
    const fps::Capa capa{"/opt/vornelle/libcapa.so"};
    EXPECT_FALSE(fps::tiene_permiso(capa));
    ASSERT_TRUE(fps::pedir_permiso(capa));
    EXPECT_TRUE(fps::tiene_permiso(capa));
    EXPECT_EQ(fps::leer_ajustes(), (fps::Ajustes{false, true}));
    // Another installation's library is not our layer.
    EXPECT_FALSE(fps::tiene_permiso({"/otra/libcapa.so"}));

    // In the loader's per-user folder, under the user's data folder.
    EXPECT_TRUE(fs::exists(m.carpeta(plataforma::Carpeta::localappdata) / "vulkan/implicit_layer.d" /
                           fps::kManifiestoCapa));
    auto j = nucleo::json::analizar(fps::manifiesto_capa(capa));
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["layer"]["library_path"], "/opt/vornelle/libcapa.so");
    EXPECT_EQ((*j)["layer"]["name"], fps::kNombreCapa);
    EXPECT_TRUE((*j)["layer"].contains("disable_environment"));
}

TEST(PermisoFps, sin_carpeta_de_usuario_no_se_escribe_nada) {
    plataforma::prueba::Maquina m;
    m.variable("XDG_DATA_HOME", "");
    m.variable("HOME", "");
    auto r = fps::pedir_permiso({"/opt/libcapa.so"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, "No se ha podido saber tu carpeta de usuario");
    EXPECT_FALSE(fs::exists(*nucleo::ruta_datos("fps_ajustes.json")));
}

}  // namespace prueba_permiso
