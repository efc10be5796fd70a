// A process killed while it writes a copy never leaves a finished-looking copy that is not one.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "apoyo/capacidades.hpp"
#include "copias_apoyo.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace copias_apoyo;
namespace copias = savevyr::copias;

// The child: writes copies of the save folder it is given until it is killed (or one, when asked).
TEST(CopiaMatada, ayudante) {
    const char* raiz = std::getenv("KESTRUN_COPIA_RAIZ");
    const char* partidas = std::getenv("KESTRUN_COPIA_PARTIDAS");
    if (!raiz || !partidas) GTEST_SKIP() << "run by CopiaMatada.*";
    savevyr::Estado estado{apoyo::vecinos_savevyr()};
    bool una = std::getenv("KESTRUN_COPIA_UNA") != nullptr;
    do {
        auto r = copias::crear_copia(estado, raiz, "Juego", "steam:1", {partidas}, savevyr::MotivoCopia::manual, {}, {});
        ASSERT_TRUE(r.ok()) << r.mensaje();
    } while (!una);
}

pid_t lanzar_hijo(const fs::path& raiz, const fs::path& partidas, bool una) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("KESTRUN_COPIA_RAIZ=" + raiz.string());
    env.push_back("KESTRUN_COPIA_PARTIDAS=" + partidas.string());
    if (una) env.push_back("KESTRUN_COPIA_UNA=1");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filtro = "--gtest_filter=CopiaMatada.ayudante";
    char* argv[] = {exe.data(), filtro.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

TEST(CopiaMatada, matar_al_escritor_nunca_deja_una_copia_final_a_medias) {
    prueba::Maquina maquina;
    auto partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Grande");
    auto raiz = maquina.ruta("D:\\Copias");
    fs::create_directories(raiz);
    // Partly compressible data, so compressing takes a while and the archive is large.
    std::mt19937 azar(20240501);
    for (int i = 0; i < 48; ++i) {
        std::string datos(192 * 1024, '\0');
        for (std::size_t k = 0; k < datos.size(); ++k) datos[k] = static_cast<char>((azar() % 7 == 0) ? azar() : 'a' + k % 13);
        apoyo::escribir(partidas / ("sub" + std::to_string(i % 4)) / ("archivo" + std::to_string(i) + ".sav"), datos);
    }

    pid_t una = lanzar_hijo(raiz, partidas, true);
    ASSERT_GT(una, 0);
    int estado_hijo = 0;
    ASSERT_EQ(waitpid(una, &estado_hijo, 0), una);
    ASSERT_TRUE(WIFEXITED(estado_hijo) && WEXITSTATUS(estado_hijo) == 0);

    // Spread over about one copy's writing time, so most kills land inside a write.
    std::uniform_int_distribution<int> espera(30, 700);
    for (int vuelta = 0; vuelta < 15; ++vuelta) {
        pid_t pid = lanzar_hijo(raiz, partidas, false);
        ASSERT_GT(pid, 0);
        // A real-time pause on purpose: the kill lands wherever the writer happens to be.
        std::this_thread::sleep_for(std::chrono::milliseconds(espera(azar)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        ASSERT_EQ(waitpid(pid, &estado_hijo, 0), pid);
    }

    savevyr::Estado estado{apoyo::vecinos_savevyr()};
    auto lista = copias::listar_copias(raiz, "Juego");
    ASSERT_FALSE(lista.empty());
    for (const auto& c : lista) {
        SCOPED_TRACE(c.archivo);
        auto r = copias::verificar_copia(estado, raiz / "Juego" / c.archivo);
        EXPECT_TRUE(r.ok()) << r.mensaje();
    }
    aceptado_por_unzip(raiz / "Juego" / lista.front().archivo);

    copias::limpiar_restos(raiz);
    for (const auto& n : apoyo::entradas(raiz / "Juego")) EXPECT_TRUE(n.ends_with(".zip")) << n;
    EXPECT_EQ(copias::listar_copias(raiz, "Juego").size(), lista.size()) << "no finished copy was removed";
}

}  // namespace
