// The TV stream store's cost: 10,000 fragments published by one thread and read in order by
// another, beside a floor of a plain mutex, condition variable and deque carrying the same pieces.
// Two readers: one that waits on the store's counter and takes one piece at a time under the
// lock, and the TV's fragment route itself (trozos_desde), which waits on the store's signal under
// the lock and takes every piece that is there. Goal: within 1.5 times the floor (the store also
// trims by age and counts key pieces under its lock). The counter reader has a floor of its own,
// the same reader over a bare queue: the gap between the two floors is that reader's, not the
// store's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "replay/fragmentos_tv.hpp"
#include "tvvyr/estado_directo.hpp"
#include "tvvyr/web/rutas.hpp"
#include "tvvyr/web/servidor.hpp"

namespace {

constexpr int kTrozos = 10'000;
// Small pieces: the cost measured is the store's, not copying bytes (both sides share them).
constexpr std::size_t kBytes = 1024;

void BM_almacen_tv(benchmark::State& estado) {
    for (auto _ : estado) {
        tvvyr::web::EstadoDirecto e;
        std::size_t leidos = 0;
        std::thread lector([&] {
            std::uint64_t siguiente = 0;
            while (siguiente < kTrozos) {
                const auto visto = e.despertar.load();
                std::shared_ptr<const std::vector<std::uint8_t>> bytes;
                {
                    // Numbers are consecutive in a queue: the wanted piece is found by its offset.
                    std::lock_guard l(e.cerrojo);
                    const auto& q = e.colas[tvvyr::web::kFragmentos].trozos;
                    if (!q.empty() && siguiente >= q.front().secuencia && siguiente - q.front().secuencia < q.size())
                        bytes = q[siguiente - q.front().secuencia].bytes;
                }
                if (bytes) {
                    leidos += bytes->size();
                    ++siguiente;
                } else {
                    e.despertar.wait(visto);
                }
            }
        });
        for (int i = 0; i < kTrozos; ++i)
            replay::fmp4::publicar_trozo(e, tvvyr::web::kFragmentos, std::vector<std::uint8_t>(kBytes, 1), i % 30 == 0);
        lector.join();
        benchmark::DoNotOptimize(leidos);
    }
    estado.SetItemsProcessed(estado.iterations() * kTrozos);
}

// The same pieces read by the route that serves them to a TV, with its own waits and age rules.
void BM_almacen_tv_ruta(benchmark::State& estado) {
    for (auto _ : estado) {
        tvvyr::web::Compartido c;
        std::size_t leidos = 0;
        bool perdido = false;
        std::thread lector([&] {
            std::uint64_t siguiente = 0;
            while (siguiente < kTrozos) {
                auto r = tvvyr::web::trozos_desde(c, tvvyr::web::kFragmentos, siguiente, std::chrono::milliseconds(4000),
                                                  std::chrono::milliseconds(3000), true);
                if (r.tipo == tvvyr::web::Recogida::ido) {
                    perdido = true;
                    return;
                }
                for (const auto& b : r.piezas) leidos += b->size();
                siguiente += r.piezas.size();
            }
        });
        for (int i = 0; i < kTrozos; ++i)
            replay::fmp4::publicar_trozo(c.emision, tvvyr::web::kFragmentos, std::vector<std::uint8_t>(kBytes, 1), i % 30 == 0);
        lector.join();
        if (perdido) return estado.SkipWithError("the route found a piece gone");
        benchmark::DoNotOptimize(leidos);
    }
    estado.SetItemsProcessed(estado.iterations() * kTrozos);
}

void BM_suelo_mutex_y_cola(benchmark::State& estado) {
    for (auto _ : estado) {
        std::mutex m;
        std::condition_variable cv;
        struct Pieza {
            std::uint64_t n;
            std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        };
        std::deque<Pieza> cola;
        std::uint64_t publicadas = 0;
        std::size_t leidos = 0;
        std::thread lector([&] {
            std::uint64_t siguiente = 0;
            std::unique_lock l(m);
            while (siguiente < kTrozos) {
                cv.wait(l, [&] { return publicadas > siguiente; });
                leidos += cola[siguiente - cola.front().n].bytes->size();
                ++siguiente;
            }
        });
        for (int i = 0; i < kTrozos; ++i) {
            auto b = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(kBytes, 1));
            {
                std::lock_guard l(m);
                cola.push_back({publicadas++, std::move(b)});
            }
            cv.notify_all();
        }
        lector.join();
        benchmark::DoNotOptimize(leidos);
    }
    estado.SetItemsProcessed(estado.iterations() * kTrozos);
}

// The counter reader's own floor: the same reader over a bare mutex, deque and atomic counter, so
// what the counter protocol costs by itself is told apart from what the store adds.
void BM_suelo_contador(benchmark::State& estado) {
    for (auto _ : estado) {
        std::mutex m;
        struct Pieza {
            std::uint64_t n;
            std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        };
        std::deque<Pieza> cola;
        std::atomic<std::uint32_t> contador{0};
        std::size_t leidos = 0;
        std::thread lector([&] {
            std::uint64_t siguiente = 0;
            while (siguiente < kTrozos) {
                const auto visto = contador.load();
                std::shared_ptr<const std::vector<std::uint8_t>> bytes;
                {
                    std::lock_guard l(m);
                    if (!cola.empty() && siguiente - cola.front().n < cola.size()) bytes = cola[siguiente - cola.front().n].bytes;
                }
                if (bytes) {
                    leidos += bytes->size();
                    ++siguiente;
                } else {
                    contador.wait(visto);
                }
            }
        });
        for (int i = 0; i < kTrozos; ++i) {
            auto b = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(kBytes, 1));
            {
                std::lock_guard l(m);
                cola.push_back({static_cast<std::uint64_t>(i), std::move(b)});
            }
            contador.fetch_add(1);
            contador.notify_all();
        }
        lector.join();
        benchmark::DoNotOptimize(leidos);
    }
    estado.SetItemsProcessed(estado.iterations() * kTrozos);
}

BENCHMARK(BM_almacen_tv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_almacen_tv_ruta)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_suelo_mutex_y_cola)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_suelo_contador)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
