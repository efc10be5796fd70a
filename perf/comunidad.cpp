// The community readers beside the database work they stand on: `estadisticas_hw` over a rules
// database of 2,000 statistics rows and 2,000 detail rows, and a game's estimate with its options
// (own sessions, 400 community rows, the install folder already scanned), each beside one plain
// sqlite3 query that reads the same rows. The readers should cost a small multiple of the query.
//
//   build/perf/perf_comunidad --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fmt/core.h>

#include "apoyo/temporal.hpp"
#include "comunidad/estadisticas.hpp"
#include "comunidad/estimacion.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFilas = 2000;
constexpr int kGrupos = 400;

void ejecutar(sqlite3* bd, const std::string& sql) { sqlite3_exec(bd, sql.c_str(), nullptr, nullptr, nullptr); }

// Makes the database once, on the first call, through the initialiser of a static. The folder is
// declared before it because the lambda writes inside it, and it lasts until the program ends.
const apoyo::CarpetaTemporal& base() {
    static apoyo::CarpetaTemporal carpeta;
    static bool hecha = [] {
        sqlite3* bd = nullptr;
        sqlite3_open((carpeta / "VornelleKestrun.db").string().c_str(), &bd);
        ejecutar(bd,
                 "CREATE TABLE hardware_stats(category, value, installations, percent, position);"
                 "CREATE TABLE hardware_rows(data, position); CREATE TABLE meta(key, value);"
                 "CREATE TABLE fps_groups(gpu, resolution, quality, upscaler, installations, fps_avg, fps_1low, frame_generation, ray_tracing);"
                 "INSERT INTO meta VALUES('hw_installations', '12000'), ('hw_days', '180'), ('generated_at', '2026-12-01');"
                 "BEGIN;");
        // The 4,400 inserts of both loops run between one BEGIN and one COMMIT; without them
        // SQLite would commit each row to disk on its own and the set-up would take far longer.
        for (int i = 0; i < kFilas; ++i) {
            // Twenty categories of 100 rows each: row 45 is category cat5, value 'valor 45', 45
            // installations and 0.45 percent.
            ejecutar(bd, fmt::format("INSERT INTO hardware_stats VALUES('cat{}', 'valor {}', {}, {}, {});", i % 20, i, i, i * 0.01, i));
            // The doubled braces come out of fmt as the single braces of a JSON object.
            ejecutar(bd, fmt::format(R"(INSERT INTO hardware_rows VALUES('{{"gpu":"RTX {}","cpu":"Ryzen {}","ram":32}}', {});)", i, i, i));
        }
        // The card names repeat every 36 rows, as i % 4 and i % 9 come round together: row 7 gives
        // RTX 5070 and so does row 43.
        for (int i = 0; i < kGrupos; ++i)
            ejecutar(bd, fmt::format("INSERT INTO fps_groups VALUES('NVIDIA GeForce RTX {}0{}0', '2560x1440', 'alto', NULL, {}, {}, {}, {}, {});",
                                     2 + i % 4, i % 9, 1 + i % 30, 40 + i % 100, 30 + i % 80, i % 5 == 0, i % 3 == 0));
        ejecutar(bd, "COMMIT;");
        sqlite3_close(bd);
        return true;
    }();
    (void)hecha;
    return carpeta;
}

// The plain-query side of each pair. base() and the opening of the database stay outside the loop,
// while preparing, stepping through all the rows and finalising are timed. The file must exist
// before this read-only open, which would not create it.
void consulta(benchmark::State& estado, const char* sql) {
    const auto& c = base();
    sqlite3* bd = nullptr;
    sqlite3_open_v2((c / "VornelleKestrun.db").string().c_str(), &bd, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : estado) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(bd, sql, -1, &s, nullptr);
        // Adding up the first column's lengths gives the loop a result to hand to DoNotOptimize.
        std::size_t n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) n += static_cast<std::size_t>(sqlite3_column_bytes(s, 0));
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_close(bd);
}

// The table has no index, so SQLite sorts the 2,000 rows on each run, and that sort is part of
// this figure.
void sqlite_estadisticas(benchmark::State& estado) {
    consulta(estado, "SELECT category, value, installations, percent FROM hardware_stats ORDER BY category, position");
}
BENCHMARK(sqlite_estadisticas)->Unit(benchmark::kMicrosecond);

void estadisticas_hw(benchmark::State& estado) {
    // Called before the loop so that the first iteration does not pay for making the database.
    const auto& c = base();
    for (auto _ : estado) benchmark::DoNotOptimize(comunidad::estadisticas_hw(c.ruta()));
}
BENCHMARK(estadisticas_hw)->Unit(benchmark::kMicrosecond);

void sqlite_grupos_fps(benchmark::State& estado) {
    consulta(estado, "SELECT gpu, resolution, quality, upscaler, installations, fps_avg, fps_1low, frame_generation, ray_tracing FROM fps_groups");
}
BENCHMARK(sqlite_grupos_fps)->Unit(benchmark::kMicrosecond);

// The groups are built in memory with the same formulas as the rows in base(), so the estimator is
// handed them ready and the timed part starts after any reading of that table. A change to one set
// of formulas has to be made in the other to keep the pair alike.
void fps_estimados(benchmark::State& estado) {
    savevyr::bd_vornelle::JuegoComunidad j;
    for (int i = 0; i < kGrupos; ++i) {
        savevyr::bd_vornelle::GrupoFps g;
        g.gpu = fmt::format("NVIDIA GeForce RTX {}0{}0", 2 + i % 4, i % 9);
        g.resolution = "2560x1440";
        g.quality = "alto";
        g.installations = 1 + i % 30;
        g.fps_avg = 40.f + i % 100;
        g.fps_1low = 30.f + i % 80;
        g.frame_generation = i % 5 == 0;
        g.ray_tracing = i % 3 == 0;
        j.fps.push_back(g);
    }
    // This card's name is among the groups: i = 34 gives 2 + 2 and 7, hence RTX 4070, and 11 of
    // the 400 carry it.
    requisitos::Hw hw{"AMD Ryzen 7 5800X", "NVIDIA GeForce RTX 4070", 32, 12, "2560x1440", 144};
    std::vector<fps::Sesion> sesiones;
    // Fifty sessions on the same card and processor as hw, with averages from 90 to 96 fps and ray
    // tracing on in every other one.
    for (int i = 0; i < 50; ++i) {
        fps::Sesion s;
        s.gpu = hw.gpu_modelo;
        s.cpu = hw.cpu_modelo;
        s.segundos = 600;
        s.fps_media = 90.f + i % 7;
        s.fps_1_bajo = 70;
        s.graficos = {{"calidad", "alto"}, {"resolucion", "2560x1440"}, {"trazado_rayos", i % 2 == 0}};
        sesiones.push_back(std::move(s));
    }
    // Made once, outside the loop, so that the timed calls ask about the same folder as the first
    // scan.
    apoyo::CarpetaTemporal juego;
    apoyo::escribir(juego / "nvngx_dlss.dll", "x");
    (void)comunidad::reescaladores_de(juego.ruta());  // the first scan, outside the timing
    for (auto _ : estado) {
        // A new estimate each time, because rellenar_opciones fills in the one it is given;
        // reusing it would measure an estimate that already has its options. Writing it out as
        // text is timed too.
        auto e = comunidad::estimar_fps(hw, sesiones, &j, std::nullopt);
        comunidad::rellenar_opciones(*e, hw, sesiones, comunidad::reescaladores_de(juego.ruta()));
        benchmark::DoNotOptimize(comunidad::escribir_estimacion_fps(*e));
    }
}
BENCHMARK(fps_estimados)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
