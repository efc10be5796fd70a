// Drawing the crosshair (mask, outline, colours and the paint into its window) at the smallest
// and the largest picture it makes, 41 and 401 pixels a side, each with an outline of 1 and of 8
// pixels. A render happens only when the crosshair or its monitor changes, but it must never cost
// a frame: the counter "pct_fotograma_240hz" is the render's share of one frame at 240 Hz
// (4.2 ms), in percent.
// The outline's width should not move the time: the two passes cost the same for any width.
//
//   build/<preset>/perf_mirilla --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <memory>

#include "mirilla/mirilla.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

class Capa final : public plataforma::VentanaCapa {
public:
    std::uint32_t id() const override { return 1; }
    void atender_mensajes() override {}
    void pintar(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint32_t> p) override {
        benchmark::DoNotOptimize(p.data());
    }
    void mostrar() override {}
    void ocultar() override {}
    void encima() override {}
};

// `lado` 41 or 401 with the outline `contorno`: a cross whose half-size is 20 or 200.
mirilla::Mirilla de_lado(int lado, std::uint32_t contorno) {
    mirilla::Mirilla m;
    m.contorno = contorno;
    m.punto = true;
    if (lado == 41) {
        m.separacion = 3;
        m.grosor = 2;
        m.largo = 20 - 2 - contorno - m.separacion - m.grosor;
    } else {
        m.separacion = 100;
        m.grosor = 20;
        m.largo = 100;
    }
    return m;
}

void dibujar(benchmark::State& state) {
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 2560, 1440, 1.0, 0, true)});
    plataforma::fijar_monitores(monitores);
    auto m = de_lado(static_cast<int>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    m.dx = static_cast<float>(state.range(2)) / 10.0f;
    if (mirilla::renderizar(m, {0, 0, 2560, 1440}, 1.0).mascara.n != static_cast<std::uint32_t>(state.range(0))) {
        state.SkipWithError("the crosshair is not of the size asked for");
        return;
    }
    Capa capa;
    for (auto _ : state) mirilla::dibujar(capa, m, {0, 0, 2560, 1440});
    // Rate inverted: seconds per render, times 240 frames a second, times 100.
    state.counters["pct_fotograma_240hz"] = benchmark::Counter(static_cast<double>(state.iterations()) / 24000.0,
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    plataforma::fijar_monitores(nullptr);
}

}  // namespace

// The last argument is the offset in tenths of a pixel: with half a pixel, the picture is the
// weighted sum of four mask pixels.
BENCHMARK(dibujar)
    ->ArgNames({"lado", "contorno", "dx_decimas"})
    ->Args({41, 1, 0})
    ->Args({41, 8, 0})
    ->Args({401, 1, 0})
    ->Args({401, 8, 0})
    ->Args({401, 1, 5})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
