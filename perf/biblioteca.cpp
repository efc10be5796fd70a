// The library listing on a generated machine of 3,000 games across stores (Steam manifests, Epic
// manifests and folders of games without a launcher), against the bare cost of reading the same
// files. Counters: "us_por_juego" (listing time per game) and "relacion" (listing over reading).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "../tests/tiendas/generador_steam.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/comandos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/registro.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kSteam = 1500;
constexpr int kEpic = 1000;
constexpr int kSueltos = 500;

void escribir(const fs::path& ruta, const std::string& datos) {
    fs::create_directories(ruta.parent_path());
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f << datos;
}

struct Maquina {
    fs::path raiz;
    std::shared_ptr<biblioteca::Vecinos> v = std::make_shared<biblioteca::Vecinos>();

    Maquina() {
        std::string plantilla = (fs::temp_directory_path() / "kestrun-perf-biblioteca-XXXXXX").string();
        if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        raiz = plantilla;
        for (const char* var : {"APPDATA", "LOCALAPPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            ::setenv(var, (raiz / "datos").c_str(), 1);
        ::setenv("ProgramData", (raiz / "ProgramData").c_str(), 1);

        const fs::path steam = raiz / "Steam";
        for (int i = 0; i < kSteam; ++i) {
            const std::string id = std::to_string(1000 + i);
            escribir(steam / "steamapps" / ("appmanifest_" + id + ".acf"),
                     generador::manifiesto(id, "Juego de Steam " + id, "4", "Juego" + id));
        }
        const fs::path manifiestos = raiz / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests";
        for (int i = 0; i < kEpic; ++i) {
            const std::string app = "App" + std::to_string(i);
            Json item = {{"AppName", app}, {"DisplayName", "Juego de Epic " + std::to_string(i)},
                         {"InstallLocation", (raiz / "Epic" / app).string()}, {"LaunchExecutable", "juego.exe"},
                         {"CatalogNamespace", "ns"}, {"CatalogItemId", app}};
            escribir(manifiestos / (app + ".item"), nucleo::json::escribir(item));
        }
        for (int i = 0; i < kSueltos; ++i)
            escribir(raiz / "Juegos" / ("Suelto " + std::to_string(i)) / "juego.exe", std::string(1000 + i, 'x'));
        Json sueltos = {{"carpetas", Json::array({(raiz / "Juegos").string()})}};
        escribir(raiz / "datos" / "com.vornelle.kestrun" / "sin_launcher.json", nucleo::json::escribir(sueltos));

        Json registro = {{"HKCU\\Software\\Valve\\Steam", {{"SteamPath", steam.string()}}}};
        auto r = plataforma::registro_en_memoria(registro);
        if (!r) throw std::runtime_error(r.mensaje());
        plataforma::fijar_registro(*r);

        v->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        v->horas = std::make_shared<horas::Horas>();
        v->estado = std::make_shared<biblioteca::Estado>();
    }
    ~Maquina() {
        plataforma::fijar_registro(nullptr);
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }
};

Maquina& maquina() {
    static Maquina m;
    return m;
}

double segundos_lectura = 0;

// Lists every folder the listing looks at and reads every launcher file whole.
std::size_t solo_leer(const fs::path& raiz) {
    std::size_t total = 0;
    std::string datos;
    for (const auto& e : fs::recursive_directory_iterator(raiz)) {
        if (!e.is_regular_file() || e.path().extension() == ".exe") continue;
        std::ifstream f(e.path(), std::ios::binary);
        datos.assign(std::istreambuf_iterator<char>(f), {});
        total += datos.size();
    }
    return total;
}

void BM_leer_archivos(benchmark::State& state) {
    const fs::path raiz = maquina().raiz;
    double suma = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(solo_leer(raiz));
        suma += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    segundos_lectura = suma / static_cast<double>(state.iterations());
}

void BM_listar_juegos(benchmark::State& state) {
    auto& m = maquina();
    double suma = 0;
    std::size_t juegos = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = biblioteca::listar_juegos(*m.v);
        suma += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r) throw std::runtime_error(r.mensaje());
        juegos = r->size();
        benchmark::DoNotOptimize(r);
    }
    const double media = suma / static_cast<double>(state.iterations());
    state.counters["juegos"] = static_cast<double>(juegos);
    if (juegos) state.counters["us_por_juego"] = media * 1e6 / static_cast<double>(juegos);
    if (segundos_lectura > 0) state.counters["relacion"] = media / segundos_lectura;
}

}  // namespace

BENCHMARK(BM_leer_archivos)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_listar_juegos)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
