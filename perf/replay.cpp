// The recorder's hot paths: one append to the replay store, the store's memory over a full
// window against its bound, and 1080p encoding through the backend side by side with the
// ffmpeg command line on the same codec and settings (skipped when ffmpeg is not installed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/superficies.hpp"

namespace {

namespace al = replay::almacen;
namespace co = replay::codificador;
namespace fs = std::filesystem;

// Times in this file count units of 100 ns, so one second is 10,000,000 and a 20 ms audio block is
// 200,000.
constexpr std::int64_t kSeg = 10'000'000;
constexpr int kFps = 60;
constexpr std::uint64_t kBitrate = 20'000'000;

// One frame's share of 20 Mbit/s at 60 fps, key frames four times as large every 2 s.
std::size_t tamano_cuadro(int i) {
    // The average frame is 20,000,000 / 8 / 60 = 41,666 bytes.
    const std::size_t medio = kBitrate / 8 / kFps;
    // A key frame takes 4 averages, 166,664 bytes, and the other 119 frames of the 2 s group share
    // the remaining 116, or 40,615 bytes each. The group still adds up to about 5,000,000 bytes,
    // which is 20 Mbit/s over 2 s. Changing the factor 4 in one branch requires the same change in
    // the other.
    return i % (2 * kFps) == 0 ? medio * 4 : medio * (2 * kFps - 4) / (2 * kFps - 1);
}

// Every append has the size of an ordinary frame, even when it is flagged as a key frame, so the
// payload copied in stays constant and the byte rate is simply iterations times that size.
void BM_meter_muestra(benchmark::State& s) {
    auto a = *al::crear(std::nullopt, 120 * kSeg);
    std::vector<std::uint8_t> b(tamano_cuadro(1), 0x5A);
    std::int64_t i = 0;
    for (auto _ : s) {
        // Multiplying before dividing keeps the rounding from building up: frame 1 falls at
        // 166,666 and frame 60 at exactly 10,000,000.
        auto r = al::meter_muestra(a, 0, i * kSeg / kFps, kSeg / kFps, i % (2 * kFps) == 0, b);
        benchmark::DoNotOptimize(r);
        ++i;
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * b.size()));
}
BENCHMARK(BM_meter_muestra);

