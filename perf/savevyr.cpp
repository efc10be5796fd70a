// The save engine's copy writer against Debian's zip on the same generated save folder
// (300 MB in 3,000 files, Deflate level 6), listing a game folder of 1,000 copies, and writing
// back a copy of 30,000 small files (the restore's write step, flushes included).
// `frente_a_zip` writes and restores the same tree with the engine and with Debian's zip and
// unzip in alternating rounds, and reports the ratios of wall and processor time (ours / theirs),
// so a loaded machine weighs on both sides alike.
//
//   build/<preset>/perf_savevyr --benchmark_filter=.
//
// Both writers run in the same process and see the same files warm in the page cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "vecinos_savevyr.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/partes.hpp"

namespace {

namespace fs = std::filesystem;

fs::path base() {
    static fs::path b = fs::temp_directory_path() / fmt::format("kestrun_perf_savevyr_{}", ::getpid());
    return b;
}

// Save-like data: runs of structure with noise, so it compresses roughly as game saves do.
const fs::path& partidas() {
    static fs::path p = [] {
        fs::path dir = base() / "partidas";
        std::mt19937_64 azar(42);
        std::string datos(100 * 1024, '\0');
        for (int i = 0; i < 3000; ++i) {
            for (std::size_t k = 0; k < datos.size(); k += 8) {
                std::uint64_t v = azar();
                for (int b = 0; b < 8 && k + b < datos.size(); ++b)
                    datos[k + b] = (v >> 60) < 6 ? static_cast<char>(v >> (8 * b)) : static_cast<char>('A' + (k / 64 + b) % 26);
            }
            fs::path f = dir / fmt::format("perfil{}", i % 30) / fmt::format("ranura{}.sav", i);
            fs::create_directories(f.parent_path());
            FILE* out = std::fopen(f.c_str(), "wb");
            std::fwrite(datos.data(), 1, datos.size(), out);
            std::fclose(out);
        }
        return dir;
    }();
    return p;
}

savevyr::Estado& estado() {
    static savevyr::Estado e(base() / "datos", std::nullopt, perf::vecinos_savevyr());
    return e;
}

void copia_kestrun(benchmark::State& s) {
    auto origen = partidas();
    auto raiz = base() / "copias";
    std::uint64_t tamano = 0;
    for (auto _ : s) {
        auto r = savevyr::copias::crear_copia(estado(), raiz, "Juego", "steam:1", {origen.string()},
                                              savevyr::MotivoCopia::manual, {}, {});
        if (!r) s.SkipWithError(r.mensaje().c_str());
        else tamano = r->tamano;
        s.PauseTiming();
        fs::remove_all(raiz);
        s.ResumeTiming();
    }
    s.counters["MB"] = static_cast<double>(tamano) / 1e6;
}

void copia_zip(benchmark::State& s) {
    auto origen = partidas();
    auto salida = base() / "zip.zip";
    for (auto _ : s) {
        int r = std::system(fmt::format("cd '{}' && zip -qr -6 '{}' .", origen.string(), salida.string()).c_str());
        if (r != 0) s.SkipWithError("zip failed");
        s.PauseTiming();
        s.counters["MB"] = static_cast<double>(fs::file_size(salida)) / 1e6;
        fs::remove(salida);
        s.ResumeTiming();
    }
}

void listar_mil(benchmark::State& s) {
    auto raiz = base() / "lista";
    static bool hecha = [&] {
        fs::create_directories(raiz / "Juego");
        for (int i = 0; i < 1000; ++i) {
            auto n = fmt::format("2024-{:02}-{:02} {:02}-{:02}-00 {}.zip", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                                 i % 3 ? "al cerrar" : "manual [Hueco 2]");
            FILE* f = std::fopen((raiz / "Juego" / n).c_str(), "wb");
            std::fclose(f);
        }
        return true;
    }();
    (void)hecha;
    for (auto _ : s) benchmark::DoNotOptimize(savevyr::copias::listar_copias(raiz, "Juego"));
}

void restaurar_treinta_mil(benchmark::State& s) {
    static const fs::path copia = [] {
        fs::path dir = base() / "pequenas";
        for (int i = 0; i < 30000; ++i) {
            fs::path f = dir / fmt::format("d{}", i % 100) / fmt::format("f{}.sav", i);
            fs::create_directories(f.parent_path());
            FILE* out = std::fopen(f.c_str(), "wb");
            std::fputs(fmt::format("ranura {}", i).c_str(), out);
            std::fclose(out);
        }
        auto r = savevyr::copias::crear_copia(estado(), base() / "copias_pequenas", "Juego", "steam:1", {dir.string()},
                                              savevyr::MotivoCopia::manual, {}, {});
        return r ? base() / "copias_pequenas" / "Juego" / r->archivo : fs::path();
    }();
    if (copia.empty()) {
        s.SkipWithError("no copy");
        return;
    }
    for (auto _ : s) {
        auto r = savevyr::escribir_partes(estado(), copia, {});
        if (!r) s.SkipWithError(r.mensaje().c_str());
    }
}

// Processor time of this process (every thread) and of the waited children, in seconds.
struct Tiempos {
    double pared = 0;
    double propio = 0;
    double hijos = 0;
};

double segundos(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

Tiempos ahora_mismo() {
    rusage yo{}, hijos{};
    ::getrusage(RUSAGE_SELF, &yo);
    ::getrusage(RUSAGE_CHILDREN, &hijos);
    Tiempos t;
    t.pared = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    t.propio = segundos(yo.ru_utime) + segundos(yo.ru_stime);
    t.hijos = segundos(hijos.ru_utime) + segundos(hijos.ru_stime);
    return t;
}

// Wall and processor time of one step; `hijos`: the step is an outside tool.
struct Medida {
    double pared = 0;
    double cpu = 0;
};

// What an earlier step left unwritten goes to the disk first: a flush inside the step would
// otherwise pay for it.
template <class F>
Medida medir(bool hijos, F&& f) {
    ::sync();
    auto a = ahora_mismo();
    f();
    auto b = ahora_mismo();
    return {b.pared - a.pared, hijos ? b.hijos - a.hijos : b.propio - a.propio};
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void frente_a_zip(benchmark::State& s) {
    const auto origen = partidas();
    const auto raiz = base() / "frente";
    const auto zip_propio = base() / "frente.zip";
    const auto destino_unzip = base() / "frente_unzip";
    std::vector<double> escribir_pared, escribir_cpu, restaurar_pared, restaurar_cpu, sync_pared;
    for (auto _ : s) {
        fs::remove_all(raiz);
        fs::path copia;
        auto nuestra = medir(false, [&] {
            auto r = savevyr::copias::crear_copia(estado(), raiz, "Juego", "steam:1", {origen.string()},
                                                  savevyr::MotivoCopia::manual, {}, {});
            if (r) copia = raiz / "Juego" / r->archivo;
        });
        fs::remove(zip_propio);
        auto suya = medir(true, [&] {
            std::system(fmt::format("cd '{}' && zip -qr -6 '{}' .", origen.string(), zip_propio.string()).c_str());
        });
        if (copia.empty() || !fs::exists(zip_propio)) {
            s.SkipWithError("a writer failed");
            return;
        }
        if (std::system(fmt::format("unzip -tq '{}' >/dev/null", copia.string()).c_str()) != 0) {
            s.SkipWithError("unzip -t rejects the copy");
            return;
        }
        escribir_pared.push_back(nuestra.pared / suya.pared);
        escribir_cpu.push_back(nuestra.cpu / suya.cpu);

        // The engine restores over the files the copy names; unzip over a folder holding the
        // same files, filled before the first round.
        bool fallo = false;
        auto restaurada = medir(false, [&] { fallo = !savevyr::escribir_partes(estado(), copia, {}); });
        if (!fs::exists(destino_unzip))
            std::system(fmt::format("unzip -qo '{}' -d '{}'", zip_propio.string(), destino_unzip.string()).c_str());
        auto desempaquetada = medir(true, [&] {
            std::system(fmt::format("unzip -qo '{}' -d '{}'", zip_propio.string(), destino_unzip.string()).c_str());
        });
        // unzip flushes nothing: its files on the disk too, as the engine's restore guarantees.
        auto con_sync = medir(true, [&] { std::system(fmt::format("sync -f '{}'", destino_unzip.string()).c_str()); });
        if (fallo) {
            s.SkipWithError("restore failed");
            return;
        }
        restaurar_pared.push_back(restaurada.pared / desempaquetada.pared);
        restaurar_cpu.push_back(restaurada.cpu / desempaquetada.cpu);
        sync_pared.push_back(restaurada.pared / (desempaquetada.pared + con_sync.pared));
    }
    s.counters["escribir_pared_x"] = mediana(escribir_pared);
    s.counters["escribir_cpu_x"] = mediana(escribir_cpu);
    s.counters["restaurar_pared_x"] = mediana(restaurar_pared);
    s.counters["restaurar_cpu_x"] = mediana(restaurar_cpu);
    s.counters["restaurar_vs_unzip_sync_x"] = mediana(sync_pared);
}

BENCHMARK(copia_kestrun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(copia_zip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(frente_a_zip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(listar_mil)->Unit(benchmark::kMicrosecond);
BENCHMARK(restaurar_treinta_mil)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The signing key and any settings stay in the run's own folder.
    fs::create_directories(base());
    ::setenv("APPDATA", (base() / "appdata").c_str(), 1);
    ::setenv("LOCALAPPDATA", (base() / "local").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(base(), ec);
    return 0;
}
