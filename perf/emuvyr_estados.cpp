// The backup step of an automatic save-state capture over 1 GiB of state files (8 of 128 MiB),
// against `cp --preserve=timestamps` of the same files: `veces_cp` against cp alone (goal: at most
// 1.2), `veces_cp_sync` against cp followed by sync, which like the backup returns only once the
// copies are on the disk. A second backup of the unchanged files must copy nothing (the backup
// files it wrote again are counted).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "apoyo/temporal.hpp"
#include "emuvyr/partidas/automaticos.hpp"
#include "plataforma/archivos.hpp"

namespace {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;

constexpr int kArchivos = 8;
constexpr std::size_t kTamano = std::size_t{128} << 20;

struct Arbol {
    fs::path base, estados, copia_cp, carpeta;
    p::Instantanea s0;
};

const Arbol& arbol() {
    static const Arbol a = [] {
        static const apoyo::CarpetaTemporal carpeta;
        Arbol r;
        r.base = carpeta.ruta();
        r.estados = r.base / "states";
        r.copia_cp = r.base / "cp";
        r.carpeta = r.base / "Copias" / "Juego" / "Estados automáticos";
        fs::create_directories(r.estados);
        std::string bloque(1 << 20, '\0');
        for (int i = 0; i < kArchivos; ++i) {
            std::ofstream f(r.estados / ("juego.state" + std::to_string(i)), std::ios::binary);
            for (std::size_t m = 0; m < kTamano >> 20; ++m) {
                bloque[0] = static_cast<char>(i);
                bloque[1] = static_cast<char>(m);
                f.write(bloque.data(), static_cast<std::streamsize>(bloque.size()));
            }
        }
        std::vector<fs::path> archivos;
        for (int i = 0; i < kArchivos; ++i) archivos.push_back(r.estados / ("juego.state" + std::to_string(i)));
        r.s0 = p::datos_de(archivos);
        return r;
    }();
    return a;
}

double segundos_cp(const Arbol& a) {
    std::error_code ec;
    fs::remove_all(a.copia_cp, ec);
    fs::create_directories(a.copia_cp);
    ::sync();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string orden = "cp --preserve=timestamps '" + a.estados.string() + "'/* '" + a.copia_cp.string() + "'/";
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("cp failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same copy until it has reached the disk, as the backup's copies have before it returns.
double segundos_cp_en_disco(const Arbol& a) {
    const double cp = segundos_cp(a);
    const auto t0 = std::chrono::steady_clock::now();
    ::sync();
    return cp + std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Backup files and their last writes: what a second backup wrote again shows as a change.
std::map<std::string, std::int64_t> respaldos(const Arbol& a) {
    std::map<std::string, std::int64_t> r;
    if (auto l = plataforma::archivos::listar(a.carpeta / ".respaldo"))
        for (const auto& e : *l)
            if (e.nombre != p::kIndiceRespaldo) r[e.nombre] = e.escrito_ns;  // the index is written each time
    return r;
}

void BM_respaldo_contra_cp(benchmark::State& estado) {
    const Arbol& a = arbol();
    double propio = 0, cp = 0, cp_en_disco = 0;
    std::int64_t reescritos = 0;
    for (auto _ : estado) {
        std::error_code ec;
        fs::remove_all(a.carpeta, ec);
        // Each timed step starts with nothing left to write, so neither pays for the other's copy.
        ::sync();
        const auto t0 = std::chrono::steady_clock::now();
        if (!p::respaldar_archivos(a.carpeta, a.s0)) throw std::runtime_error("backup failed");
        propio += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cp += segundos_cp(a);
        cp_en_disco += segundos_cp_en_disco(a);
        const auto antes = respaldos(a);
        if (!p::respaldar_archivos(a.carpeta, a.s0)) throw std::runtime_error("second backup failed");
        const auto despues = respaldos(a);
        if (despues.size() != antes.size()) throw std::runtime_error("the second backup changed the files");
        for (const auto& [n, t] : despues)
            if (antes.at(n) != t) ++reescritos;
    }
    estado.counters["veces_cp"] = propio / cp;
    estado.counters["veces_cp_sync"] = propio / cp_en_disco;
    estado.counters["reescritos_segunda"] = static_cast<double>(reescritos);
}
BENCHMARK(BM_respaldo_contra_cp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
