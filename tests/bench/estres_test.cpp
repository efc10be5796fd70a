/*
 * Pins the JSON that estres::capacidades() builds from two injected inputs: a forced set of
 * processor features and a fake machine that the fixture installs around each test. The first test
 * compares the whole written text, so the order of keys and list entries is part of the contract.
 * The second varies features, core classes, threads and free memory and checks the fields one at a
 * time.
 */
#include "bench/estres.hpp"

#include <gtest/gtest.h>

#include "apoyo/bench_forzado.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/equipo_falso.hpp"

namespace {

using plataforma::NucleoFisico;
using plataforma::prueba::EquipoFalso;

class Estres : public ::testing::Test {
protected:
    // Installed before the test body and taken out after it. Each test gets its own EquipoFalso,
    // so a core list changed in one cannot reach the next.
    void SetUp() override { plataforma::fijar_equipo(equipo); }
    void TearDown() override { plataforma::fijar_equipo(nullptr); }
    std::shared_ptr<EquipoFalso> equipo = std::make_shared<EquipoFalso>();
};

const Json kRam = Json::array(
    {"fijos", "bit", "direccion", "azar", "inversiones", "copia", "saltos", "martilleo", "desvanecimiento"});

TEST_F(Estres, sin_avx512_trece_pruebas_desde_avx2_y_todo_en_su_orden) {
    apoyo::bench_forzado::CpuidForzado f(apoyo::bench_forzado::avx512_sin_estado());
    Json r = estres::capacidades();
    EXPECT_EQ(nucleo::json::escribir(r),
              R"({"pruebas_cpu":["avx2","sse2","matrices","primos","mezcla","cache","enteros_vec","f64",)"
              R"("comprimir","resumenes","fisica","logica","juego"],"pruebas_ram":["fijos","bit","direccion",)"
              R"("azar","inversiones","copia","saltos","martilleo","desvanecimiento"],"instrucciones":["avx2",)"
              R"("sse2"],"hilos":8,"nucleos":4,"hibrido":false,"ram_libre_gb":6.0,"ventiladores":true,)"
              R"("ventiladores_min":70,"espera_desvanecer":120})");
}

TEST_F(Estres, casos_de_la_maquina) {
    struct Caso {
        bench::Cpuid simd;
        std::vector<std::uint32_t> clases;
        std::uint32_t hilos;
        std::optional<std::uint64_t> libre;
        // One entry per vector level joins the common list: 14 with AVX-512, 13 with AVX2, 12 with
        // only SSE2.
        std::size_t pruebas_cpu;
        const char* primera;
        // True when the core classes differ, as in {1, 1, 0, 0}; one class or an empty list gives
        // false.
        bool hibrido;
        // A machine that reports 0 threads is expected to show 1.
        std::uint32_t hilos_esperados;
        // Free bytes divided by 2^30: 3 << 29 gives 1.5, and an unknown amount gives 0.0.
        double gb;
    } casos[] = {
        {{true, true, true, true, 0xE7}, {1, 1, 0, 0}, 16, std::uint64_t{3} << 29, 14, "avx512", true, 16, 1.5},
        {{}, {2}, 0, std::nullopt, 12, "sse2", false, 1, 0.0},  // sse2 runs on every x86-64 processor
        // AVX2 without FMA offers no "avx2": its kernels would stop on an illegal instruction.
        {apoyo::bench_forzado::avx2_sin_fma(), {}, 1, 1000000000, 12, "sse2", false, 1, 0.9313226},  // the float's own digits
    };
    for (const auto& c : casos) {
        // Must exist before capacidades() runs, and lives for one pass so that the next case can
        // force its own features.
        apoyo::bench_forzado::CpuidForzado f(c.simd);
        equipo->nucleos.clear();
        for (auto k : c.clases) equipo->nucleos.push_back(NucleoFisico{k});
        equipo->hilos = c.hilos;
        equipo->libre = c.libre;
        Json r = estres::capacidades();
        EXPECT_EQ(r["pruebas_cpu"].size(), c.pruebas_cpu);
        EXPECT_EQ(r["pruebas_cpu"][0], c.primera);
        EXPECT_EQ(r["hibrido"], c.hibrido);
        EXPECT_EQ(r["hilos"], c.hilos_esperados);
        EXPECT_EQ(r["nucleos"], c.clases.size());
        EXPECT_EQ(r["ram_libre_gb"].get<double>(), c.gb);
        EXPECT_EQ(r["pruebas_ram"], kRam) << "never changes with the machine";
        EXPECT_EQ(r["instrucciones"], Json(bench::lab::niveles_de(c.simd)));
    }
}

}  // namespace
