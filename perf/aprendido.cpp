// The learned-data writer with many folders: writing "aprendido.json" for a record of N folders,
// and one learning session that wrote N folders added to such a record and written out (50,000
// is the most paths one session collects).
//
//   build/perf/perf_aprendido --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "vecinos_savevyr.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/observar/carpeta_escrita.hpp"

namespace {

namespace fs = std::filesystem;

fs::path base() {
    static fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_aprendido_{}", ::getpid());
    return b;
}

// The learned data is all these measurements read: no game here is emulated.
class SinEmuladores final : public savevyr::bd::Emuladores {
public:
    savevyr::bd::CarpetasEmulador carpetas_emulador(const biblioteca::Juego&) override { return {}; }
};

savevyr::bd::Contexto& contexto() {
    static auto c = [] {
        fs::create_directories(base() / "datos");
        return std::make_shared<savevyr::bd::Contexto>(std::make_shared<savevyr::Estado>(base() / "datos", std::nullopt, perf::vecinos_savevyr()),
                                                       nullptr, std::make_shared<SinEmuladores>());
    }();
    return *c;
}

// A record as years of play leave it: `n` folders over 50 games, a save in every other one, each
// folder owned by its game.
savevyr::bd::Aprendido registro(std::int64_t n) {
    savevyr::bd::Aprendido a;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string id = fmt::format("steam:{}", i % 50);
        const std::string t = fmt::format("/home/jugador/.local/share/Empresa{}/Juego{}/Partidas", i % 50, i);
        auto& d = a.juegos[id];
        d.sesiones += 1;
        d.carpetas[t] = 1;
        if (i % 2 == 0) d.con_partida.insert(t);
        a.duenos[t] = {id};
        if (i % 10 == 0) a.ruido[t] = {"2026-01-01"};
    }
    return a;
}

void escribir_registro(benchmark::State& s) {
    const auto a = registro(s.range(0));
    for (auto _ : s) savevyr::bd::guardar_aprendido(contexto(), a);
    s.counters["bytes"] = static_cast<double>(fs::file_size(*contexto().ruta_aprendido()));
}

void aprender_sesion(benchmark::State& s) {
    const auto n = s.range(0);
    const fs::path raiz = "/home/jugador/.local/share";
    savevyr::observar::SesionAprendida sesion;
    sesion.raices = {{raiz, savevyr::observar::TipoRaiz::Usuario}};
    for (std::int64_t i = 0; i < n; ++i) sesion.escritos.push_back(raiz / fmt::format("Nuevo{}", i) / "slot1.sav");
    const auto previo = registro(n);
    for (auto _ : s) {
        s.PauseTiming();
        auto a = previo;
        s.ResumeTiming();
        savevyr::observar::anotar_sesion(contexto().tablas(), a, "steam:7", sesion);
        savevyr::bd::guardar_aprendido(contexto(), a);
    }
}

BENCHMARK(escribir_registro)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(aprender_sesion)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(base(), ec);
    return 0;
}
