// The mouse-sensitivity scan over 20 Steam accounts and one Proton prefix holding 200 Call of
// Duty files (40 folders of 5, three levels below `players`), against a `find` that lists and
// reads the same files (`-exec cat`), so both open what the scan opens. Goal: at most 3 times
// find's wall time; the ratio is reported as a counter.
//
//   build/<preset>/perf_aimvyr_sensibilidades
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "aimvyr/sensibilidades.hpp"
#include "apoyo/temporal.hpp"

namespace {

namespace fs = std::filesystem;

struct Arbol {
    apoyo::CarpetaTemporal carpeta;
    aimvyr::Lugares lugares;
};

const Arbol& arbol() {
    // Removed at exit with its folder.
    static Arbol arbol_;
    static const Arbol* const a = [] {
        Arbol* r = &arbol_;
        const fs::path steam = r->carpeta.ruta() / "steam";
        for (int i = 0; i < 20; ++i) {
            const fs::path cfg = steam / "userdata" / std::to_string(1000 + i) / "730" / "local" / "cfg";
            fs::create_directories(cfg);
            std::ofstream(cfg / "cs2_user_convars_0_slot0.vcfg") << "\"config\"\n{\n\t\"sensitivity\"\t\t\"1." << i << "\"\n}\n";
        }
        const fs::path u = steam / "steamapps" / "compatdata" / "1938090" / "pfx" / "drive_c" / "users" / "steamuser";
        const fs::path players = u / "Documents" / "Call of Duty" / "players";
        for (int c = 0; c < 40; ++c) {
            const fs::path d = players / std::to_string(c / 8) / std::to_string(c % 8) / "perfil";
            fs::create_directories(d);
            for (int f = 0; f < 5; ++f) {
                std::ofstream o(d / ("ajustes" + std::to_string(f) + ".txt"));
                for (int l = 0; l < 200; ++l) o << "seta Otra" << l << " \"" << l << "\"\n";
                o << "seta MouseSensitivity \"4." << f << "\"\n";
            }
        }
        r->lugares.steam = steam;
        r->lugares.usuarios.push_back({u / "AppData" / "Local", u / "AppData" / "Roaming", u, std::nullopt, std::nullopt});
        return r;
    }();
    return *a;
}

double segundos_find(const fs::path& raiz) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string orden = "find '" + raiz.string() + "' -type f -exec cat {} + > /dev/null";
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("find failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_sensibilidades_contra_find(benchmark::State& estado) {
    const Arbol& a = arbol();
    double propio = 0, find = 0;
    for (auto _ : estado) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = aimvyr::leer_sensibilidades(a.lugares);
        benchmark::DoNotOptimize(r);
        propio += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r.size() != 2) throw std::runtime_error("the scan missed a game");
        find += segundos_find(a.carpeta.ruta());
    }
    estado.counters["veces_find"] = propio / find;
}
BENCHMARK(BM_sensibilidades_contra_find)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
