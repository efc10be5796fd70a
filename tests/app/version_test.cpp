// The library page's version and update questions through the real start-up.
#include <gtest/gtest.h>

#include <regex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

TEST(VersionApp, version_canal_y_pendiente) {
    plataforma::prueba::Maquina m;
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    auto v = a.llamar("version_app");
    ASSERT_TRUE(v.exito) << v.error;
    EXPECT_TRUE(std::regex_match(v.json, std::regex(R"("\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?")"))) << v.json;
    EXPECT_EQ(a.llamar("actualizacion_pendiente").json, "null");

    EXPECT_EQ(a.llamar("actualizacion_canal").json, "false");
    // The file is empty, so its presence alone turns the answer from false to true, and the
    // application that is already running sees the change without a new start-up.
    apoyo::escribir(*nucleo::carpeta_datos() / "solo_estables", "");
    EXPECT_EQ(a.llamar("actualizacion_canal").json, "true");
}

TEST(VersionApp, en_la_tienda_no_hay_canal) {
    plataforma::prueba::Maquina m;
    // Written before the application exists, so the null below comes from the store setting: with
    // this same file and no store setting, the test above gets true.
    apoyo::escribir(*nucleo::carpeta_datos() / "solo_estables", "");
    apoyo::AplicacionPrueba::Config c;
    c.tienda_ms = true;
    apoyo::AplicacionPrueba a(c);
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    EXPECT_EQ(a.llamar("actualizacion_canal").json, "null");
}

}  // namespace
