// The library command on a generated Steam library of 500 and of 5,000 games, against the bare
// cost of listing the manifests' folder and reading every manifest whole. The command's work is
// the fresh listing (scan, library file, map) plus its answer's text, as the page receives it.
// Counters: "relacion" (command over reading, at that size) and "us_por_juego"; the growth from
// 500 to 5,000 is the ratio of the two sizes' "us_por_juego" (1.0 is linear).
// BM_escanear and BM_escribir time the scan alone and the file and answer alone.
//   perf_biblioteca  (add --benchmark_repetitions=3 on a loaded machine)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/tiendas/generador_steam.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/actualizar.hpp"
#include "biblioteca/juegos/comandos.hpp"
#include "biblioteca/juegos/conectar.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/json.hpp"
#include "tiendas/estado.hpp"

namespace fs = std::filesystem;

namespace {

void escribir(const fs::path& ruta, const std::string& datos) {
    fs::create_directories(ruta.parent_path());
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f << datos;
}

// The neighbours the listing hands its result to do nothing here: their own work is not the
// command's.
struct Quietos final : biblioteca::Emulados,
                       biblioteca::Graficos,
                       biblioteca::Vigilar,
                       biblioteca::Contribuir,
                       biblioteca::Requisitos,
                       catalogo::Hilos {
    std::vector<biblioteca::Juego> juegos_emulados() override { return {}; }
    void aplicar_perfil(const biblioteca::Juego&) override {}
    void devolver_graficos() override {}
    bool hace_falta_vigilar() override { return false; }
    void contribuir(biblioteca::Lista, bool) override {}
    bool requisitos(const std::vector<biblioteca::Juego>&, std::stop_token) override { return true; }
    void adoptar(nucleo::Hilo hilo) override { hilos.push_back(std::move(hilo)); }
    std::vector<nucleo::Hilo> hilos;
};

// One generated machine per size, under its own home: the Steam folder where the Linux scanner
// looks for it.
struct Maquina {
    fs::path raiz;
    fs::path steamapps;
    std::shared_ptr<biblioteca::Vecinos> v = std::make_shared<biblioteca::Vecinos>();
    std::shared_ptr<Quietos> quietos = std::make_shared<Quietos>();

    explicit Maquina(int juegos) {
        std::string plantilla = (fs::temp_directory_path() / "kestrun-perf-biblioteca-XXXXXX").string();
        if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        raiz = plantilla;
        steamapps = raiz / "home" / ".steam" / "steam" / "steamapps";
        for (int i = 0; i < juegos; ++i) {
            const std::string id = std::to_string(10000 + i);
            fs::create_directories(steamapps / "common" / ("Juego" + id));
            escribir(steamapps / ("appmanifest_" + id + ".acf"),
                     generador::manifiesto(id, "Juego de prueba " + std::to_string(i), "4", "Juego" + id));
        }
        v->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        v->horas = std::make_shared<horas::Horas>();
        v->estado = std::make_shared<biblioteca::Estado>();
        v->estado_tiendas = std::make_shared<tiendas::Estado>();
        v->tiendas = std::make_shared<biblioteca::EscanerTiendas>(v->estado_tiendas);
        v->emulados = quietos;
        v->graficos = quietos;
        v->vigilar = quietos;
        v->contribuir = quietos;
        v->requisitos = quietos;
        v->hilos = quietos;
    }
    void entrar() const {
        ::setenv("HOME", (raiz / "home").c_str(), 1);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "APPDATA", "LOCALAPPDATA"})
            ::setenv(var, (raiz / "datos").c_str(), 1);
    }
    ~Maquina() {
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }
};

Maquina& maquina(int juegos) {
    static std::map<int, std::unique_ptr<Maquina>> maquinas;
    auto& m = maquinas[juegos];
    if (!m) m = std::make_unique<Maquina>(juegos);
    m->entrar();
    return *m;
}

std::map<int, double> segundos_lectura;

// Lists the manifests' folder and reads every manifest whole: the floor any listing pays.
std::size_t solo_leer(const fs::path& steamapps) {
    std::size_t total = 0;
    std::string datos;
    for (const auto& e : fs::directory_iterator(steamapps)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        datos.assign(std::istreambuf_iterator<char>(f), {});
        total += datos.size();
    }
    return total;
}

void BM_leer_manifiestos(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path steamapps = maquina(n).steamapps;
    double suma = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(solo_leer(steamapps));
        suma += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    segundos_lectura[n] = suma / static_cast<double>(state.iterations());
}

void BM_comando_listar(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto& m = maquina(n);
    double suma = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = biblioteca::respuesta_listar_juegos(*m.v);
        suma += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r) throw std::runtime_error(r.mensaje());
        bytes = r->size();
        benchmark::DoNotOptimize(r);
    }
    const double media = suma / static_cast<double>(state.iterations());
    state.counters["juegos"] = n;
    state.counters["bytes_respuesta"] = static_cast<double>(bytes);
    state.counters["us_por_juego"] = media * 1e6 / n;
    if (segundos_lectura[n] > 0) state.counters["relacion"] = media / segundos_lectura[n];
}

// The command's parts, to see where its time goes: the scan alone, and the file and answer alone.
void BM_escanear(benchmark::State& state) {
    auto& m = maquina(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(biblioteca::actualizar_biblioteca(*m.v, std::nullopt));
}

void BM_escribir(benchmark::State& state) {
    auto& m = maquina(static_cast<int>(state.range(0)));
    const auto juegos = biblioteca::actualizar_biblioteca(*m.v, std::nullopt);
    const auto carpeta = m.raiz / "datos";
    std::filesystem::create_directories(carpeta);
    for (auto _ : state) {
        benchmark::DoNotOptimize(biblioteca::guardar_biblioteca(carpeta, juegos));
        benchmark::DoNotOptimize(biblioteca::escribir_juegos(juegos));
    }
}

}  // namespace

BENCHMARK(BM_escanear)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_escribir)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_leer_manifiestos)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_comando_listar)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
