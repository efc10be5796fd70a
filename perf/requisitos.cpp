// The requirement levels of a large cache: the synchronous `requisitos_niveles` work over 3,000
// cached games for a fixture PC, beside reading a requisitos.json of the same entries alone.
// The levels should cost under twice the read.
//
//   build/debug/perf_requisitos --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include "fichas/capacidades.hpp"
#include "fichas/estado.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"

namespace {

// A constant PC, so no hardware probing enters the time and the verdicts do not depend on the
// machine running the benchmark.
class EquipoFijo final : public requisitos::Equipo {
public:
    std::optional<requisitos::Hw> leer_hw() override {
        return requisitos::Hw{"AMD Ryzen 7 5800X 8-Core Processor", "NVIDIA GeForce RTX 3070", 32.0f, 8.0f, "", 0};
    }
};

// A verdict of the weight the real one has: four comparisons per set.
class ComparacionFija final : public comunidad::Comparacion {
public:
    // Every part name gets the same score, which leaves the cost of a real score lookup out of the
    // measurement.
    std::optional<std::uint32_t> puntuar_pieza(const std::string&) override { return 22000; }
    std::optional<std::uint32_t> puntuar_cpu(const std::string&) override { return 18000; }
    std::string veredicto_requisitos(const comunidad::PerfilEquipo& p, const comunidad::Entrada& e) override {
        // A missing set is never met, while a missing figure within a set asks for nothing. A part
        // the set does ask for fails when the PC has no score for it. Equal values pass.
        auto cumple = [&](const std::optional<requisitos::Req>& r) {
            return r && (!r->ram_gb || p.ram_gb >= *r->ram_gb) && (!r->vram_gb || p.vram_gb >= *r->vram_gb) &&
                   (!r->gpu || (p.gpu && *p.gpu >= *r->gpu)) && (!r->cpu || (p.cpu && *p.cpu >= *r->cpu));
        };
        // This must come first: an entry with neither set would otherwise end as "no". The
        // recommended set is then tried before the minimum so that the best level wins. Scores of
        // 22000 and 18000 miss a recommended 20000 on the processor and fall back to "minimo".
        if (!e.minimo && !e.recomendado) return "sin_datos";
        if (cumple(e.recomendado)) return "recomendado";
        return cumple(e.minimo) ? "minimo" : "no";
    }
    std::optional<comunidad::Detalle> comparar_requisitos(const std::string&) override { return std::nullopt; }
};

requisitos::Mapa mapa(int n) {
    requisitos::Mapa m;
    for (int i = 0; i < n; ++i) {
        comunidad::Entrada e;
        e.appid = 100000 + i;
        e.fecha = 1800000000;
        e.con_salida = true;
        e.salida = 1600000000;
        // Every seventh game, starting with the first, has no requirements: 429 of 3,000, which
        // exercises the "sin_datos" path.
        if (i % 7 != 0) {
            e.minimo = requisitos::Req{8.0f, 9700, 4560, 2.0f, "NVIDIA GeForce GTX 970 or AMD Radeon R9 290", "Intel Core i5-4460"};
            e.recomendado = requisitos::Req{16.0f, 20000, 20000, 8.0f, "NVIDIA GeForce RTX 2070 SUPER", "Intel Core i7-8700K"};
        }
        m.emplace(fmt::format("steam:{}", 100000 + i), e);
    }
    return m;
}

void leer_archivo(benchmark::State& estado) {
    // The text is written once, outside the loop, from the same entries the levels use, so only
    // parsing is timed.
    const std::string texto = requisitos::escribir_requisitos(mapa(3000));
    for (auto _ : estado) {
        auto r = requisitos::leer_requisitos(texto);
        benchmark::DoNotOptimize(r);
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * texto.size()));
}
BENCHMARK(leer_archivo)->Unit(benchmark::kMillisecond);

void niveles(benchmark::State& estado) {
    nucleo::Ambito ambito(nucleo::Contexto::crear());  // a cache of its own
    auto fichas = std::make_shared<fichas::Estado>();
    // The cache is filled directly and before the first call, so the levels are computed from
    // entries already in memory.
    requisitos::cache_requisitos(*fichas)->mapa = mapa(3000);
    requisitos::Vecinos v{std::make_shared<EquipoFijo>(), std::make_shared<ComparacionFija>(), fichas};
    for (auto _ : estado) {
        auto r = requisitos::niveles(v);
        benchmark::DoNotOptimize(r);
    }
}
// No counter reports the ratio to leer_archivo; the goal is checked by comparing the two printed
// times.
BENCHMARK(niveles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
