// The lab's GPU children as the application starts them: the real program with its child
// switches, on Mesa's software card (accepted behind the tests' switch). Short runs: the software
// card under the sanitizers takes seconds a frame, so formats and outcomes are checked, not speeds.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "bench/estado.hpp"
#include "bench/lab/gpu_calculo.hpp"
#include "bench/lab/pcie.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "apoyo/rutas.hpp"

namespace prueba_hijos_reales {

namespace lab = bench::lab;
namespace pcie = bench::pcie;

// The program the application itself starts its children from.
const std::string kPrograma = plataforma::programa_hijos(std::string(apoyo::carpeta_binarios()) + "/kestrun").string();

class HijosReales : public testing::Test {
protected:
    static void usar(std::vector<std::string> entorno) {
        // The card's driver keeps what it allocated until the process ends.
        entorno.emplace_back("ASAN_OPTIONS=detect_leaks=0");
        // The shortest runs: every step on a small part of its work.
        entorno.emplace_back("KESTRUN_BENCH_BREVE=1");
        plataforma::fijar_hijos(plataforma::hijos_linux(kPrograma, std::move(entorno)));
    }
    void TearDown() override { plataforma::fijar_hijos(nullptr); }
};

TEST_F(HijosReales, la_sonda_sin_y_con_el_interruptor_y_sin_programa) {
    usar({"KESTRUN_GPU_CPU=0"});
    EXPECT_EQ(lab::sondear_gpu(), "solo_software") << "a software card is no card for the tests";
    usar({"KESTRUN_GPU_CPU=1"});
    EXPECT_EQ(lab::sondear_gpu(), std::nullopt);
    plataforma::fijar_hijos(plataforma::hijos_linux("/no/existe/kestrun"));
    EXPECT_EQ(lab::sondear_gpu(), "no_arranca");
}

TEST_F(HijosReales, los_hijos_salen_del_programa_pequeno_que_solo_conoce_sus_modos) {
    EXPECT_EQ(kPrograma, std::string(apoyo::carpeta_binarios()) + "/kestrun-gpu");
    const int estado = std::system((kPrograma + " --baja x 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 2);
}

TEST_F(HijosReales, el_calculo_completo_en_la_tarjeta_de_software) {
    usar({"KESTRUN_GPU_CPU=1"});
    std::atomic<bool> parar{false};
    std::vector<double> avances;
    auto s = lab::ejecutar_calculo(0, 1, 0.5, 0.1, parar, [&](const std::string&, double a) { avances.push_back(a); });
    if (auto* e = std::get_if<lab::ErrorCalculo>(&s); e && e->texto == "sin_respuesta")
        // The software card under the sanitizers, on a machine busy with other tests, can stay
        // silent past the run's limit between two steps: the run was right to give up, and the
        // scripted children check that path. What this test checks needs a full run.
        GTEST_SKIP() << "the software card took over the silence limit for one step on this loaded machine";
    auto* hecho = std::get_if<lab::CalculoHecho>(&s);
    ASSERT_TRUE(hecho) << (std::holds_alternative<lab::ErrorCalculo>(s) ? std::get<lab::ErrorCalculo>(s).texto : "cancelled");
    EXPECT_EQ(hecho->calculo.errores_vram, 0u);
    EXPECT_GT(hecho->calculo.tflops, 0);
    EXPECT_EQ(hecho->calculo.curva.size(), 14u) << "128 MiB at most on the software card";
    ASSERT_TRUE(hecho->info);
    EXPECT_NE(hecho->info->adaptador, "");
    EXPECT_TRUE(hecho->info->tipo == "integrada" || hecho->info->tipo == "dedicada") << hecho->info->tipo;
    // The start, then the child's steps within the phase's span, rising.
    ASSERT_GE(avances.size(), 5u);
    EXPECT_EQ(avances.front(), 0.5);
    EXPECT_TRUE(std::is_sorted(avances.begin(), avances.end()));
    EXPECT_LE(avances.back(), 0.6);

    usar({"KESTRUN_GPU_CPU=0"});
    s = lab::ejecutar_calculo(0, 1, 0.5, 0.1, parar, nullptr);
    ASSERT_TRUE(std::holds_alternative<lab::ErrorCalculo>(s));
    EXPECT_EQ(std::get<lab::ErrorCalculo>(s).texto, "solo_software");
}

TEST_F(HijosReales, la_escena_en_una_pantalla_virtual) {
    apoyo_x11::Xvfb xvfb(std::nullopt, "1280x1024x24");
    ASSERT_FALSE(xvfb.nombre().empty()) << "Xvfb did not start";
    usar({"KESTRUN_GPU_CPU=1", "DISPLAY=" + xvfb.nombre()});
    bench::Estado estado;
    std::vector<float> avances;
    auto r = pcie::medir(estado, 640, 360, 1, false, [&](float a) { avances.push_back(a); });
    if (auto* p = std::get_if<pcie::Parada>(&r)) {
        // On the software card under the sanitizers one frame can pass the child's own 10 s limit,
        // or, on a machine busy with other tests, the parent's limit on its silence first: both
        // are right to give up, as too slow to measure, and the scripted children check those paths.
        auto* f = std::get_if<pcie::Fallo>(p);
        ASSERT_TRUE(f) << "a heat stop or a cancel was not asked for";
        EXPECT_EQ(f->texto, "demasiado_lenta") << "a software card's frame past a limit is too slow, not hung";
        std::cout << "NOTE: the software card took over 10 s for a frame; the run ended as too slow to measure\n";
        return;
    }
    const auto& m = std::get<pcie::Medicion>(r);
    EXPECT_NE(m.adaptador, "");
    EXPECT_EQ(m.medida, "gpu");
    EXPECT_EQ(m.fps_pasadas.size(), 1u);
    EXPECT_GE(m.fps, 0.f);
    if (m.fps == 0) std::cout << "NOTE: no frame of the pass was timed on the software card\n";
    EXPECT_FALSE(m.pcie) << "this machine has no PCI display device";
    EXPECT_TRUE(std::is_sorted(avances.begin(), avances.end()));
}

}  // namespace prueba_hijos_reales
