// The compute child as its parent meets it: the real program started with its real modes on
// Mesa's software card (behind the tests' switch), under Vulkan's validation layer, which writes
// to a file of its own so the child's output stays the child's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>

#include "apoyo/temporal.hpp"
#include "bench/estres_gpu.hpp"
#include "nucleo/json.hpp"

extern char** environ;

namespace {

struct Salida {
    std::vector<std::string> lineas;
    int estado = -1;  // waitpid's status
};

struct Hijo {
    std::vector<std::string> args;
    bool cpu = true;                 // KESTRUN_GPU_CPU=1
    bool lector_cerrado = false;     // the parent closed its end before the child wrote
    std::size_t lineas_maximas = 0;  // ended by the parent after this many lines (0: never)
};

class HijoGpu : public testing::Test {
protected:
    Salida correr(const Hijo& h) {
        std::vector<std::string> entorno;
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            for (auto quitar : {"KESTRUN_GPU_CPU=", "VK_INSTANCE_LAYERS=", "VK_LAYER_SETTINGS_PATH=", "ASAN_OPTIONS="})
                if (v.substr(0, std::strlen(quitar)) == quitar) goto siguiente;
            entorno.emplace_back(v);
        siguiente:;
        }
        if (h.cpu) entorno.emplace_back("KESTRUN_GPU_CPU=1");
        entorno.emplace_back("VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
        entorno.emplace_back("VK_LAYER_SETTINGS_PATH=" + ajustes_.string());
        // The card's driver keeps what it allocated until the process ends.
        entorno.emplace_back("ASAN_OPTIONS=detect_leaks=0");

        std::vector<std::string> args = {std::string(KESTRUN_BINARIO) + "/kestrun", "--bench-gpu-calculo"};
        args.insert(args.end(), h.args.begin(), h.args.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : entorno) envp.push_back(e.data());
        envp.push_back(nullptr);

        int tubo[2];
        EXPECT_EQ(pipe2(tubo, O_CLOEXEC), 0);
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
        if (h.lector_cerrado) close(tubo[0]);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&acciones);
        close(tubo[1]);
        Salida s;
        if (!h.lector_cerrado) {
            std::string texto;
            char bloque[4096];
            for (ssize_t n; (n = read(tubo[0], bloque, sizeof bloque)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                texto.append(bloque, static_cast<std::size_t>(n));
                // As the stress run does with a child that has no end of its own.
                if (h.lineas_maximas && static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '\n')) >=
                                            h.lineas_maximas) {
                    kill(pid, SIGKILL);
                    break;
                }
            }
            close(tubo[0]);
            for (std::size_t i = 0; i < texto.size();) {
                const auto fin = texto.find('\n', i);
                EXPECT_NE(fin, std::string::npos) << "every line ends: " << texto.substr(i);
                if (fin == std::string::npos) break;
                s.lineas.push_back(texto.substr(i, fin - i));
                i = fin + 1;
            }
        }
        waitpid(pid, &s.estado, 0);
        return s;
    }

    // The layer ran and found nothing wrong.
    void sin_errores_de_validacion() {
        const std::string registro = apoyo::leer(tmp_ / "validacion.txt");
        EXPECT_NE(registro.find("Khronos Validation Layer Active"), std::string::npos) << "the layer was loaded";
        EXPECT_EQ(registro.find("ERROR"), std::string::npos) << registro;
    }

    void SetUp() override {
        apoyo::escribir(ajustes_, "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                                  "khronos_validation.log_filename = " + (tmp_ / "validacion.txt").string() + "\n"
                                  "khronos_validation.report_flags = error,warn,info\n");
    }

    apoyo::CarpetaTemporal tmp_;
    const std::filesystem::path ajustes_ = tmp_ / "vk_layer_settings.txt";
};

Json objeto(const std::string& linea) {
    auto j = nucleo::json::analizar(linea);
    EXPECT_TRUE(j && j->is_object()) << linea;
    return j ? *j : Json::object();
}

std::vector<std::string> claves(const Json& j) {
    std::vector<std::string> r;
    for (auto it = j.begin(); it != j.end(); ++it) r.push_back(it.key());
    return r;
}

testing::AssertionResult sale_con(const Salida& s, int codigo) {
    if (WIFEXITED(s.estado) && WEXITSTATUS(s.estado) == codigo) return testing::AssertionSuccess();
    if (WIFSIGNALED(s.estado)) return testing::AssertionFailure() << "the child ended by signal " << WTERMSIG(s.estado);
    return testing::AssertionFailure() << "the child ended with code " << WEXITSTATUS(s.estado);
}

