// Work a thread hands to the event loop and waits for, bounded: a caller that gives up waiting
// leaves nothing of its stack to the closure that runs later. The late run is checked under
// AddressSanitizer with stack-use-after-return detection, which must be on when the program
// starts: the test runs itself again in a child process with that option.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "app/ventana_principal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kOpcion = "detect_stack_use_after_return=1";

bool con_deteccion() {
    const char* o = std::getenv("ASAN_OPTIONS");
    return o && std::strstr(o, kOpcion);
}

// This program again, only this test, with the option added; its exit status and its output.
std::pair<int, std::string> correr_en_hijo(const std::string& filtro) {
    apoyo::CarpetaTemporal carpeta;
    const fs::path salida = carpeta.ruta() / "salida.txt";
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*e, "GTEST_", 6) != 0) entorno.emplace_back(*e);
    const char* antes = std::getenv("ASAN_OPTIONS");
    entorno.push_back(std::string("ASAN_OPTIONS=") + (antes && *antes ? std::string(antes) + ":" : "") + kOpcion);
    std::vector<char*> env;
    for (auto& e : entorno) env.push_back(e.data());
    env.push_back(nullptr);
    std::string programa = fs::read_symlink("/proc/self/exe").string();
    std::string arg_filtro = "--gtest_filter=" + filtro;
    std::vector<char*> argv{programa.data(), arg_filtro.data(), nullptr};

    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    pid_t pid = 0;
    int error = posix_spawn(&pid, programa.c_str(), &acciones, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&acciones);
    if (error != 0) return {-1, std::strerror(error)};
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    return {WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado), apoyo::leer(salida)};
}

TEST(HiloPrincipal, un_cierre_tardio_no_escribe_en_la_pila_de_quien_dejo_de_esperar) {
    if (!con_deteccion()) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        auto [codigo, texto] = correr_en_hijo(std::string(info->test_suite_name()) + "." + info->name());
        EXPECT_EQ(codigo, 0) << texto;
        EXPECT_EQ(texto.find("AddressSanitizer"), std::string::npos) << texto;
        EXPECT_NE(texto.find("[  PASSED  ] 1 test"), std::string::npos) << texto;
        return;
    }

    prueba::Maquina maquina;
    fs::create_directories(*nucleo::carpeta_datos());
    apoyo::AplicacionPrueba::Config c;
    c.espera_hilo_principal = 20ms;
    apoyo::AplicacionPrueba a(c);
    ASSERT_TRUE(a.aplicacion);
    ASSERT_TRUE(a.shell->crear_ventana(app::ventana::config_principal()));

    // Two callers on their own threads ask the event loop, which stays idle past their wait;
    // they give up and their frames are gone before the loop runs what they posted.
    std::optional<std::optional<bool>> pregunta;
    bool hecho = true;
    std::thread([&] {
        pregunta = a->consultar_en_hilo_principal<bool>([s = a.shell.get()] { return s->existe_ventana("main"); });
        hecho = a->en_hilo_principal_y_esperar([s = a.shell.get()] { (void)s->ventanas(); });
    }).join();
    ASSERT_TRUE(pregunta.has_value());
    EXPECT_FALSE(pregunta->has_value()) << "the loop did not answer in time";
    EXPECT_FALSE(hecho);
    // Other calls reuse the stack the callers left.
    std::thread([] {
        volatile char relleno[4096];
        for (auto& x : relleno) x = 0;
    }).join();

    EXPECT_TRUE(a.shell->procesar_pendientes()) << "the late closures run now";
}

}  // namespace
