// A GPU child's output through the parent's reader thread and channel: 100,000 status lines
// written by a child process (`cat` of a file holding them) read line by line into the channel
// and taken off it, beside `cat` of the same file into /dev/null, in one run; goal: ours ≤ 2×
// cat's wall time.
//
//   build/debug/perf_lineas_hijo
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/core.h>

#include "bench/grafica.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

constexpr int kLineas = 100'000;

double milisegundos(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Our side: `cat` stands in for the child; its output goes through the reader thread.
double leer_por_canal(const fs::path& archivo) {
    const auto inicio = Reloj::now();
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
    std::string programa = "/bin/cat", ruta = archivo.string();
    char* argv[] = {programa.data(), ruta.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &acciones, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    auto [emisor, receptor] = bench::grafica::CanalLineas::crear();
    std::jthread lector([fd = tubo[0], e = std::move(emisor)]() mutable {
        bench::grafica::lector_lineas(nucleo::Descriptor(fd), std::move(e));
    });
    int n = 0;
    for (;;) {
        auto r = receptor.recibir(std::chrono::milliseconds(250));
        if (std::holds_alternative<bench::grafica::CanalLineas::Cerrado>(r)) break;
        if (std::holds_alternative<std::string_view>(r)) ++n;
    }
    ::waitpid(pid, nullptr, 0);
    if (n != kLineas) std::abort();
    return milisegundos(Reloj::now() - inicio);
}

double cat_a_nulo(const fs::path& archivo) {
    const auto inicio = Reloj::now();
    if (std::system(("cat '" + archivo.string() + "' > /dev/null").c_str()) != 0) std::abort();
    return milisegundos(Reloj::now() - inicio);
}

}  // namespace

int main() {
    const fs::path archivo = fs::temp_directory_path() / ("kestrun_perf_lineas_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream f(archivo);
        for (int i = 0; i < kLineas; ++i) f << fmt::format("{{\"avance\":{:.3f}}}\n", (i % 1000) / 1000.0);
    }
    constexpr int kVueltas = 5;
    double nuestro = 0, cat = 0;
    for (int v = 0; v < kVueltas; ++v) {
        nuestro += leer_por_canal(archivo);
        cat += cat_a_nulo(archivo);
    }
    nuestro /= kVueltas;
    cat /= kVueltas;
    fs::remove(archivo);
    fmt::print("lines of a child: reader thread and channel {:.1f} ms vs cat {:.1f} ms  ratio {:.2f}x  (goal <= 2x)\n",
               nuestro, cat, nuestro / cat);
    return 0;
}
