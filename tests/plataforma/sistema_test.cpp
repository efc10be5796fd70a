// The core hears of the machine only through nucleo::Sistema: with the stand-in it knows no data
// folder and no place for a fault; connected, it follows the platform's current instances.
#include <gtest/gtest.h>

#include <stdexcept>

#include "nucleo/datos.hpp"
#include "nucleo/sistema.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "plataforma/sistema.hpp"

namespace {

// Puts the default environment and the core's connection back for the tests that follow. Each test
// declares it first, so it is destroyed last, also when an assertion leaves early.
struct Reconectar {
    ~Reconectar() {
        plataforma::fijar_entorno(nullptr);
        plataforma::conectar_nucleo();
    }
};

TEST(SistemaNucleo, sin_conectar_no_hay_carpeta_de_datos_ni_lugar_del_fallo) {
    Reconectar r;
    // APPDATA is set on purpose: a missing data folder then comes from the core being disconnected
    // and not from an empty environment.
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"APPDATA", "/datos/de/prueba"}}));
    nucleo::fijar_sistema(nullptr);
    EXPECT_FALSE(nucleo::carpeta_datos());
    // The question is asked inside the handler, while an exception is current, so the empty answer
    // is not for want of one.
    try {
        throw std::runtime_error("x");
    } catch (const std::exception&) {
        EXPECT_FALSE(nucleo::sistema()->lanzamiento_actual());
    }
}

TEST(SistemaNucleo, conectado_sigue_al_entorno_y_a_la_pila) {
    Reconectar r;
    plataforma::conectar_nucleo();
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"APPDATA", "/datos/de/prueba"}}));
    EXPECT_EQ(nucleo::carpeta_datos(), std::filesystem::path("/datos/de/prueba") / nucleo::kIdentificador);
    // Only the environment is replaced, with no second conectar_nucleo: the folder must be worked
    // out on each call.
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
        std::map<std::string, std::string>{{"APPDATA", "/otra"}}));
    EXPECT_EQ(nucleo::carpeta_datos(), std::filesystem::path("/otra") / nucleo::kIdentificador);
    try {
        throw std::runtime_error("x");
    } catch (const std::exception&) {
        auto l = nucleo::sistema()->lanzamiento_actual();
        ASSERT_TRUE(l);
        EXPECT_FALSE(l->traza.empty());
    }
}

}  // namespace
