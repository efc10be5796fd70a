// The contributions' game records over a synthetic library of 500 installed games, 300 of them with
// a save folder added by hand (each a few saves, a settings folder and some other files), against
// `du -s` over the same 300 folders: classifying every place walks it about as du does.
//
//   build/perf/perf_registros_juegos --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "apoyo/juegos_con_lugares.hpp"
#include "contribuir/juegos.hpp"

namespace {

namespace fs = std::filesystem;
using perf::kLugares;

fs::path base() {
    static fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_registros_{}", ::getpid());
    return b;
}

perf::JuegosConLugares& banco() {
    static perf::JuegosConLugares b = perf::juegos_con_lugares(base());
    return b;
}

double segundos_du(const std::vector<fs::path>& lugares) {
    std::string orden = "du -s";
    for (const auto& l : lugares) orden += " '" + l.string() + "'";
    orden += " > /dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("du failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_registros_de_juegos_contra_du(benchmark::State& estado) {
    auto& b = banco();
    double nuestro = 0, du = 0;
    for (auto _ : estado) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = contribuir::registros_de_juegos(b.vecinos, b.juegos, {});
        nuestro += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(r);
        if (r.ubicaciones.size() != static_cast<std::size_t>(kLugares)) {
            estado.SkipWithError(fmt::format("{} places, not {}", r.ubicaciones.size(), kLugares).c_str());
            break;
        }
        estado.PauseTiming();
        du += segundos_du(b.lugares);
        estado.ResumeTiming();
    }
    estado.counters["du_s"] = du / static_cast<double>(estado.iterations());
    estado.counters["ratio_vs_du"] = du > 0 ? nuestro / du : 0;
}
BENCHMARK(BM_registros_de_juegos_contra_du)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(base(), ec);
    return 0;
}
