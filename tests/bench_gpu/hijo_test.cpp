// The compute child as its parent meets it: the real program started with its real modes on
// Mesa's software card (behind the tests' switch), under Vulkan's validation layer, which writes
// to a file of its own so the child's output stays the child's.
#include "bench/estres_gpu.hpp"
#include "bench_gpu/hijo.hpp"

namespace {

using namespace hijo_gpu;
using HijoGpu = ProcesoGpu;

// Without the switch the software card is passed over, and the refusal says that is all there was.
TEST_F(HijoGpu, sin_el_interruptor_una_tarjeta_de_cpu_no_vale) {
    // The false leaves KESTRUN_GPU_CPU out of the child's environment; correr also strips it from
    // the inherited one, so the test's own shell can't switch it on.
    const auto s = correr({{}, false});
    // The refusal is the whole output, and the exit code is still 0: the parent learns of it from
    // the line and not from the status.
    EXPECT_EQ(s.lineas, std::vector<std::string>{R"({"error":"solo_software"})"});
    EXPECT_TRUE(sale_con(s, 0));
}

TEST_F(HijoGpu, la_sonda_solo_nombra_el_adaptador) {
    const auto s = correr({{"--sonda"}});
    ASSERT_EQ(s.lineas.size(), 1u);
    EXPECT_TRUE(sale_con(s, 0));
    const auto info = objeto(s.lineas[0]);
    ASSERT_EQ(claves(info), std::vector<std::string>{"info"});
    // claves keeps the order in which the keys are iterated, so this fixes their order as well as
    // their names.
    EXPECT_EQ(claves(info["info"]), (std::vector<std::string>{"adaptador", "driver", "tipo", "version"}));
    EXPECT_FALSE(info["info"]["adaptador"].get<std::string>().empty());
    EXPECT_EQ(info["info"]["version"], 1);
    // The line the stress run reads from it carries nothing.
    const auto m = bench::estres::leer_mensaje_gpu(s.lineas[0]);
    ASSERT_TRUE(m);
    // A parsed message with none of these set: the stress run must not take the adapter's line for
    // progress, an error or a cancellation.
    EXPECT_FALSE(m->estres || m->error || m->cancelada);
    sin_errores_de_validacion();
}

TEST_F(HijoGpu, un_padre_que_se_fue_deja_el_codigo_1_y_no_una_senal) {
    // correr closes the read end before starting the child, so its first write meets a pipe
    // without readers. The default SIGPIPE would kill it; it has to exit with 1 instead. Both
    // switch values are tried because one writes the refusal and the other the adapter.
    for (bool cpu : {false, true}) {
        const auto s = correr({{"--sonda"}, cpu, true});
        EXPECT_TRUE(WIFEXITED(s.estado)) << "not killed by a signal: " << s.estado;
        EXPECT_TRUE(sale_con(s, 1)) << cpu;
    }
}

TEST_F(HijoGpu, la_prueba_completa_en_la_tarjeta_de_software) {
    const auto s = correr({});
    EXPECT_TRUE(sale_con(s, 0));
    // Software Vulkan binds at most 128 MiB of storage: fourteen latency sizes.
    ASSERT_EQ(s.lineas.size(), 1u + 4 + 14 + 1);
    // Twenty lines in a fixed order: the adapter at 0, four fixed steps at 1 to 4, one per latency
    // size at 5 to 18, and the result at 19.
    EXPECT_EQ(claves(objeto(s.lineas[0])), std::vector<std::string>{"info"});
    const std::vector<std::string> avances = {R"({"avance":0.05})", R"({"avance":0.2})", R"({"avance":0.3})",
                                              R"({"avance":0.4})"};
    EXPECT_EQ(std::vector<std::string>(s.lineas.begin() + 1, s.lineas.begin() + 5), avances);
    for (int k = 1; k <= 14; ++k)
        EXPECT_EQ(s.lineas[4 + static_cast<std::size_t>(k)], fmt::format("{{\"avance\":{:.3f}}}", 0.4 + 0.04 * k));
    const auto resultado = objeto(s.lineas.back());
    ASSERT_TRUE(resultado.contains("calculo"));
    const auto& c = resultado["calculo"];
    EXPECT_EQ(claves(c), (std::vector<std::string>{"lectura", "escritura", "copia", "errores_vram", "tflops", "subida",
                                                   "bajada", "visible_mb", "vram_mb", "bloque_mb", "curva"}));
    EXPECT_EQ(c["errores_vram"], 0);
    EXPECT_EQ(c["bloque_mb"], 128);
    for (const char* k : {"lectura", "escritura", "copia", "tflops", "subida", "bajada"})
        EXPECT_GT(c[k].get<double>(), 0.0) << k;
    // The amounts of memory depend on the machine, so only their type is checked.
    EXPECT_TRUE(c["vram_mb"].is_number_unsigned());
    EXPECT_TRUE(c["visible_mb"].is_number_unsigned());
    // Two decimals where the line says so.
    EXPECT_NE(s.lineas.back().find(fmt::format("\"lectura\":{:.2f},", c["lectura"].get<double>())), std::string::npos);
    ASSERT_EQ(c["curva"].size(), 14u);
    // Starting from zero makes the first size positive, and the strict comparison rules out
    // repeated or unordered sizes.
    std::uint64_t anterior = 0;
    for (const auto& par : c["curva"]) {
        ASSERT_EQ(par.size(), 2u);
        EXPECT_GT(par[0].get<std::uint64_t>(), anterior);
        anterior = par[0].get<std::uint64_t>();
        EXPECT_GE(par[1].get<double>(), 0.0);
    }
    // Fourteen sizes from 16 to 131,072 fit a doubling at each step: 16 * 2^13 = 131,072.
    EXPECT_EQ(c["curva"][0][0], 16);
    EXPECT_EQ(c["curva"][13][0], 131'072);
    sin_errores_de_validacion();
}

TEST_F(HijoGpu, estres_de_memoria) {
    const auto s = correr({{"--estres=vram", "--vram=10", "--segundos=3"}});
    EXPECT_TRUE(sale_con(s, 0));
    ASSERT_GE(s.lineas.size(), 3u);
    EXPECT_EQ(claves(objeto(s.lineas[0])), std::vector<std::string>{"info"});
    // Skips the adapter's line and the closing one: with five lines, i goes from 1 to 3. The
    // ASSERT above guarantees at least one report in between.
    for (std::size_t i = 1; i + 1 < s.lineas.size(); ++i) {
        const auto e = objeto(s.lineas[i]);
        ASSERT_EQ(claves(e), std::vector<std::string>{"estres"}) << s.lineas[i];
        EXPECT_EQ(claves(e["estres"]), (std::vector<std::string>{"seg", "errores", "gb", "gbs"}));
        EXPECT_EQ(e["estres"]["errores"], 0);
        EXPECT_GT(e["estres"]["gb"].get<double>(), 0.0);
        const auto m = bench::estres::leer_mensaje_gpu(s.lineas[i]);
        // The stress run's own reader must find both memory figures, so the child's format and its
        // parser are checked against each other.
        ASSERT_TRUE(m && m->estres && m->estres->gb && m->estres->gbs);
    }
    EXPECT_EQ(s.lineas.back(), R"({"fin_estres":{"errores":0}})");
    sin_errores_de_validacion();
}

TEST_F(HijoGpu, sin_duracion_el_estres_no_termina_solo) {
    for (const char* segundos : {"--segundos=0", "--segundos=-3"}) {
        // The 4 makes correr kill the child once four whole lines have arrived, as this run has no
        // end to wait for. More may come, since one read can bring several.
        const auto s = correr({{"--estres=vram", "--vram=10", segundos}, true, false, 4});
        ASSERT_GE(s.lineas.size(), 4u);
        // A child that had finished by itself would show an exit code here, even if the kill came
        // afterwards.
        EXPECT_TRUE(WIFSIGNALED(s.estado)) << "still running when the parent ended it";
        for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(s.lineas[i].rfind("{\"estres\":", 0), 0u) << s.lineas[i];
    }
}

TEST_F(HijoGpu, estres_aritmetico) {
    // An empty value after the equals sign gives the arithmetic run, whose reports carry tflops in
    // place of gb and gbs.
    const auto s = correr({{"--estres=", "--segundos=1"}});
    EXPECT_TRUE(sale_con(s, 0));
    // One second leaves room for a single report between the adapter's line and the closing one.
    ASSERT_EQ(s.lineas.size(), 3u);
    const auto e = objeto(s.lineas[1]);
    ASSERT_EQ(claves(e), std::vector<std::string>{"estres"});
    EXPECT_EQ(claves(e["estres"]), (std::vector<std::string>{"seg", "errores", "tflops"}));
    EXPECT_EQ(e["estres"]["errores"], 0) << "the first pass is the reference";
    const auto m = bench::estres::leer_mensaje_gpu(s.lineas[1]);
    ASSERT_TRUE(m && m->estres && m->estres->tflops);
    EXPECT_GT(*m->estres->tflops, 0.0f);
    EXPECT_EQ(s.lineas.back(), R"({"fin_estres":{"errores":0}})");
    sin_errores_de_validacion();
}

}  // namespace
