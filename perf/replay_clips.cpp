// The clip library's listing (`replay_clips`: the walk, each clip's companions and the JSON
// answer) over 5,000 clips in 50 game folders, side by side with `find -printf` printing the path,
// time and size of every file of the same tree. Goal: the listing takes at most twice the find.
//
//   build/<preset>/perf_replay_clips --benchmark_filter=.
//
// A tenth of the clips carry a ".marcas", a tenth an ".enlace" and a ".nube", as uploaded clips do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "nube/nube.hpp"
#include "nucleo/json.hpp"
#include "replay/clips_carpeta.hpp"

namespace {

namespace fs = std::filesystem;

// The listing asks the cloud area only for each clip's cloud name.
class NubeDeLaLista final : public replay::NubeClips {
public:
    // Uploading and deleting fail, the cloud list is empty and marking succeeds without writing
    // anything, so none of these can add network or disk work to the measurement.
    nucleo::Resultado<replay::ClipSubido> subir_clip(const fs::path&, const fs::path&) override { return nucleo::fallo(""); }
    nucleo::Resultado<std::vector<std::string>> clips_en_nube() override { return std::vector<std::string>{}; }
    nucleo::Resultado<void> borrar_clip(const fs::path&) override { return nucleo::fallo(""); }
    // This one goes to the real reader, so looking up each clip's cloud name is part of the
    // measured listing.
    std::optional<std::string> leer_subido(const fs::path& clip) override { return nube::leer_subido(clip); }
    nucleo::Resultado<void> marcar_subido(const fs::path&, std::string_view) override { return nucleo::hecho(); }
};

constexpr int kJuegos = 50;
constexpr int kPorJuego = 100;

// The process id keeps simultaneous runs apart. The path is fixed on the first call, so the tree
// is built and later removed under the same name.
const fs::path& base() {
    static const fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_replay_clips_{}", ::getpid());
    return b;
}

void escribir(const fs::path& p, std::string_view datos) {
    std::ofstream f(p, std::ios::binary);
    f << datos;
}

// The tree is built on the first call and shared by both benchmarks, whichever of them the filter
// lets run.
const fs::path& carpeta() {
    static const fs::path c = [] {
        const fs::path r = base() / "Replayvyr";
        int n = 0;
        for (int j = 0; j < kJuegos; ++j) {
            const fs::path juego = r / fmt::format("Juego {}", j);
            // The empty name stands for the game folder itself. The folders must exist before any
            // file is written, because opening an output stream does not create them.
            for (const char* sub : {"", "Clips", "Grabaciones"}) fs::create_directories(juego / sub);
            for (int i = 0; i < kPorJuego; ++i, ++n) {
                // Each game gets 60 clips in its own folder, 25 in "Clips" and 15 in
                // "Grabaciones".
                const fs::path sub = i < 60 ? juego : i < 85 ? juego / "Clips" : juego / "Grabaciones";
                // The number keeps counting across games, so no two clips share a name; every
                // third one, starting with 00000, is an mp4.
                const fs::path clip = sub / fmt::format("Clip {:05}.{}", n, n % 3 ? "mkv" : "mp4");
                escribir(clip, "clip");
                // replace_extension changes the path it is called on, hence the copy: clip
                // 00011.mkv gets 00011.marcas beside it. Remainders 1 and 2 never meet in one
                // clip, so 500 clips have marks and another 500 have both upload files, 6,500
                // files in all.
                if (n % 10 == 1) escribir(fs::path(clip).replace_extension("marcas"), "[1.5,20]");
                if (n % 10 == 2) {
                    escribir(fs::path(clip).replace_extension("enlace"), "https://drive.example/file/d/abc");
                    escribir(fs::path(clip).replace_extension("nube"), clip.filename().string());
                }
            }
        }
        return r;
    }();
    return c;
}

std::string orden_find() {
    return fmt::format("find '{}' -printf '%p %T@ %s\\n' > /dev/null", carpeta().string());
}

// The least of five runs is kept. If the tree does not exist yet, the first run also includes
// building it, and taking the minimum throws that away; the later runs find the file data already
// cached.
double segundos_find() {
    double mejor = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(std::system(orden_find().c_str()));
        mejor = std::min(mejor, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return mejor;
}

void BM_replay_clips_5000(benchmark::State& state) {
    NubeDeLaLista nube;
    const double find = segundos_find();
    double total = 0;
    std::size_t clips = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Json r = Json::array();
        for (const auto& c : replay::listar_clips(carpeta(), nube, {})) r.push_back(replay::escribir_clip(c));
        const std::string texto = nucleo::json::escribir(r);
        benchmark::DoNotOptimize(texto.data());
        clips = r.size();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["ms_find"] = find * 1000;
    // The mean time of one listing over the best find: 0.2 s over 10 iterations against a find of
    // 0.01 s gives 2.0, the limit of the goal.
    state.counters["veces_find"] = total / static_cast<double>(state.iterations()) / find;
}
BENCHMARK(BM_replay_clips_5000)->Unit(benchmark::kMillisecond);

void BM_find_printf_del_mismo_arbol(benchmark::State& state) {
    carpeta();
    const std::string orden = orden_find();
    for (auto _ : state) benchmark::DoNotOptimize(std::system(orden.c_str()));
}
BENCHMARK(BM_find_printf_del_mismo_arbol)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the shared tree can be removed once every
// benchmark has finished.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing; if no benchmark built the
    // tree, there is simply nothing to remove.
    fs::remove_all(base(), ec);
    return 0;
}
