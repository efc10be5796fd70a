// The Steam scan against the bare cost of reading its files: a generated library of 5,000 app
// manifests, scanned by tiendas::steam::leer_biblioteca and merely listed and read. The scan's
// counter "relacion" is its time over the reading time (goal: under 3).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "../tests/tiendas/generador_steam.hpp"
#include "nucleo/json.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/steam.hpp"

namespace fs = std::filesystem;

namespace {

// Ids run from 1000 in steps of 10, so the last of the 5,000 is 50990. The same count fills the
// manifests, the playtimes and the app info, which keeps the three in step.
constexpr int kManifiestos = 5000;

void escribir(const fs::path& ruta, const std::string& datos) {
    fs::create_directories(ruta.parent_path());
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f << datos;
}

// A Steam folder in a temporary root, removed at exit.
struct Biblioteca {
    fs::path raiz;
    fs::path steam;

    Biblioteca() {
        std::string plantilla = (fs::temp_directory_path() / "kestrun-perf-steam-XXXXXX").string();
        // mkdtemp writes the generated name over the X's of its argument, so the template has to
        // be a mutable string, and raiz is taken from it only after the call succeeds.
        if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        raiz = plantilla;
        steam = raiz / "Steam";
        std::string apps;
        generador::AppInfo info(0x29);
        for (int i = 0; i < kManifiestos; ++i) {
            const std::string id = std::to_string(1000 + i * 10);
            // The depot's id is the app's with a 1 appended: app 1000 gets depot 10001. App ids
            // all end in 0, so no depot shares an id with an app.
            std::string extra = "\t\"SizeOnDisk\"\t\t\"" + std::to_string(1000000 + i) +
                                "\"\n\t\"LastPlayed\"\t\t\"1700000000\"\n\t\"buildid\"\t\t\"123\"\n"
                                "\t\"InstalledDepots\"\n\t{\n\t\t\"" + id + "1\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"7\"\n"
                                "\t\t\t\"size\"\t\t\"1000\"\n\t\t}\n\t}\n";
            // Every seventh manifest, from i = 0, carries "1026" instead of "4": 715 of the 5,000.
            escribir(steam / "steamapps" / ("appmanifest_" + id + ".acf"),
                     generador::manifiesto(id, "Juego número " + id, i % 7 == 0 ? "1026" : "4", "Juego" + id, extra));
            apps += "\"" + id + "\" { \"Playtime\" \"" + std::to_string(i) + "\" }\n";
            info.app(static_cast<std::uint32_t>(1000 + i * 10),
                     generador::app_comun("game", "Juego " + id, {generador::sec("library_assets_full", {
                         generador::sec("library_capsule", {generador::sec("image", {generador::txt("english", "c.jpg")})})})}));
        }
        // The folder "1" under userdata matches the ActiveUser value put in the registry below;
        // change both together.
        escribir(steam / "userdata" / "1" / "config" / "localconfig.vdf",
                 "\"UserLocalConfigStore\" { \"Software\" { \"Valve\" { \"Steam\" { \"apps\" {\n" + apps + "} } } } }");
        escribir(steam / "appcache" / "appinfo.vdf", info.bytes());

        Json registro = {{"HKCU\\Software\\Valve\\Steam", {{"SteamPath", steam.string()}}},
                         {"HKCU\\Software\\Valve\\Steam\\ActiveProcess", {{"ActiveUser", {{"dword", 1}}}}}};
        // The scan is given no path, so this in-memory registry, whose SteamPath names the
        // temporary folder, has to be in place before it runs.
        auto r = plataforma::registro_en_memoria(registro);
        if (!r) throw std::runtime_error(r.mensaje());
        plataforma::fijar_registro(*r);
    }
    // The registry is reset before the folder it points to goes. The error_code overload keeps a
    // failed removal from throwing out of the destructor, which would end the process.
    ~Biblioteca() {
        plataforma::fijar_registro(nullptr);
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }
};

// Built on the first call and shared by both benchmarks, so the files are generated once.
Biblioteca& biblioteca() {
    static Biblioteca b;
    return b;
}

// Mean seconds per reading pass, left by BM_leer_manifiestos for BM_escanear_biblioteca. It stays
// 0 when the reading benchmark is filtered out.
double segundos_lectura = 0;

// Lists steamapps and reads every manifest whole: the floor any scan pays.
std::size_t solo_leer(const fs::path& steamapps) {
    std::size_t total = 0;
    std::string datos;
    for (const auto& e : fs::directory_iterator(steamapps)) {
        std::ifstream f(e.path(), std::ios::binary);
        datos.assign(std::istreambuf_iterator<char>(f), {});
        total += datos.size();
    }
    return total;
}

void BM_leer_manifiestos(benchmark::State& state) {
    const fs::path steamapps = biblioteca().steam / "steamapps";
    double suma = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(solo_leer(steamapps));
        suma += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the figure, so the last one stands.
    segundos_lectura = suma / static_cast<double>(state.iterations());
    state.counters["manifiestos"] = kManifiestos;
}

void BM_escanear_biblioteca(benchmark::State& state) {
    // Called for its effect alone: it generates the library outside the timed loop, even when this
    // benchmark runs by itself.
    biblioteca();
    double suma = 0;
    std::size_t juegos = 0;
    tiendas::Estado tiendas;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto v = tiendas::steam::leer_biblioteca(tiendas);
        // The clock stops before v is destroyed, so freeing the list is left out of the ratio.
        suma += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        juegos = v.size();
        benchmark::DoNotOptimize(v);
    }
    state.counters["juegos"] = static_cast<double>(juegos);
    // A 50 ms scan over a 20 ms reading gives 2.5. Without a reading time the counter is omitted
    // rather than divided by zero.
    if (segundos_lectura > 0) state.counters["relacion"] = suma / static_cast<double>(state.iterations()) / segundos_lectura;
}

}  // namespace

// Registered first because benchmarks run in this order by default, and the scan's ratio needs the
// reading time already stored.
BENCHMARK(BM_leer_manifiestos)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_escanear_biblioteca)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
