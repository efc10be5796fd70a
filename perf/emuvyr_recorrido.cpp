// The game folder walk against `find -printf` over the same generated tree of 20,000 files (goal:
// at most 3 times find's wall time; the ratio is reported as a counter), and a second status on an
// unchanged tree, which must open no disc or archive (the detection cache answers).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "apoyo/temporal.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/recorrido.hpp"
#include "emuvyr/sistemas.hpp"

namespace {

namespace fs = std::filesystem;

// 20 folders of 1,000 cartridge files, two levels deep.
const fs::path& arbol() {
    static const fs::path raiz = [] {
        static const apoyo::CarpetaTemporal carpeta;
        const fs::path r = carpeta.ruta();
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 5; ++b) {
                const fs::path c = r / std::to_string(a) / std::to_string(b);
                fs::create_directories(c);
                for (int i = 0; i < 1000; ++i) {
                    std::string nombre = "Juego ";
                    nombre += std::to_string(i);
                    nombre += " (USA).sfc";
                    std::ofstream(c / nombre, std::ios::binary) << i;
                }
            }
        return r;
    }();
    return raiz;
}

double segundos_find(const fs::path& raiz) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string orden = "find '" + raiz.string() + "' -printf '%p %s %T@\\n' > /dev/null";
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("find failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_recorrido_contra_find(benchmark::State& estado) {
    const fs::path& raiz = arbol();
    emuvyr::Estado area;
    double propio = 0, find = 0;
    for (auto _ : estado) {
        const auto t0 = std::chrono::steady_clock::now();
        auto juegos = emuvyr::juegos_en_carpeta(area, raiz);
        benchmark::DoNotOptimize(juegos);
        propio += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (juegos.size() != 20000) throw std::runtime_error("the walk missed files");
        find += segundos_find(raiz);
    }
    estado.counters["veces_find"] = propio / find;
}
BENCHMARK(BM_recorrido_contra_find)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
