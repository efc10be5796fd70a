// One poll of the followed channels: 200 YouTube channels against a loopback fake of the site that
// answers each page after 50 ms, beside the least such a poll can take: each channel costs one
// page and the 250 ms pause after it, shared by the platform's 3 workers, so
// 200 × (50 ms + 250 ms) / 3 = 20 s. Every channel was checked an hour ago and its video feed a
// minute ago, so each one asks for its live page alone. The counter "suelo_s" is the floor, and
// a last line with the poll's time over it (1.0 is the floor itself; the goal is ≤ 1.1).
//   build/perf/perf_socialvyr
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "comunidad/socialvyr_sondeo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace {

constexpr int kCanales = 200;
constexpr auto kLatencia = std::chrono::milliseconds(50);
constexpr double kSuelo = kCanales * (0.050 + 0.250) / 3;

std::string id_canal(int i) { return fmt::format("UC{:022d}", i); }

void BM_sondeo_200_youtube(benchmark::State& estado) {
    apoyo::CarpetaTemporal tmp;
    ::setenv("APPDATA", tmp.ruta().c_str(), 1);
    apoyo::ServidorHttp youtube(8);
    youtube.prefijo("GET", "/channel/", [](const apoyo::PeticionRecibida&) {
        std::this_thread::sleep_for(kLatencia);
        return apoyo::RespuestaFalsa{200, {{"Content-Type", "text/html"}}, "<html>{}</html>"};
    });
    ::setenv("KESTRUN_SOCIAL_YOUTUBE_URL", youtube.base().c_str(), 1);
    const auto social = *nucleo::carpeta_datos() / "social";
    std::filesystem::create_directories(social);
    Json canales = Json::array();
    for (int i = 0; i < kCanales; ++i)
        canales.push_back({{"plataforma", "youtube"}, {"id", id_canal(i)}, {"nombre", fmt::format("Canal {}", i)},
                           {"avisos", true}, {"imagen", nullptr}});
    for (auto _ : estado) {
        estado.PauseTiming();
        const auto ahora = nucleo::reloj::segundos_utc();
        Json previo = Json::object();
        for (int i = 0; i < kCanales; ++i)
            previo["youtube:" + id_canal(i)] = {{"directo", false}, {"titulo", ""}, {"juego", ""}, {"miniatura", nullptr},
                                                {"video_directo", nullptr}, {"videos", Json::array()},
                                                {"mirado", ahora - 3600}, {"mirado_videos", ahora - 60}, {"fallo", false},
                                                {"mirado_directo", ahora - 3600}, {"fin", 0}};
        (void)nucleo::escribir_atomico(social / "canales.json", nucleo::json::escribir(canales));
        (void)nucleo::escribir_atomico(social / "estado.json", nucleo::json::escribir(previo));
        youtube.olvidar_peticiones();
        auto e = std::make_shared<socialvyr::Estado>();
        estado.ResumeTiming();
        socialvyr::revisar_canales(e);
        estado.PauseTiming();
        if (youtube.cuantas() != static_cast<std::size_t>(kCanales))
            estado.SkipWithError(fmt::format("{} pages asked for, not {}", youtube.cuantas(), kCanales).c_str());
        estado.ResumeTiming();
    }
    estado.counters["suelo_s"] = kSuelo;
}
BENCHMARK(BM_sondeo_200_youtube)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The ratio to the floor is printed from the run's own figure.
    class Informe final : public benchmark::ConsoleReporter {
    public:
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const auto& r : runs)
                if (!r.error_occurred && r.iterations > 0)
                    std::printf("poll of %d channels: %.2f s, floor %.2f s, %.3f× the floor\n", kCanales,
                                r.real_accumulated_time / static_cast<double>(r.iterations), kSuelo,
                                r.real_accumulated_time / static_cast<double>(r.iterations) / kSuelo);
        }
    } informe;
    benchmark::RunSpecifiedBenchmarks(&informe);
    benchmark::Shutdown();
}
