// Reading and rewriting benchlab.json (50 results, each with a 32×32 core-to-core table and the
// usual curves) beside `jq -c .` over the same file, in one run; goal: ours ≤ 2× jq's wall time.
//
//   build/debug/perf_benchlab
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <fmt/core.h>

#include "apoyo/frente_a_jq.hpp"
#include "bench/lab/resultados.hpp"
#include "nucleo/contexto.hpp"

namespace {

namespace fs = std::filesystem;

// Every value derives from the date or a loop index, so repeated runs write the same results.
bench::Lab resultado(std::uint64_t fecha) {
    bench::Lab l;
    l.fecha = fecha;
    l.os = "linux";
    l.valida = true;
    l.puntos.total = static_cast<std::uint32_t>(fecha % 1000);
    l.piezas = bench::Piezas{};
    for (std::uint32_t i = 0; i < 32; ++i) {
        auto& fila = l.entre_nucleos.emplace_back();
        // Symmetric table with a zero diagonal: cores 0 and 1 get 20.37, cores 30 and 31 get
        // 42.57.
        for (std::uint32_t j = 0; j < 32; ++j) fila.push_back(i == j ? 0.0f : 20.0f + 0.37f * float(i + j));
        l.nucleos.push_back({i, 1, 1000.0f / float(i + 1), 5000u});
    }
    // Doubles from 16 KiB to 1 GiB, both included, which gives 17 points.
    for (std::uint32_t kib = 16; kib <= 1u << 20; kib *= 2) l.curva.push_back({kib, 1.1f * float(kib % 97)});
    for (int i = 0; i < 40; ++i) l.datos.push_back({"cpu.dato_" + std::to_string(i), 1234.5678 * i, 0.5f, "MHz", false});
    for (int i = 0; i < 30; ++i) l.ajustes.push_back({"Ajuste " + std::to_string(i), "Valor " + std::to_string(i)});
    return l;
}

}  // namespace

int main() {
    const fs::path carpeta = fs::temp_directory_path() / ("kestrun_perf_benchlab_" + std::to_string(::getpid()));
    fs::create_directories(carpeta);
    // Must exist before the first save: the save and read calls take no path, and the file is
    // expected in this context's folder.
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    {
        std::vector<bench::Lab> lista;
        // Newest first: dates run from 1,700,000,050 down to 1,700,000,001, with total points from
        // 50 down to 1.
        for (int i = 0; i < 50; ++i) lista.push_back(resultado(1'700'000'000 + 50 - i));
        bench::lab::guardar_resultados(lista);
    }
    const fs::path archivo = carpeta / "benchlab.json";
    constexpr int kVueltas = 20;

    const bool hecho = perf::frente_a_jq(archivo, kVueltas, [] {
        // Held until the lambda returns, so the read and the rewrite happen under one lock.
        auto g = bench::lab::bloqueo_resultados();
        auto lista = bench::lab::leer_resultados();
        // A short read would do less work and look faster than it is, so it fails the round
        // instead of being timed.
        if (lista.size() != 50) {
            fmt::print("read {} results\n", lista.size());
            return false;
        }
        // Writes back the same 50 results, so the next round finds an equal load.
        bench::lab::guardar_resultados(lista);
        return true;
    });
    // With an error code remove_all reports a failed deletion without throwing, so cleanup cannot
    // change the exit status.
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    return hecho ? 0 : 1;
}
