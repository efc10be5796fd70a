// One recording pass of this PC's graphics values over a library of 500 installed games, beside
// reading their 500 settings files alone. A settings import waits on the same lock as the pass,
// so the pass should stay under twice the read.
//
//   build/debug/perf_graficos_compartidos --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <fstream>
#include <string>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/graficos_editar.hpp"
#include "nube/graficos/graficos_compartidos.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int kJuegos = 500;

// Gives the pass one settings file per game and no other locations or registry keys, so both sides
// of the comparison work from the same 500 paths.
class Aprendidos final : public graficos::LugaresJuego {
public:
    std::map<std::string, fs::path> archivos;
    std::vector<fs::path> ubicaciones(const biblioteca::Juego&) override { return {}; }
    // `at` throws for an id without an entry, so every game put in the library needs its path in
    // `archivos` first.
    std::vector<fs::path> archivos_config(const biblioteca::Juego& j) override { return {archivos.at(j.id)}; }
    std::vector<std::string> claves_registro(const biblioteca::Juego&) override { return {}; }
};

// Fixed answers keep the result independent of the graphics card and monitors of the machine that
// runs the benchmark.
class EquipoFijo final : public graficos::Equipo {
public:
    std::optional<std::string> modelo_gpu() override { return "NVIDIA GeForce RTX 3070"; }
    std::uint64_t monitores() override { return 1; }
};

class NingunoAbierto final : public graficos::EnEjecucion {
public:
    nucleo::Resultado<bool> juego_en_ejecucion(const std::string&) override { return false; }
};

class GraficaFija final : public configuracion::GraficaDelEquipo {
public:
    std::string grafica_de_este_pc() override { return "NVIDIA GeForce RTX 3070"; }
};

// `tmp` is declared first, so it exists before the constructor writes into it and is destroyed
// after the members that refer to its paths.
struct Biblioteca500 {
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<Aprendidos> lugares = std::make_shared<Aprendidos>();
    nube::graficos::Vecinos v;
    // The variables are set for the whole process and point into the temporary folder, so paths
    // built from them stay out of the real user's folders.
    Biblioteca500() {
        ::setenv("USERPROFILE", (tmp.ruta() / "usuario").c_str(), 1);
        ::setenv("LOCALAPPDATA", (tmp.ruta() / "local").c_str(), 1);
        ::setenv("APPDATA", (tmp.ruta() / "roaming").c_str(), 1);
        std::vector<biblioteca::Juego> juegos;
        for (int i = 0; i < kJuegos; ++i) {
            biblioteca::Juego j;
            j.tienda = biblioteca::Tienda::steam;
            // Ids run from 1000 to 1499: for i = 7 the game is "steam:1007" and its file lies
            // under local/Juego7.
            j.id_tienda = std::to_string(1000 + i);
            j.id = "steam:" + j.id_tienda;
            j.nombre = "Juego " + std::to_string(i);
            j.instalado = true;
            const fs::path ini = tmp.ruta() / "local" / ("Juego" + std::to_string(i)) / "Saved" / "Config" / "Windows" /
                                 "GameUserSettings.ini";
            fs::create_directories(ini.parent_path());
            // The unnamed stream closes at the end of this statement, so the text is on disk
            // before anything reads it.
            std::ofstream(ini, std::ios::binary)
                << "[ScalabilityGroups]\nsg.ResolutionQuality=87.500000\nsg.ShadowQuality=3\nsg.TextureQuality=2\n"
                   "[/Script/Engine.GameUserSettings]\nbUseVSync=False\nResolutionSizeX=2560\nResolutionSizeY=1440\n"
                   "FullscreenMode=1\nFrameRateLimit=144.000000\n";
            // Must come before the move below, which may leave `j.id` empty.
            lugares->archivos[j.id] = ini;
            juegos.push_back(std::move(j));
        }
        auto b = std::make_shared<biblioteca::Biblioteca>();
        b->reemplazar(juegos);
        v = {b, lugares, std::make_shared<EquipoFijo>(), std::make_shared<NingunoAbierto>(), std::make_shared<GraficaFija>()};
    }
};

// Built on the first call and shared by the three benchmarks; each calls it before its loop, so
// creating the files is not timed.
Biblioteca500& fixture() {
    static Biblioteca500 b;
    return b;
}

void leer_archivos(benchmark::State& estado) {
    auto& f = fixture();
    for (auto _ : estado)
        for (const auto& [id, ruta] : f.lugares->archivos) {
            auto t = graficos_editar::bytes_a_texto(ruta);
            benchmark::DoNotOptimize(t);
        }
}
// One iteration covers the whole library: a result of 5 ms means 10 µs per file.
BENCHMARK(leer_archivos)->Unit(benchmark::kMillisecond);

// As the sync thread runs it: one memory kept from pass to pass.
void anotar_valores(benchmark::State& estado) {
    auto& f = fixture();
    // Declared outside the loop so that it survives between iterations. The library may call this
    // function several times while it settles the iteration count, and each call starts with a new
    // memory.
    nube::graficos::Memoria memoria;
    for (auto _ : estado) nube::graficos::anotar_valores(f.v, memoria);
}
BENCHMARK(anotar_valores)->Unit(benchmark::kMillisecond);

// The first pass after start-up, which parses graficos_juegos.json.
void anotar_valores_sin_memoria(benchmark::State& estado) {
    auto& f = fixture();
    for (auto _ : estado) nube::graficos::anotar_valores(f.v);
}
BENCHMARK(anotar_valores_sin_memoria)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
