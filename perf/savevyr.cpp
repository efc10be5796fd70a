// The save engine's copy writer against Debian's zip on the same generated save folder
// (300 MB in 3,000 files, Deflate level 6), listing a game folder of 1,000 copies, and writing
// back a copy of 30,000 small files (the restore's write step, flushes included).
//
//   build/<preset>/perf_savevyr --benchmark_filter=.
//
// Both writers run in the same process and see the same files warm in the page cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <fmt/core.h>

#include "vecinos_savevyr.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/partes.hpp"

namespace {

namespace fs = std::filesystem;

fs::path base() {
    static fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_savevyr_{}", ::getpid());
    return b;
}

// Save-like data: runs of structure with noise, so it compresses roughly as game saves do.
const fs::path& partidas() {
    static fs::path p = [] {
        fs::path dir = base() / "partidas";
        std::mt19937_64 azar(42);
        std::string datos(100 * 1024, '\0');
        for (int i = 0; i < 3000; ++i) {
            for (std::size_t k = 0; k < datos.size(); k += 8) {
                std::uint64_t v = azar();
                for (int b = 0; b < 8 && k + b < datos.size(); ++b)
                    datos[k + b] = (v >> 60) < 6 ? static_cast<char>(v >> (8 * b)) : static_cast<char>('A' + (k / 64 + b) % 26);
            }
            fs::path f = dir / fmt::format("perfil{}", i % 30) / fmt::format("ranura{}.sav", i);
            fs::create_directories(f.parent_path());
            FILE* out = std::fopen(f.c_str(), "wb");
            std::fwrite(datos.data(), 1, datos.size(), out);
            std::fclose(out);
        }
        return dir;
    }();
    return p;
}

savevyr::Estado& estado() {
    static savevyr::Estado e(base() / "datos", std::nullopt, perf::vecinos_savevyr());
    return e;
}

void copia_kestrun(benchmark::State& s) {
    auto origen = partidas();
    auto raiz = base() / "copias";
    std::uint64_t tamano = 0;
    for (auto _ : s) {
        auto r = savevyr::copias::crear_copia(estado(), raiz, "Juego", "steam:1", {origen.string()},
                                              savevyr::MotivoCopia::manual, {}, {});
        if (!r) s.SkipWithError(r.mensaje().c_str());
        else tamano = r->tamano;
        s.PauseTiming();
        fs::remove_all(raiz);
        s.ResumeTiming();
    }
    s.counters["MB"] = static_cast<double>(tamano) / 1e6;
}

void copia_zip(benchmark::State& s) {
    auto origen = partidas();
    auto salida = base() / "zip.zip";
    for (auto _ : s) {
        int r = std::system(fmt::format("cd '{}' && zip -qr -6 '{}' .", origen.string(), salida.string()).c_str());
        if (r != 0) s.SkipWithError("zip failed");
        s.PauseTiming();
        s.counters["MB"] = static_cast<double>(fs::file_size(salida)) / 1e6;
        fs::remove(salida);
        s.ResumeTiming();
    }
}

void listar_mil(benchmark::State& s) {
    auto raiz = base() / "lista";
    static bool hecha = [&] {
        fs::create_directories(raiz / "Juego");
        for (int i = 0; i < 1000; ++i) {
            auto n = fmt::format("2024-{:02}-{:02} {:02}-{:02}-00 {}.zip", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                                 i % 3 ? "al cerrar" : "manual [Hueco 2]");
            FILE* f = std::fopen((raiz / "Juego" / n).c_str(), "wb");
            std::fclose(f);
        }
        return true;
    }();
    (void)hecha;
    for (auto _ : s) benchmark::DoNotOptimize(savevyr::copias::listar_copias(raiz, "Juego"));
}

void restaurar_treinta_mil(benchmark::State& s) {
    static const fs::path copia = [] {
        fs::path dir = base() / "pequenas";
        for (int i = 0; i < 30000; ++i) {
            fs::path f = dir / fmt::format("d{}", i % 100) / fmt::format("f{}.sav", i);
            fs::create_directories(f.parent_path());
            FILE* out = std::fopen(f.c_str(), "wb");
            std::fputs(fmt::format("ranura {}", i).c_str(), out);
            std::fclose(out);
        }
        auto r = savevyr::copias::crear_copia(estado(), base() / "copias_pequenas", "Juego", "steam:1", {dir.string()},
                                              savevyr::MotivoCopia::manual, {}, {});
        return r ? base() / "copias_pequenas" / "Juego" / r->archivo : fs::path();
    }();
    if (copia.empty()) {
        s.SkipWithError("no copy");
        return;
    }
    for (auto _ : s) {
        auto r = savevyr::escribir_partes(estado(), copia, {});
        if (!r) s.SkipWithError(r.mensaje().c_str());
    }
}

BENCHMARK(copia_kestrun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(copia_zip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(listar_mil)->Unit(benchmark::kMicrosecond);
BENCHMARK(restaurar_treinta_mil)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The signing key and any settings stay in the run's own folder.
    fs::create_directories(base());
    ::setenv("APPDATA", (base() / "appdata").c_str(), 1);
    ::setenv("LOCALAPPDATA", (base() / "local").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(base(), ec);
    return 0;
}
