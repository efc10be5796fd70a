// The disk page's tree walk against `du -sb` over the same generated tree of 200,000 files:
// the walk should be no slower than du. The ratio (walk time / du time) is reported as a counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tiendas/diskvyr_medir.hpp"

namespace {

namespace fs = std::filesystem;

// 200 folders of 1,000 small files each, two levels deep.
const fs::path& arbol() {
    static const fs::path raiz = [] {
        std::string plantilla = (fs::temp_directory_path() / "kestrun-perf-diskvyr-XXXXXX").string();
        if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        const fs::path r = plantilla;
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 10; ++b) {
                const fs::path c = r / std::to_string(a) / std::to_string(b);
                fs::create_directories(c);
                for (int i = 0; i < 1000; ++i) {
                    // Built by appending: g++ 12 at -O3 warns falsely on "f" + to_string.
                    std::string nombre = "f";
                    nombre += std::to_string(i);
                    std::ofstream(c / nombre, std::ios::binary) << i;
                }
            }
        return r;
    }();
    return raiz;
}

double segundos_du(const fs::path& raiz) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string orden = "du -sb '" + raiz.string() + "' > /dev/null";
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("du failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_medir_carpeta_contra_du(benchmark::State& estado) {
    const fs::path& raiz = arbol();
    std::atomic<bool> parar{false};
    double nuestro = 0, du = 0;
    for (auto _ : estado) {
        const auto t0 = std::chrono::steady_clock::now();
        auto m = diskvyr::medir_carpeta(raiz, parar);
        nuestro += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(m);
        if (m.archivos != 200'000) estado.SkipWithError("wrong file count");
        estado.PauseTiming();
        du += segundos_du(raiz);
        estado.ResumeTiming();
    }
    estado.counters["du_s"] = du / static_cast<double>(estado.iterations());
    estado.counters["ratio_vs_du"] = du > 0 ? nuestro / du : 0;
}
BENCHMARK(BM_medir_carpeta_contra_du)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(arbol(), ec);
    return 0;
}
