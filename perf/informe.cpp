// The session report over a generated game folder of 50,000 entries that holds no frame-generation
// library, so the search walks up to its bound; beside `find | wc -l` over the same tree (goal:
// under twice that).
//
//   build/perf/perf_informe --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "apoyo/temporal.hpp"
#include "supabase/informe/informe.hpp"

namespace {

namespace fs = std::filesystem;

// 50 folders of 10 subfolders of 98 files: 50 + 500 + 49,000 entries, plus 450 files at the top
// level, about 50,000 in all; the names look like a game's (.pak, .dll, .bin).
struct Arbol {
    apoyo::CarpetaTemporal tmp;
    fs::path raiz = tmp / "Juego";
    std::size_t entradas = 0;
    Arbol() {
        const char* extensiones[] = {".pak", ".dll", ".bin", ".json", ".txt"};
        for (int i = 0; i < 50; ++i) {
            const fs::path a = raiz / ("modulo" + std::to_string(i));
            for (int j = 0; j < 10; ++j) {
                const fs::path b = a / ("parte" + std::to_string(j));
                fs::create_directories(b);
                entradas += j == 0 ? 2 : 1;
                for (int k = 0; k < 98; ++k) {
                    std::ofstream(b / ("archivo" + std::to_string(k) + extensiones[k % 5]));
                    ++entradas;
                }
            }
        }
        for (int k = 0; k < 450; ++k) {
            std::ofstream(raiz / ("suelto" + std::to_string(k) + ".dat"));
            ++entradas;
        }
    }
};

Arbol& arbol() {
    static Arbol a;
    return a;
}

fps::Estadisticas contadores() {
    fps::Estadisticas e;
    e.histograma = std::make_unique<std::array<std::uint32_t, fps::kCubetas>>();
    e.histograma->fill(0);
    (*e.histograma)[333] = 36000;
    e.frames = 36000;
    e.ms = 600000;
    return e;
}

void BM_informe_arbol_50000(benchmark::State& s) {
    auto& a = arbol();
    biblioteca::Juego j;
    j.id = "steam:1";
    j.nombre = "Juego";
    j.carpeta = a.raiz.string();
    const auto e = contadores();
    informe::Contexto c;
    for (auto _ : s) {
        auto sesion = informe::construir_sesion(j, e, c);
        if (sesion.generacion_desconocida) s.SkipWithError("found a library that is not there");
        benchmark::DoNotOptimize(sesion);
    }
    s.counters["entradas"] = static_cast<double>(a.entradas);
}
BENCHMARK(BM_informe_arbol_50000)->Unit(benchmark::kMillisecond);

void BM_find_wc_50000(benchmark::State& s) {
    auto& a = arbol();
    const std::string orden = "find '" + a.raiz.string() + "' | wc -l";
    for (auto _ : s) {
        FILE* p = ::popen(orden.c_str(), "r");
        char buf[64] = {};
        if (!p || !std::fgets(buf, sizeof buf, p)) s.SkipWithError("find did not answer");
        if (p) ::pclose(p);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_find_wc_50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
