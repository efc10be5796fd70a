// The search across the four stores against loopback fakes that answer late (Steam's search
// 300 ms, GOG, Epic and the Microsoft Store 200 ms each), beside its floor: the slowest chain the
// search's order allows, Steam's request followed by one request of the slowest other store.
// Goal: BM_todas within 10 % of BM_suelo (the three stores after Steam run at once, and merging,
// ordering and marking 20 games a store cost next to nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "apoyo/tiendas_falsas.hpp"
#include "nucleo/http.hpp"
#include "shopvyr/busqueda.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/propios.hpp"

namespace {

using namespace std::chrono_literals;

apoyo::TiendasFalsas& tiendas() {
    static apoyo::TiendasFalsas t;
    return t;
}

void preparar() {
    auto& t = tiendas();
    for (const auto& [var, valor] : t.variables()) ::setenv(var.c_str(), valor.c_str(), 1);
    auto serie = [](const char* prefijo, std::chrono::milliseconds demora) {
        apoyo::TiendaFalsa r;
        for (int i = 0; i < 20; ++i) r.juegos.push_back({prefijo + std::to_string(i), 100 * i});
        r.total = 500;
        r.demora = demora;
        return r;
    };
    t.fijar("steam", serie("Steam ", 300ms));
    t.fijar("gog", serie("GOG ", 200ms));
    t.fijar("epic", serie("Epic ", 200ms));
    t.fijar("xbox", serie("Xbox ", 200ms));
}

void BM_todas(benchmark::State& s) {
    preparar();
    shopvyr::Estado e{"1.0"};
    e.fijar_pais("ES");
    shopvyr::Filtros f;
    f.orden = "precio";
    for (auto _ : s) {
        auto r = shopvyr::buscar_en_tiendas(e, "todas", f, 0, [] { return shopvyr::IndicePropios{}; });
        if (!r || r->juegos.size() != 80) s.SkipWithError("la búsqueda no dio los 80 juegos");
        benchmark::DoNotOptimize(r);
    }
}

void BM_suelo(benchmark::State& s) {
    preparar();
    const auto base = tiendas().servidor.base();
    for (auto _ : s) {
        auto steam = nucleo::http::enviar({.url = base + "/search/results/"});
        auto gog = nucleo::http::enviar({.url = base + "/v1/catalog"});
        if (!steam || !gog) s.SkipWithError("el falso no contestó");
    }
}

}  // namespace

BENCHMARK(BM_todas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_suelo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
