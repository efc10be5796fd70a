// The capture's sound: the audio thread's mixing and AAC for four sources on two tracks, as a
// share of one core over 10 s of sound, beside ffmpeg recording the same server's monitor to AAC
// (skipped without ffmpeg or a server in PULSE_SERVER); and the microphone's suppressor per frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "replay/almacen.hpp"
#include "replay/audio_limpieza.hpp"
#include "replay/audio_mezcla.hpp"
#include "replay/estado.hpp"

namespace {

namespace au = replay::audio;
namespace al = replay::almacen;

constexpr std::int64_t kTic = 200'000;  // 20 ms in 100 ns units
constexpr int kTics = 500;              // 10 s

void BM_hilo_audio_cuatro_fuentes_dos_pistas_10_s(benchmark::State& s) {
    replay::Grabador g;
    std::vector<std::shared_ptr<au::BufferFuente>> fuentes;
    for (int i = 0; i < 4; ++i) fuentes.push_back(std::make_shared<au::BufferFuente>());
    au::ArranqueAudio a;
    a.pistas = {{{au::FuenteAudio::Juego, fuentes[0]}, {au::FuenteAudio::Discord, fuentes[1]}},
                {{au::FuenteAudio::Micro, fuentes[2]}, {au::FuenteAudio::Resto, fuentes[3]}}};
    a.parar = std::make_shared<std::atomic<bool>>(false);
    a.grabador = &g;
    std::vector<float> bloque(2 * 960);
    for (std::size_t i = 0; i < bloque.size(); ++i) bloque[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f);
    for (auto _ : s) {
        a.almacen = al::compartir(*al::crear(std::nullopt, 20 * 10'000'000LL));
        std::vector<std::unique_ptr<au::PistaAac>> cod;
        for (int i = 0; i < 2; ++i) cod.push_back(std::move(*au::fabrica_aac()->crear()));
        au::Mezclador m(a, std::move(cod), a.retraso);
        for (int t = 1; t <= kTics; ++t) {
            for (std::size_t f = 0; f < fuentes.size(); ++f) {
                auto gd = fuentes[f]->bloquear();
                au::anadir_muestras(*gd, static_cast<std::uint32_t>(f + 1), (t - 1) * kTic, bloque);
            }
            (void)m.tic(a.retraso + t * kTic);
        }
    }
    // Each iteration is 10 s of sound: its time over 10 s is the share of a core.
    s.counters["nucleo"] = benchmark::Counter(static_cast<double>(s.iterations()) * 10.0,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_hilo_audio_cuatro_fuentes_dos_pistas_10_s)->Unit(benchmark::kMillisecond);

void BM_ffmpeg_monitor_pulse_aac_10_s(benchmark::State& s) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0 || !std::getenv("PULSE_SERVER")) {
        s.SkipWithError("ffmpeg o un servidor en PULSE_SERVER no están");
        return;
    }
    const std::string orden =
        "ffmpeg -loglevel error -t 10 -f pulse -i @DEFAULT_MONITOR@ -c:a aac -b:a 160k -f null - >/dev/null 2>&1";
    // ffmpeg runs for 10 s of wall time: its processor time (the child's) is what compares.
    rusage antes{}, despues{};
    getrusage(RUSAGE_CHILDREN, &antes);
    for (auto _ : s)
        if (std::system(orden.c_str()) != 0) s.SkipWithError("ffmpeg falló");
    getrusage(RUSAGE_CHILDREN, &despues);
    auto segundos = [](const rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    s.counters["nucleo"] = (segundos(despues) - segundos(antes)) / 10.0;
}
BENCHMARK(BM_ffmpeg_monitor_pulse_aac_10_s)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_supresor_por_tramo(benchmark::State& s) {
    auto sup = au::supresor_speex();
    std::array<float, au::kTramo> tramo{};
    int n = 0;
    for (auto _ : s) {
        for (std::size_t i = 0; i < au::kTramo; ++i) tramo[i] = 3000.0f * std::sin(static_cast<float>(n * 480 + i) * 0.06f);
        benchmark::DoNotOptimize(sup->procesar(tramo));
        ++n;
    }
}
BENCHMARK(BM_supresor_por_tramo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
