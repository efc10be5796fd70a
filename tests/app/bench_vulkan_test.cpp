// Whether the GPU tests can run, asked through the real start-up and dispatcher: the application
// starts its own program (this build's) as a compute child with the probe switch.
#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/json.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_bench_vulkan {

const std::string kPrograma = std::string(apoyo::carpeta_binarios()) + "/kestrun";

TEST(BenchVulkan, responde_lo_que_dice_el_hijo_o_que_no_arranca) {
    plataforma::prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    struct Caso {
        std::filesystem::path programa;
        const char* interruptor;
        Json respuesta;
    };
    const Caso casos[] = {
        // The software card is no card for the tests, unless the switch accepts it.
        {kPrograma, "KESTRUN_GPU_CPU=0", "solo_software"},
        {kPrograma, "KESTRUN_GPU_CPU=1", nullptr},
        {"/no/existe/kestrun", "KESTRUN_GPU_CPU=1", "no_arranca"},
    };
    for (const auto& c : casos) {
        plataforma::fijar_hijos(plataforma::hijos_linux(c.programa, {c.interruptor, "ASAN_OPTIONS=detect_leaks=0"}));
        auto r = a.despachar("bench_vulkan", Json::object());
        ASSERT_TRUE(r.exito) << r.error;
        const Json j = *nucleo::json::analizar(r.json);
        EXPECT_EQ(j, c.respuesta) << c.interruptor;
        EXPECT_EQ(puente::formas::comprobar_respuesta("bench_vulkan", j), std::vector<std::string>{});
    }
}

}  // namespace prueba_bench_vulkan
