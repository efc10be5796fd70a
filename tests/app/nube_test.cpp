// The cloud area through the real start-up: an expired stored token is renewed by the first
// operation and kept protected.
#include <gtest/gtest.h>

#include <optional>

#include "apoyo/aplicacion.hpp"
#include "apoyo/nube_falsa.hpp"
#include "apoyo/temporal.hpp"
#include "configuracion/configuracion.hpp"
#include "nube/nube.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;

class NubeArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::NubeFalsa nube;
    std::optional<apoyo::AplicacionPrueba> a;

    void SetUp() override {
        for (const auto& [k, v] : nube.variables()) maquina.entorno().fijar_variable(k, v);
        configuracion::olvidar_para_prueba();
        supabase::olvidar_para_prueba();
    }
    void TearDown() override {
        a.reset();
        supabase::olvidar_para_prueba();
        configuracion::olvidar_para_prueba();
    }
};

TEST_F(NubeArranque, una_operacion_renueva_el_token_caducado_y_nube_json_lo_guarda_protegido) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    auto datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    const supabase::Token viejo{supabase::Proveedor::onedrive, "acceso-viejo", "renovar-viejo", ahora - 10};
    Json token = viejo;
    apoyo::escribir(datos / "nube.json", R"({"token":)" + nucleo::json::escribir(token) +
                                             R"(,"equipo_id":"0123456789abcdef","sincronizar":false})");
    nube.cuenta("onedrive", "acceso-viejo", "renovar-viejo");

    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());

    auto cuenta = (*a)->nube().cuenta(nube::Ranura::principal);
    ASSERT_TRUE(cuenta) << cuenta.mensaje();
    EXPECT_EQ(cuenta->nombre, "ana@ejemplo.com");
    EXPECT_EQ(nube.peticiones("/common/oauth2/v2.0/token").size(), 1u);

    auto texto = apoyo::leer(datos / "nube.json");
    EXPECT_EQ(texto.find("onedrive-acceso-1"), std::string::npos) << "never stored in clear";
    auto j = *nucleo::json::analizar(texto);
    ASSERT_TRUE(j["token"].is_string()) << texto;
    auto claro = supabase::desproteger(j["token"].get<std::string>());
    ASSERT_TRUE(claro);
    auto guardado = nucleo::json::registro_de_texto<supabase::Token>(*claro);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->acceso, "onedrive-acceso-1");
    EXPECT_EQ(guardado->renovar, "onedrive-renovar-1");
    EXPECT_EQ(j["equipo_id"], "0123456789abcdef");
    EXPECT_EQ(j["sincronizar"], false);
}

TEST_F(NubeArranque, un_archivo_de_la_nube_conectada_se_baja_entero_o_no_hay) {
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    auto datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    Json token = supabase::Token{supabase::Proveedor::dropbox, "acceso", "renovar", ahora + 3600};
    apoyo::escribir(datos / "nube.json", R"({"token":)" + nucleo::json::escribir(token) +
                                             R"(,"equipo_id":"0123456789abcdef"})");
    nube.cuenta("dropbox", "acceso", "renovar");
    nube.poner("dropbox", "configuracion.json", "{\"a\": 1}");

    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());

    auto hay = (*a)->nube().bajar("configuracion.json");
    ASSERT_TRUE(hay) << hay.mensaje();
    ASSERT_TRUE(*hay);
    EXPECT_EQ(**hay, "{\"a\": 1}");
    auto nada = (*a)->nube().bajar("otro.json");
    ASSERT_TRUE(nada) << nada.mensaje();
    EXPECT_FALSE(*nada);
    auto fuera = (*a)->nube().bajar("../fuera.json");
    EXPECT_FALSE(fuera);
}

}  // namespace
