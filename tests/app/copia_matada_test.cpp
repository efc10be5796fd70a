// A process killed while it writes a copy never leaves a finished-looking copy that is not one,
// and the next start of the application removes what the killed writer left, and only that.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace copias = savevyr::copias;

// The child: writes copies of the save folder it is given until it is killed (or one, when asked).
TEST(CopiaMatada, ayudante) {
    const char* raiz = std::getenv("KESTRUN_COPIA_RAIZ");
    const char* partidas = std::getenv("KESTRUN_COPIA_PARTIDAS");
    if (!raiz || !partidas) GTEST_SKIP() << "run by CopiaMatada.*";
    prueba::Maquina maquina;  // the child's own folders: its signing key stays out of the user's
    savevyr::Estado estado{std::nullopt, std::nullopt, apoyo::vecinos_savevyr()};
    const bool una = std::getenv("KESTRUN_COPIA_UNA") != nullptr;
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

std::vector<std::string> restos(const fs::path& carpeta) {
    std::vector<std::string> r;
    for (const auto& n : apoyo::entradas(carpeta))
        if (n.find(".zip.parcial") != std::string::npos) r.push_back(n);
    return r;
}

TEST(CopiaMatada, matar_al_escritor_y_volver_a_arrancar_limpia_solo_lo_suyo) {
    prueba::Maquina maquina;
    const auto partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Grande");
    const auto raiz = maquina.ruta("D:\\Copias");
    const fs::path juego = raiz / "Juego";
    fs::create_directories(juego);
    const fs::path datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    apoyo::escribir(datos / "savevyr.json", nucleo::json::escribir(Json{{"carpeta", raiz.string()}}));
    // Partly compressible data, so compressing takes a while and the archive is large.
    std::mt19937 azar(20240501);
    for (int i = 0; i < 48; ++i) {
        std::string bytes(192 * 1024, '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((azar() % 7 == 0) ? azar() : 'a' + k % 13);
        apoyo::escribir(partidas / ("sub" + std::to_string(i % 4)) / ("archivo" + std::to_string(i) + ".sav"), bytes);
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
    // One leftover for certain, whatever the kills hit, and the user's own files beside it.
    apoyo::escribir(juego / "2024-05-01 10-00-00 manual.zip.parcial", "a medias");
    apoyo::escribir(juego / "notas.zip.parcial.txt", "mías");
    apoyo::escribir(juego / "notas.zip.parcial", "mías");

    {
        savevyr::Estado estado{std::nullopt, std::nullopt, apoyo::vecinos_savevyr()};
        const auto lista = copias::listar_copias(raiz, "Juego");
        ASSERT_FALSE(lista.empty());
        for (const auto& c : lista) {
            SCOPED_TRACE(c.archivo);
            auto r = copias::verificar_copia(estado, juego / c.archivo);
            EXPECT_TRUE(r.ok()) << r.mensaje();
        }
    }
    const auto terminadas = copias::listar_copias(raiz, "Juego").size();

    // The next start, as the program does it.
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    const std::vector<std::string> suyos{"notas.zip.parcial", "notas.zip.parcial.txt"};
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return restos(juego) == suyos; }, std::chrono::seconds(30)))
        << ::testing::PrintToString(restos(juego));
    EXPECT_EQ(apoyo::leer(juego / "notas.zip.parcial.txt"), "mías");
    EXPECT_EQ(copias::listar_copias(raiz, "Juego").size(), terminadas) << "no finished copy was removed";
}

}  // namespace
