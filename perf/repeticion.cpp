// The stream replay's decoding and conversion: a 1080p60 H.264 clip decoded by the replay's
// decoder and turned into BGRA pictures, side by side with `ffmpeg -i clip -pix_fmt bgra -f null -`
// on the same clip (both with their default threads). Counters: processor seconds of each, and
// their ratio (goal: at most 1.2).
// Run: perf_repeticion (a release build; the sanitizers of the test build distort the figures).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "replay/decodificador.hpp"
#include "replay/leer_clip.hpp"
#include "replay/repeticion.hpp"

namespace {

double cpu(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Every picture of the clip as the replay makes it; how many, or -1.
int repetir_clip(const replay::editor::ClipAbierto& clip) {
    replay::codificador::Descripcion d;
    d.codec = static_cast<replay::codificador::Codec>(clip.codec);
    d.ancho = clip.ancho;
    d.alto = clip.alto;
    d.extra = clip.privado;
    auto dec = replay::editor::crear_decodificador(d);
    if (!dec) return -1;
    std::vector<std::uint8_t> pixeles;
    std::uint32_t w = 0, h = 0;
    int n = 0;
    const auto vaciar = [&]() -> bool {
        for (;;) {
            auto s = replay::editor::recibir_imagen(**dec);
            if (!s) return false;
            if (s->tipo == replay::editor::Salida::NecesitaEntrada) return true;
            if (s->tipo == replay::editor::Salida::CambioDeFormato) {
                if (!replay::editor::elegir_salida_nv12(**dec)) return false;
                continue;
            }
            if (replay::repeticion::a_bgra(*s->imagen, pixeles, w, h)) ++n;
            benchmark::DoNotOptimize(pixeles.data());
        }
    };
    for (const auto& m : clip.muestras) {
        if (m.pista != 0) continue;
        auto bytes = replay::almacen::leer_trozo(m);
        if (!bytes || !replay::editor::decodificar(**dec, *bytes, m.tiempo) || !vaciar()) return -1;
    }
    if (!replay::editor::fin_de_decodificacion(**dec) || !vaciar()) return -1;
    return n;
}

void BM_repeticion_1080p60(benchmark::State& s) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return s.SkipWithError("ffmpeg no está instalado");
    apoyo::CarpetaTemporal carpeta;
    const auto clip = carpeta.ruta() / "clip.mkv";
    const auto hacer = fmt::format(
        "ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=60 -t 5 -c:v libx264 -preset veryfast -g 60 "
        "-bf 0 -pix_fmt yuv420p '{}'",
        clip.string());
    if (std::system(hacer.c_str()) != 0) return s.SkipWithError("no se pudo hacer el clip");
    auto abierto = replay::editor::abrir_clip(clip);
    if (!abierto) return s.SkipWithError(abierto.mensaje().c_str());
    const auto ffmpeg = fmt::format("ffmpeg -v error -i '{}' -pix_fmt bgra -f null -", clip.string());
    double nuestro = 0, suyo = 0;
    int imagenes = 0;
    for (auto _ : s) {
        const double antes = cpu(RUSAGE_SELF);
        imagenes = repetir_clip(*abierto);
        nuestro += cpu(RUSAGE_SELF) - antes;
        if (imagenes <= 0) return s.SkipWithError("la repetición no decodificó el clip");
        const double antes_hijo = cpu(RUSAGE_CHILDREN);
        if (std::system(ffmpeg.c_str()) != 0) return s.SkipWithError("ffmpeg falló");
        suyo += cpu(RUSAGE_CHILDREN) - antes_hijo;
    }
    s.counters["nuestro_cpu_s"] = nuestro;
    s.counters["ffmpeg_cpu_s"] = suyo;
    s.counters["proporcion"] = nuestro / std::max(suyo, 1e-9);
    s.counters["imagenes"] = imagenes;
}
BENCHMARK(BM_repeticion_1080p60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
