// A rescan of an unchanged collection of 20,000 game files against `find -printf` over the same
// tree, side by side in one run (goal: at most 3 times find's wall time; the ratio is reported as
// a counter). An unchanged rescan must open no disc or archive (the detection cache answers, so it
// stays unchanged) and must not rewrite emuvyr_ids.json: both are counted.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/movidos.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/contexto.hpp"

namespace {

namespace fs = std::filesystem;

fs::path temporal(const char* nombre) {
    std::string plantilla = (fs::temp_directory_path() / nombre).string();
    if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
    return plantilla;
}

// 20 folders of 1,000 cartridge files, two levels deep.
fs::path arbol() {
    const fs::path r = temporal("kestrun-perf-escaneo-XXXXXX");
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 5; ++b) {
            const fs::path c = r / std::to_string(a) / std::to_string(b);
            fs::create_directories(c);
            for (int i = 0; i < 1000; ++i)
                std::ofstream(c / ("Juego " + std::to_string(i) + " (USA).gba"), std::ios::binary) << i;
        }
    return r;
}

double segundos_find(const fs::path& raiz) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string orden = "find '" + raiz.string() + "' -printf '%p %s %T@\\n' > /dev/null";
    if (std::system(orden.c_str()) != 0) throw std::runtime_error("find failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

fs::file_time_type fecha(const fs::path& p) {
    std::error_code ec;
    return fs::last_write_time(p, ec);
}

void BM_reescaneo_contra_find(benchmark::State& estado) {
    const fs::path juegos = arbol();
    const fs::path datos = temporal("kestrun-perf-escaneo-datos-XXXXXX");
    const fs::path programas = temporal("kestrun-perf-escaneo-bin-XXXXXX");
    std::ofstream(programas / "mgba-qt", std::ios::binary) << "\x7f" "ELF";
    emuvyr::fijar_carpetas_anfitrion(emuvyr::CarpetasAnfitrion{{programas}, programas / "libretro"});
    nucleo::Ambito ambito(nucleo::Contexto::crear(datos));
    auto app = std::make_shared<emuvyr::Vecinos>();
    app->estado = std::make_shared<emuvyr::Estado>();
    app->biblioteca = std::make_shared<biblioteca::Biblioteca>();
    emuvyr::Estado& area = *app->estado;
    emuvyr::Ajustes a;
    a.carpetas = {juegos.string()};
    emuvyr::guardar_ajustes(area, a);

    // The first scan gives the ids and fills the caches; the names run it starts settles too.
    if (emuvyr::movidos::escanear(app).size() != 20000) throw std::runtime_error("the scan missed files");
    (void)emuvyr::nombres::esperar_nombres(area, std::chrono::minutes(10));
    const auto ids_antes = fecha(datos / emuvyr::movidos::kArchivoIds);
    const auto consolas_antes = fecha(datos / emuvyr::kArchivoConsolas);
    const auto cache_antes = emuvyr::cache_deteccion(area).size();

    double propio = 0, find = 0;
    std::int64_t reescrituras = 0, detecciones = 0;
    for (auto _ : estado) {
        const auto t0 = std::chrono::steady_clock::now();
        auto lista = emuvyr::movidos::escanear(app);
        benchmark::DoNotOptimize(lista);
        propio += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (lista.size() != 20000) throw std::runtime_error("the rescan missed files");
        find += segundos_find(juegos);
        if (fecha(datos / emuvyr::movidos::kArchivoIds) != ids_antes) ++reescrituras;
        if (fecha(datos / emuvyr::kArchivoConsolas) != consolas_antes || emuvyr::cache_deteccion(area).size() != cache_antes)
            ++detecciones;
    }
    estado.counters["veces_find"] = propio / find;
    estado.counters["ids_reescritos"] = static_cast<double>(reescrituras);
    estado.counters["detecciones_nuevas"] = static_cast<double>(detecciones);
    (void)emuvyr::nombres::esperar_nombres(area, std::chrono::minutes(1));
    emuvyr::fijar_carpetas_anfitrion(std::nullopt);
    std::error_code ec;
    fs::remove_all(juegos, ec);
    fs::remove_all(datos, ec);
    fs::remove_all(programas, ec);
}
BENCHMARK(BM_reescaneo_contra_find)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
