// A RetroArch game's save locations when its saves folder holds 20,000 files two levels deep,
// against `find DIR -maxdepth 3 -iname 'base.*'` over the same tree (goal: at most 2 times find's
// wall time; the ratio is reported as a counter).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/identificadores.hpp"
#include "emuvyr/partidas/rutas.hpp"

namespace {

namespace fs = std::filesystem;

// A portable RetroArch whose "saves" folder holds 20 folders of 1,000 files, one game's among them.
const fs::path& raiz() {
    static const fs::path r = [] {
        static const apoyo::CarpetaTemporal carpeta;
        const fs::path base = carpeta.ruta();
        std::ofstream(base / "retroarch.exe") << "MZ";
        std::ofstream(base / "retroarch.cfg") << "savefile_directory = \":\\saves\"\n";
        fs::create_directories(base / "juegos");
        std::ofstream(base / "juegos" / "Mario.nes") << "NES";
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 5; ++b) {
                const fs::path c = base / "saves" / std::to_string(a) / std::to_string(b);
                fs::create_directories(c);
                for (int i = 0; i < 1000; ++i) std::ofstream(c / ("Juego " + std::to_string(i) + ".srm")) << i;
            }
        std::ofstream(base / "saves" / "3" / "4" / "mario.srm") << "x";
        return base;
    }();
    return r;
}

double segundos_find(const fs::path& carpeta) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string orden = "find '" + carpeta.string() + "' -maxdepth 3 -iname 'mario.*' > /dev/null";
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("find failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_rutas_partida_contra_find(benchmark::State& estado) {
    const fs::path& r = raiz();
    biblioteca::Juego j;
    j.id = "emuvyr:nes:mario";
    j.tienda = biblioteca::Tienda::emuvyr;
    j.id_tienda = (r / "juegos" / "Mario.nes").string();
    j.lanzador = biblioteca::Ejecutable{r / "retroarch.exe", r, {}};
    emuvyr::CacheIdentificadores ids;
    double propio = 0, find = 0;
    for (auto _ : estado) {
        const auto t0 = std::chrono::steady_clock::now();
        auto rutas = emuvyr::partidas::rutas_partida(ids, j);
        benchmark::DoNotOptimize(rutas);
        propio += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rutas.propias.size() != 1) throw std::runtime_error("the search missed the game's save");
        find += segundos_find(r / "saves");
    }
    estado.counters["veces_find"] = propio / find;
}
BENCHMARK(BM_rutas_partida_contra_find)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