// Memory chunks are allocated at full capacity: what the store holds is its chunks, counted once.
void BM_memoria_ventana_120_s(benchmark::State& s) {
    // The 122 s here appear again as the literal 122.0 in the bound below; change both together or
    // the ratio loses its meaning.
    const std::int64_t ventana = 120 * kSeg + 2 * kSeg;
    double razon = 0;
    for (auto _ : s) {
        auto a = *al::crear(std::nullopt, ventana);
        // Sized for a key frame, the largest sample of the run, because each append takes a prefix
        // of this buffer and a span's first() must not ask for more than it has.
        std::vector<std::uint8_t> b(tamano_cuadro(0));
        // 12,000 frames cover 200 s, well past the 122 s window, so memory is measured with the
        // window full and not while it is still filling.
        for (int i = 0; i < 200 * kFps; ++i) {
            (void)al::meter_muestra(a, 0, i * kSeg / kFps, kSeg / kFps, i % (2 * kFps) == 0,
                                    std::span(b).first(tamano_cuadro(i)));
            if (i % 3 == 0) (void)al::meter_muestra(a, 1, i * kSeg / kFps, 213'333, true, std::span(b).first(427));
        }
        std::set<const al::Trozo*> trozos;
        for (const auto& m : a.muestras) trozos.insert(m.trozo.get());
        const double memoria = static_cast<double>(trozos.size() * al::kTamanoTrozo);
        // 122 s of 20 Mbit/s video plus 160 kbit/s audio come to 307,440,000 bytes. One more chunk
        // is allowed because memory is counted in whole chunks, however little of the last one is
        // used.
        const double cota = (122.0 * (kBitrate + 160'000.0)) / 8 + al::kTamanoTrozo;
        razon = memoria / cota;
    }
    s.counters["memoria_sobre_cota"] = razon;  // goal: at most 1.05
}
BENCHMARK(BM_memoria_ventana_120_s)->Unit(benchmark::kMillisecond)->Iterations(1);

// An NV12 picture: a full-size luma plane, then interleaved chroma at half height, 3,110,400 bytes
// in total. The index shifts both patterns so that successive pictures differ and the encoder has
// motion to code; the luma sum wraps at 256 and the chroma stays within 128 to 143.
struct Imagen1080 {
    std::vector<std::uint8_t> y = std::vector<std::uint8_t>(1920 * 1080), uv = std::vector<std::uint8_t>(1920 * 540);
    explicit Imagen1080(int n) {
        for (int f = 0; f < 1080; ++f)
            for (int x = 0; x < 1920; ++x) y[static_cast<std::size_t>(f * 1920 + x)] = static_cast<std::uint8_t>(x + f + n * 4);
        for (std::size_t i = 0; i < uv.size(); ++i) uv[i] = static_cast<std::uint8_t>(128 + (i + static_cast<std::size_t>(n)) % 16);
    }
};

// Four seconds at 60 fps. Both 1080p benchmarks must encode this same count, since their fps
// counters are derived from it.
constexpr int kCuadros = 240;

void BM_codificar_1080p_backend(benchmark::State& s) {
    std::vector<Imagen1080> imagenes;
    // Eight pictures are made before the timed loop and reused in turn, so filling planes costs
    // nothing in the measurement and memory stays near 25 MB.
    for (int i = 0; i < 8; ++i) imagenes.emplace_back(i);
    for (auto _ : s) {
        // The encoder is set up inside the timed loop because the ffmpeg side also pays for
        // starting its encoder on each iteration.
        co::AjustesCodificador a;
        a.ancho = 1920;
        a.alto = 1080;
        a.fps = kFps;
        a.bitrate = kBitrate;
        a.baja_latencia = true;
        auto e = co::crear(a);
        if (!e) {
            s.SkipWithError(e.mensaje().c_str());
            return;
        }
        // The 10 s window is longer than the 4 s encoded, so the whole output fits within it.
        auto almacen = al::compartir(*al::crear(std::nullopt, 10 * kSeg));
        co::CeldaCompartida celda;
        for (int i = 0; i < kCuadros; ++i) {
            const auto& im = imagenes[static_cast<std::size_t>(i % 8)];
            // The frame points into the prepared pictures, which outlive the loop. Both strides
            // equal the width, as the planes have no padding.
            co::CuadroNv12 c{i * kSeg / kFps, kSeg / kFps, im.y.data(), 1920, im.uv.data(), 1920, false};
            (void)replay::editor::procesar_muestra(*e, c, *almacen, celda);
        }
        (void)replay::editor::vaciar_codificador(*e, *almacen, celda);
        replay::editor::cerrar_codificador(*e);
    }
    s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations() * kCuadros), benchmark::Counter::kIsRate);
}
// Wall time is needed for a fair comparison: the ffmpeg side works in a child process, whose CPU
// time would not show in this process's own. The fps rate uses the same clock.
BENCHMARK(BM_codificar_1080p_backend)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames, codec and settings through the command line: x264's veryfast preset,
// zerolatency, 20 Mbit/s with its peak and buffer, GOP of 3 s, no B-frames.
void BM_codificar_1080p_ffmpeg(benchmark::State& s) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        s.SkipWithError("ffmpeg no está instalado");
        return;
    }
    const fs::path crudo = fs::temp_directory_path() / "kestrun_perf_1080p.nv12";
    {
        // About 746 MB of raw frames, written before timing starts. The inner scope closes the
        // stream, so everything is flushed before ffmpeg opens the file.
        std::ofstream f(crudo, std::ios::binary);
        for (int i = 0; i < kCuadros; ++i) {
            Imagen1080 im(i % 8);
            f.write(reinterpret_cast<const char*>(im.y.data()), static_cast<std::streamsize>(im.y.size()));
            f.write(reinterpret_cast<const char*>(im.uv.data()), static_cast<std::streamsize>(im.uv.size()));
        }
    }
    // The numbers work out to a 30,000,000 bit/s peak, a 1,875,000 bit buffer and a GOP of 180
    // frames. The null output discards the result, so no disk write is timed.
    const std::string orden = fmt::format(
        "ffmpeg -loglevel error -y -f rawvideo -pix_fmt nv12 -s 1920x1080 -r {} -i {} -c:v libx264 -preset veryfast "
        "-tune zerolatency -b:v {} -maxrate {} -bufsize {} -g {} -bf 0 -f null -",
        kFps, crudo.string(), kBitrate, kBitrate / 2 * 3, kBitrate / 32 * 3, 3 * kFps);
    for (auto _ : s)
        if (std::system(orden.c_str()) != 0) s.SkipWithError("ffmpeg falló");
    fs::remove(crudo);
    s.counters["fps"] = benchmark::Counter(static_cast<double>(s.iterations() * kCuadros), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_codificar_1080p_ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kBloquesAac = 500;  // 10 s in the audio thread's 20 ms blocks

// One 20 ms block of 48 kHz stereo: 960 samples for each of two interleaved channels. The ramp
// runs from -8000 to 7996, which fits 16 bits, and the block number shifts its start: block 1
// begins at 7 * 4 - 8000 = -7972.
std::vector<std::int16_t> bloque_aac(int b) {
    std::vector<std::int16_t> r(960 * 2);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::int16_t>(((static_cast<int>(i) + b * 7) % 4000) * 4 - 8000);
    return r;
}

void BM_aac_10_s_backend(benchmark::State& s) {
    std::vector<std::vector<std::int16_t>> bloques;
    for (int b = 0; b < kBloquesAac; ++b) bloques.push_back(bloque_aac(b));
    for (auto _ : s) {
        auto aac = replay::editor::crear_codificador_aac();
        auto almacen = al::compartir(*al::crear(std::nullopt, 20 * kSeg));
        for (int b = 0; b < kBloquesAac; ++b)
            (void)replay::editor::codificar_audio(**aac, bloques[static_cast<std::size_t>(b)], b * 200'000, *almacen, 1);
    }
}
BENCHMARK(BM_aac_10_s_backend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_aac_10_s_ffmpeg(benchmark::State& s) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        s.SkipWithError("ffmpeg no está instalado");
        return;
    }
    const fs::path crudo = fs::temp_directory_path() / "kestrun_perf_aac.s16";
    {
        std::ofstream f(crudo, std::ios::binary);
        for (int b = 0; b < kBloquesAac; ++b) {
            auto bloque = bloque_aac(b);
            f.write(reinterpret_cast<const char*>(bloque.data()), static_cast<std::streamsize>(bloque.size() * 2));
        }
    }
    // Raw samples carry no header, so the format, rate and channel count given here must match
    // what bloque_aac produces.
    const std::string orden = fmt::format(
        "ffmpeg -loglevel error -y -f s16le -ar 48000 -ac 2 -i {} -c:a aac -b:a 160k -f null -", crudo.string());
    for (auto _ : s)
        if (std::system(orden.c_str()) != 0) s.SkipWithError("ffmpeg falló");
    fs::remove(crudo);
}
BENCHMARK(BM_aac_10_s_ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
