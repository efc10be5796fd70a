// The contributions' game records over a synthetic library of 500 installed games, 300 of them with
// a save folder added by hand (each a few saves, a settings folder and some other files), against
// `du -s` over the same 300 folders: classifying every place walks it about as du does.
//
//   build/perf/perf_registros_juegos --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/core.h>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "contribuir/capacidades.hpp"
#include "contribuir/juegos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/adaptadores/adaptadores.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/tablas.hpp"
#include "vecinos_savevyr.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kJuegos = 500;
constexpr int kLugares = 300;

fs::path base() {
    static fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_registros_{}", ::getpid());
    return b;
}

class SinEmuladores final : public savevyr::bd::Emuladores {
public:
    savevyr::bd::CarpetasEmulador carpetas_emulador(const biblioteca::Juego&) override { return {}; }
};

class SinEmulados final : public contribuir::RegistrosEmulados {
public:
    std::map<std::string, Json> registros_emulados(const std::vector<biblioteca::Juego>&) override { return {}; }
};

void escribir(const fs::path& p, std::size_t bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

struct Banco {
    std::vector<biblioteca::Juego> juegos;
    contribuir::Vecinos vecinos;
    std::vector<fs::path> lugares;
};

Banco& banco() {
    static Banco b = [] {
        Banco r;
        const fs::path datos = base() / "datos", casa = base() / "casa";
        fs::create_directories(datos);
        // The synthetic user's profile: the places below it have templates.
        ::setenv("USERPROFILE", casa.c_str(), 1);
        ::setenv("APPDATA", (casa / "AppData" / "Roaming").c_str(), 1);
        ::setenv("LOCALAPPDATA", (casa / "AppData" / "Local").c_str(), 1);
        auto estado = std::make_shared<savevyr::Estado>(datos, std::nullopt, perf::vecinos_savevyr());
        for (int i = 0; i < kJuegos; ++i) {
            biblioteca::Juego j;
            j.id = fmt::format("steam:{}", 1000 + i);
            j.tienda = biblioteca::Tienda::steam;
            j.id_tienda = std::to_string(1000 + i);
            j.nombre = fmt::format("Juego {}", i);
            j.instalado = true;
            j.carpeta = (base() / "juegos" / fmt::format("Juego{}", i)).string();
            escribir(fs::path(*j.carpeta) / "juego.bin", 64);
            r.juegos.push_back(std::move(j));
        }
        if (!estado->cambiar_ajustes([&](savevyr::Ajustes& a) {
                for (int i = 0; i < kLugares; ++i) {
                    const fs::path lugar = casa / "Documents" / fmt::format("Estudio{}", i) / fmt::format("Juego{}", i);
                    for (int k = 0; k < 8; ++k) escribir(lugar / fmt::format("slot_{}.sav", k), 4096);
                    for (int k = 0; k < 4; ++k) escribir(lugar / "Config" / fmt::format("opcion{}.ini", k), 256);
                    for (int k = 0; k < 20; ++k) escribir(lugar / "cache" / fmt::format("trozo{}.bin", k), 1024);
                    a.manuales[r.juegos[static_cast<std::size_t>(i)].id] = {lugar.string()};
                    r.lugares.push_back(lugar);
                }
            }))
            throw std::runtime_error("savevyr.json");
        auto contexto = std::make_shared<savevyr::bd::Contexto>(estado, std::make_shared<biblioteca::Biblioteca>(),
                                                                std::make_shared<SinEmuladores>(),
                                                                std::make_shared<savevyr::bd_vornelle::Tablas>());
        r.vecinos.guardados = std::make_shared<savevyr::bd::adaptadores::LugaresParaContribuir>(contexto);
        r.vecinos.emulados = std::make_shared<SinEmulados>();
        r.vecinos.horas = std::make_shared<horas::Horas>();
        return r;
    }();
    return b;
}

double segundos_du(const std::vector<fs::path>& lugares) {
    std::string orden = "du -s";
    for (const auto& l : lugares) orden += " '" + l.string() + "'";
    orden += " > /dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("du failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_registros_de_juegos_contra_du(benchmark::State& estado) {
    Banco& b = banco();
    double nuestro = 0, du = 0;
    for (auto _ : estado) {
        const auto t0 = std::chrono::steady_clock::now();
        auto r = contribuir::registros_de_juegos(b.vecinos, b.juegos, {});
        nuestro += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(r);
        if (r.ubicaciones.size() != static_cast<std::size_t>(kLugares)) {
            estado.SkipWithError(fmt::format("{} places, not {}", r.ubicaciones.size(), kLugares).c_str());
            break;
        }
        estado.PauseTiming();
        du += segundos_du(b.lugares);
        estado.ResumeTiming();
    }
    estado.counters["du_s"] = du / static_cast<double>(estado.iterations());
    estado.counters["ratio_vs_du"] = du > 0 ? nuestro / du : 0;
}
BENCHMARK(BM_registros_de_juegos_contra_du)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(base(), ec);
    return 0;
}