TEST_F(HijoGpu, sin_el_interruptor_una_tarjeta_de_cpu_no_vale) {
    const auto s = correr({{}, false});
    EXPECT_EQ(s.lineas, std::vector<std::string>{R"({"error":"sin_vulkan"})"});
    EXPECT_TRUE(sale_con(s, 0));
}

TEST_F(HijoGpu, la_sonda_solo_nombra_el_adaptador) {
    const auto s = correr({{"--sonda"}});
    ASSERT_EQ(s.lineas.size(), 1u);
    EXPECT_TRUE(sale_con(s, 0));
    const auto info = objeto(s.lineas[0]);
    ASSERT_EQ(claves(info), std::vector<std::string>{"info"});
    EXPECT_EQ(claves(info["info"]), (std::vector<std::string>{"adaptador", "driver", "tipo", "version"}));
    EXPECT_FALSE(info["info"]["adaptador"].get<std::string>().empty());
    EXPECT_EQ(info["info"]["version"], 1);
    // The line the stress run reads from it carries nothing.
    const auto m = bench::estres::leer_mensaje_gpu(s.lineas[0]);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->estres || m->error || m->cancelada);
    sin_errores_de_validacion();
}

TEST_F(HijoGpu, un_padre_que_se_fue_deja_el_codigo_1_y_no_una_senal) {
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
    EXPECT_TRUE(c["vram_mb"].is_number_unsigned());
    EXPECT_TRUE(c["visible_mb"].is_number_unsigned());
    // Two decimals where the line says so.
    EXPECT_NE(s.lineas.back().find(fmt::format("\"lectura\":{:.2f},", c["lectura"].get<double>())), std::string::npos);
    ASSERT_EQ(c["curva"].size(), 14u);
    std::uint64_t anterior = 0;
    for (const auto& par : c["curva"]) {
        ASSERT_EQ(par.size(), 2u);
        EXPECT_GT(par[0].get<std::uint64_t>(), anterior);
        anterior = par[0].get<std::uint64_t>();
        EXPECT_GE(par[1].get<double>(), 0.0);
    }
    EXPECT_EQ(c["curva"][0][0], 16);
    EXPECT_EQ(c["curva"][13][0], 131'072);
    sin_errores_de_validacion();
}

TEST_F(HijoGpu, estres_de_memoria) {
    const auto s = correr({{"--estres=vram", "--vram=10", "--segundos=3"}});
    EXPECT_TRUE(sale_con(s, 0));
    ASSERT_GE(s.lineas.size(), 3u);
    EXPECT_EQ(claves(objeto(s.lineas[0])), std::vector<std::string>{"info"});
    for (std::size_t i = 1; i + 1 < s.lineas.size(); ++i) {
        const auto e = objeto(s.lineas[i]);
        ASSERT_EQ(claves(e), std::vector<std::string>{"estres"}) << s.lineas[i];
        EXPECT_EQ(claves(e["estres"]), (std::vector<std::string>{"seg", "errores", "gb", "gbs"}));
        EXPECT_EQ(e["estres"]["errores"], 0);
        EXPECT_GT(e["estres"]["gb"].get<double>(), 0.0);
        const auto m = bench::estres::leer_mensaje_gpu(s.lineas[i]);
        ASSERT_TRUE(m && m->estres && m->estres->gb && m->estres->gbs);
    }
    EXPECT_EQ(s.lineas.back(), R"({"fin_estres":{"errores":0}})");
    sin_errores_de_validacion();
}

TEST_F(HijoGpu, sin_duracion_el_estres_no_termina_solo) {
    for (const char* segundos : {"--segundos=0", "--segundos=-3"}) {
        const auto s = correr({{"--estres=vram", "--vram=10", segundos}, true, false, 4});
        ASSERT_GE(s.lineas.size(), 4u);
        EXPECT_TRUE(WIFSIGNALED(s.estado)) << "still running when the parent ended it";
        for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(s.lineas[i].rfind("{\"estres\":", 0), 0u) << s.lineas[i];
    }
}

TEST_F(HijoGpu, estres_aritmetico) {
    const auto s = correr({{"--estres=", "--segundos=1"}});
    EXPECT_TRUE(sale_con(s, 0));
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
