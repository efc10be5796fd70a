#pragma once
// A GPU child as its parent meets it: the real program started with its child switch on Mesa's
// software card (behind the tests' switch), under Vulkan's validation layer, which writes to a file
// of its own so the child's output stays the child's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "nucleo/json.hpp"

extern char** environ;

namespace hijo_gpu {

struct Salida {
    std::vector<std::string> lineas;
    int estado = -1;  // waitpid's status
};

struct Hijo {
    std::vector<std::string> args;
    bool cpu = true;                 // KESTRUN_GPU_CPU=1
    bool lector_cerrado = false;     // the parent closed its end before the child wrote
    std::size_t lineas_maximas = 0;  // ended by the parent after this many lines (0: never)
    std::string modo = "--bench-gpu-calculo";
    std::vector<std::string> entorno = {};  // added to the test's own
    // Called with each whole line as it arrives.
    std::function<void(const std::string&)> al_leer = nullptr;
};

class ProcesoGpu : public testing::Test {
protected:
    Salida correr(const Hijo& h) {
        std::vector<std::string> entorno;
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            bool quitar = false;
            for (auto q : {"KESTRUN_GPU_CPU=", "KESTRUN_BENCH_BREVE=", "VK_INSTANCE_LAYERS=", "VK_LAYER_SETTINGS_PATH=", "ASAN_OPTIONS="})
                quitar = quitar || v.substr(0, std::strlen(q)) == q;
            for (const auto& extra : h.entorno)
                quitar = quitar || v.substr(0, extra.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
            if (!quitar) entorno.emplace_back(v);
        }
        if (h.cpu) entorno.emplace_back("KESTRUN_GPU_CPU=1");
        // The shortest runs: every step on a small part of its work and time.
        entorno.emplace_back("KESTRUN_BENCH_BREVE=1");
        entorno.emplace_back("VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
        entorno.emplace_back("VK_LAYER_SETTINGS_PATH=" + ajustes_.string());
        // The card's driver keeps what it allocated until the process ends.
        entorno.emplace_back("ASAN_OPTIONS=detect_leaks=0");
        entorno.insert(entorno.end(), h.entorno.begin(), h.entorno.end());

        std::vector<std::string> args = {std::string(apoyo::carpeta_binarios()) + "/kestrun", h.modo};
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
            std::size_t avisadas = 0;
            for (ssize_t n; (n = read(tubo[0], bloque, sizeof bloque)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                texto.append(bloque, static_cast<std::size_t>(n));
                const auto completas = static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '\n'));
                if (h.al_leer) {
                    std::size_t i = 0;
                    for (std::size_t k = 0; k < completas; ++k) {
                        const auto fin = texto.find('\n', i);
                        if (k >= avisadas) h.al_leer(texto.substr(i, fin - i));
                        i = fin + 1;
                    }
                    avisadas = completas;
                }
                // As the stress run does with a child that has no end of its own.
                if (h.lineas_maximas && completas >= h.lineas_maximas) {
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

inline Json objeto(const std::string& linea) {
    auto j = nucleo::json::analizar(linea);
    EXPECT_TRUE(j && j->is_object()) << linea;
    return j ? *j : Json::object();
}

inline std::vector<std::string> claves(const Json& j) {
    std::vector<std::string> r;
    for (auto it = j.begin(); it != j.end(); ++it) r.push_back(it.key());
    return r;
}

inline testing::AssertionResult sale_con(const Salida& s, int codigo) {
    if (WIFEXITED(s.estado) && WEXITSTATUS(s.estado) == codigo) return testing::AssertionSuccess();
    if (WIFSIGNALED(s.estado)) return testing::AssertionFailure() << "the child ended by signal " << WTERMSIG(s.estado);
    return testing::AssertionFailure() << "the child ended with code " << WEXITSTATUS(s.estado);
}

}  // namespace hijo_gpu
