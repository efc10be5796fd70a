// The save-location resolver over a generated machine: 3,000 games whose saves lie in the usual
// places (Documents\My Games, Saved Games, the application-data folders, LocalLow), each with an
// install folder to guess from, and no rules database (the name search does the work). Reported
// beside one plain walk of the same folders with find(1).
//
//   build/<preset>/perf_ubicaciones --benchmark_filter=.
//
// Goal: resolving every game costs less than twice the walk. The resolver's line reports both:
// "us_por_juego" and "veces_find", its time per pass over one find(1) of the same folders.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "../tests/apoyo/emuladores_bd.hpp"
#include "vecinos_savevyr.hpp"
#include "biblioteca/biblioteca.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/resolver.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kJuegos = 3000;

fs::path base() {
    static fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_ubicaciones_{}", ::getpid());
    return b;
}

void escribir(const fs::path& p) {
    fs::create_directories(p.parent_path());
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
        std::fputs("partida", f);
        std::fclose(f);
    }
}

std::string nombre(int i) { return fmt::format("Aventura {} {}", static_cast<char>('A' + i % 26), i); }

// The machine, laid out once; the environment points the placeholders into it.
const std::vector<biblioteca::Juego>& maquina() {
    static std::vector<biblioteca::Juego> juegos = [] {
        const fs::path home = base() / "Users" / "jugador";
        const fs::path roaming = home / "AppData" / "Roaming", local = home / "AppData" / "Local";
        for (const auto& [v, p] : std::initializer_list<std::pair<const char*, fs::path>>{
                 {"USERPROFILE", home}, {"APPDATA", roaming}, {"LOCALAPPDATA", local},
                 {"XDG_CONFIG_HOME", roaming}, {"XDG_DATA_HOME", local}, {"HOME", home},
                 {"XDG_DOCUMENTS_DIR", home / "Documents"}})
            ::setenv(v, p.c_str(), 1);
        std::vector<biblioteca::Juego> r;
        for (int i = 0; i < kJuegos; ++i) {
            const std::string n = nombre(i);
            switch (i % 5) {
                case 0: escribir(home / "Documents" / "My Games" / n / "Saves" / "slot1.sav"); break;
                case 1: escribir(home / "Saved Games" / n / "perfil.dat"); break;
                case 2: escribir(roaming / fmt::format("Estudio {}", i % 40) / n / "save.dat"); break;
                case 3: escribir(local / n / "Saved" / "SaveGames" / "0.sav"); break;
                default: escribir(home / "AppData" / "LocalLow" / fmt::format("Estudio {}", i % 40) / n / "p.dat"); break;
            }
            const fs::path inst = base() / "Juegos" / n;
            escribir(inst / fmt::format("{}.exe", n));
            escribir(inst / "Datos" / "nivel.pak");
            biblioteca::Juego j;
            j.id = fmt::format("gog:{}", i);
            j.tienda = biblioteca::Tienda::gog;
            j.id_tienda = std::to_string(i);
            j.nombre = n;
            j.carpeta = inst.string();
            r.push_back(std::move(j));
        }
        return r;
    }();
    return juegos;
}

std::string orden_find() {
    return fmt::format("find '{}' '{}' > /dev/null", (base() / "Users").string(), (base() / "Juegos").string());
}

// One plain walk, best of three so a cold cache does not flatter the resolver.
double segundos_find() {
    double mejor = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(std::system(orden_find().c_str()));
        mejor = std::min(mejor, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return mejor;
}

void BM_resolver_3000_juegos(benchmark::State& state) {
    const auto& juegos = maquina();
    auto estado = std::make_shared<savevyr::Estado>(base() / "datos", base() / "datos_locales", perf::vecinos_savevyr());
    const double find = segundos_find();
    double total_segundos = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A fresh context per pass: the shared listings are built once per pass, as after a minute.
        savevyr::bd::Contexto c(estado, std::make_shared<biblioteca::Biblioteca>(),
                                std::make_shared<apoyo::EmuladoresFijos>());
        std::size_t total = 0;
        for (const auto& j : juegos) total += savevyr::bd::resolver_ubicaciones(c, j).size();
        benchmark::DoNotOptimize(total);
        total_segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["veces_find"] = total_segundos / static_cast<double>(state.iterations()) / find;
    state.counters["us_por_juego"] = benchmark::Counter(
        static_cast<double>(kJuegos) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_resolver_3000_juegos)->Unit(benchmark::kMillisecond);

void BM_find_de_las_mismas_carpetas(benchmark::State& state) {
    maquina();
    const std::string orden = orden_find();
    for (auto _ : state) benchmark::DoNotOptimize(std::system(orden.c_str()));
}
BENCHMARK(BM_find_de_las_mismas_carpetas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(base(), ec);
    return 0;
}
