// Vertical re-encoding of a 60 s 1920×1080 60 fps clip against the ffmpeg command line doing the
// same crop, bilinear scale and x264 encode (CPU time, goal: at most 1.15 times ffmpeg's), the
// scaler's time per frame, and writing the clip's samples as live fragments in memory against
// ffmpeg's HLS muxer copying the same stream (goal: at most ffmpeg's time). Skipped without ffmpeg.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/fmp4.hpp"
#include "replay/leer_clip.hpp"
#include "replay/superficies.hpp"
#include "replay/vertical.hpp"

namespace {

namespace al = replay::almacen;
namespace co = replay::codificador;
namespace ed = replay::editor;
namespace ve = replay::vertical;

// One second in 100 ns ticks, the unit of the sample times below.
constexpr std::int64_t kSeg = 10'000'000;
constexpr int kFps = 60;
// Comes to 3600, the count also written in the ffmpeg command in `preparar`; the two have to
// change together.
constexpr int kCuadros = 60 * kFps;

bool hay_ffmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// User plus system seconds so far, so callers subtract two readings. `RUSAGE_CHILDREN` covers only
// children already waited for, which `std::system` does before returning.
double cpu(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The clip, made once: testsrc2 pictures piped from ffmpeg into the recorder's H.264 encoder and
// its MKV writer (the raw pictures would take 11 GB on disk).
struct Clip {
    // Members are destroyed in reverse order, so the opened clip goes before the folder that holds
    // its file.
    apoyo::CarpetaTemporal dir;
    std::optional<ed::ClipAbierto> abierto;
    std::filesystem::path ruta;
};

// Any failure returns with `abierto` empty, which is what the benchmarks test before using the
// clip.
void preparar(Clip& r) {
    r.ruta = r.dir / "fuente.mkv";
    co::AjustesCodificador a;
    a.dispositivo = {co::Dispositivo::Tipo::Cpu, 0};
    a.ancho = 1920;
    a.alto = 1080;
    a.fps = kFps;
    a.bitrate = 20'000'000;
    auto e = co::crear_codificador(a);
    if (!e) return;
    // Size, rate and pixel format must match the encoder settings above and the buffer below, as
    // raw video carries no header to check them against.
    FILE* p = ::popen("ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=60 -frames:v 3600 -pix_fmt nv12 -f rawvideo -", "r");
    if (!p) return;
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    // NV12 takes one and a half bytes a pixel: 3,110,400 bytes a picture.
    std::vector<std::uint8_t> cuadro(1920 * 1080 * 3 / 2);
    // A short read ends the loop, so a partial picture is never encoded.
    for (int i = 0; i < kCuadros && std::fread(cuadro.data(), 1, cuadro.size(), p) == cuadro.size(); ++i) {
        // `kSeg` is 64-bit, which the product needs: 3599 × 10,000,000 does not fit in 32 bits.
        // Chroma starts right after the 2,073,600 luma bytes.
        co::CuadroNv12 c{i * kSeg / kFps, kSeg / kFps, cuadro.data(), 1920, cuadro.data() + 1920 * 1080, 1920, i == 0};
        (void)ed::procesar_muestra(*e, c, *almacen, celda);
    }
    ::pclose(p);
    (void)ed::vaciar_codificador(*e, *almacen, celda);
    ed::cerrar_codificador(*e);
    if (!celda.bloquear()->descripcion) return;
    if (!replay::fmp4::guardar_clip(r.ruta, *celda.bloquear()->descripcion, {},
                                    *al::copiar_ultimos(*almacen, al::kVentanaSinFin), true))
        return;
    if (auto a2 = ed::abrir_clip(r.ruta)) r.abierto = std::move(*a2);
}

Clip& clip() {
    static Clip c;
    // The comma expression runs `preparar` inside a static's initialisation, hence only once.
    // `hecho` becomes true even when preparation failed, so a failed clip is not tried again.
    static const bool hecho = (preparar(c), true);
    (void)hecho;
    return c;
}

void BM_vertical_frente_a_ffmpeg(benchmark::State& s) {
    if (!hay_ffmpeg() || !clip().abierto) return s.SkipWithError("ffmpeg missing or the clip could not be made");
    const auto& c = *clip().abierto;
    ve::Entrada e;
    e.codec = c.codec;
    e.privado = c.privado;
    e.ancho = c.ancho;
    e.alto = c.alto;
    // Only track 0 goes to the re-encoder.
    for (const auto& m : c.muestras)
        if (m.pista == 0) e.muestras.push_back(m);
    e.fin = 60 * kSeg;
    // Centres the crop, as ffmpeg's command does: 606 columns starting at 656 leave 656 on the
    // left and 658 on the right.
    e.vertical = 0.5;
    double nuestro = 0, suyo = 0;
    for (auto _ : s) {
        // Counts every thread of this process, so spreading the work over cores does not lower the
        // figure.
        const double antes = cpu(RUSAGE_SELF);
        auto r = ve::pasar_a_vertical(e);
        nuestro = cpu(RUSAGE_SELF) - antes;
        if (!r) return s.SkipWithError(r.mensaje().c_str());
        const double hijos = cpu(RUSAGE_CHILDREN);
        const std::string orden = "ffmpeg -v error -threads 0 -i '" + clip().ruta.string() +
                                  "' -vf crop=606:1080:656:0,scale=1080:1920:flags=bilinear -c:v libx264 -preset veryfast "
                                  "-b:v 12M -bf 0 -f null -";
        if (std::system(orden.c_str()) != 0) return s.SkipWithError("ffmpeg failed");
        suyo = cpu(RUSAGE_CHILDREN) - hijos;
    }
    s.counters["cpu_s_nuestro"] = nuestro;
    s.counters["cpu_s_ffmpeg"] = suyo;
    // A zero reading for ffmpeg gives a ratio of 0 instead of a division by zero.
    s.counters["razon_cpu"] = suyo > 0 ? nuestro / suyo : 0;  // goal: at most 1.15
}
// The loop overwrites both times on each pass, so the counters describe the last one; here there
// is just one.
BENCHMARK(BM_vertical_frente_a_ffmpeg)->Unit(benchmark::kSecond)->Iterations(1);

void BM_escalar_cuadro_1080p(benchmark::State& s) {
    // The buffer has 1088 luma rows, 1080 rounded up to a multiple of 16, followed by 540 chroma
    // rows.
    const ve::Disposicion d{1920, 1088, 1920, 1080};
    std::vector<std::uint8_t> cuadro(1920 * 1088 + 1920 * 540);
    for (std::size_t i = 0; i < cuadro.size(); ++i) cuadro[i] = static_cast<std::uint8_t>(i * 7);
    // Built outside the loop, as is the output buffer, so only the scaling itself is timed.
    const auto esc = ve::crear_escalador(ve::ventana_recorte(1920, 1080, 0.5), 1080);
    std::vector<std::uint8_t> salida(ve::kBytesCuadro);
    for (auto _ : s) {
        ve::escalar(esc, cuadro, d, salida);
        benchmark::DoNotOptimize(salida.data());
    }
    s.SetItemsProcessed(s.iterations());  // frames
}
BENCHMARK(BM_escalar_cuadro_1080p)->Unit(benchmark::kMillisecond);

// Compares wall time, not CPU time. Our samples are already in memory, while ffmpeg's figure
// includes starting the process, reading the MKV and writing its segments.
void BM_fragmentos_frente_a_ffmpeg(benchmark::State& s) {
    if (!hay_ffmpeg() || !clip().abierto) return s.SkipWithError("ffmpeg missing or the clip could not be made");
    const auto& c = *clip().abierto;
    replay::mkv::PistaVideo pista{c.privado, c.ancho, c.alto, c.codec};
    double nuestro = 0, suyo = 0;
    for (auto _ : s) {
        auto inicio = std::chrono::steady_clock::now();
        auto w = replay::fmp4::abrir_fragmentos(pista, {});
        (void)w.salida.sacar();
        std::size_t bytes = 0;
        std::vector<al::Muestra> lote;
        for (std::size_t i = 0; i < c.muestras.size(); ++i) {
            lote.push_back(c.muestras[i]);
            // Batches hold 60 samples, and the last takes whatever remains. For 3600 video samples
            // that makes 60 fragments of one second, in line with ffmpeg's `-hls_time 1`.
            if (lote.size() == kFps || i + 1 == c.muestras.size()) {
                if (!replay::fmp4::escribir_fragmento(w, lote)) return s.SkipWithError("a batch could not be written");
                // Taking the bytes after each batch empties the writer, so the whole clip does not
                // pile up in its output.
                bytes += w.salida.sacar().size();
                lote.clear();
            }
        }
        benchmark::DoNotOptimize(bytes);
        nuestro = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        // A new folder for each pass, made before the clock restarts so that its creation is not
        // charged to ffmpeg.
        apoyo::CarpetaTemporal hls;
        inicio = std::chrono::steady_clock::now();
        const std::string orden = "ffmpeg -v error -i '" + clip().ruta.string() + "' -c copy -f hls -hls_segment_type fmp4 -hls_time 1 '" +
                                  (hls / "index.m3u8").string() + "'";
        if (std::system(orden.c_str()) != 0) return s.SkipWithError("ffmpeg failed");
        suyo = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    }
    s.counters["s_nuestro"] = nuestro;
    s.counters["s_ffmpeg"] = suyo;
    s.counters["razon"] = suyo > 0 ? nuestro / suyo : 0;  // goal: at most 1
}
BENCHMARK(BM_fragmentos_frente_a_ffmpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
