// Writing a clip: 30 s of 1920×1080 at 60 fps and 20 Mbit/s with one AAC track, from the replay
// store into a finished MKV or fragmented MP4, side by side with the ffmpeg command line copying
// that same clip (`ffmpeg -i <clip> -c copy`), which reads and writes the same samples. Goal: the
// clip write takes at most as long as the copy. Also the time from a clip order's thread taking
// the order to the user's notice, for the same 30 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "plataforma/notificaciones.hpp"
#include "replay/almacen.hpp"
#include "replay/clip.hpp"
#include "replay/estado.hpp"
#include "replay/fmp4.hpp"

namespace {

namespace al = replay::almacen;
namespace fs = std::filesystem;

// Times in the store are in units of 100 ns, so 10,000,000 make one second.
constexpr std::int64_t kSeg = 10'000'000;
constexpr int kFps = 60;
constexpr int kSegundos = 30;
constexpr std::uint64_t kBitrate = 20'000'000;

// Builds one video sample: a fixed header, longer for a key frame, padded with 0x5A to the size
// asked for. The std::max keeps resize from cutting the header, so a delta sample asked for with 3
// bytes still has its 5.
std::vector<std::uint8_t> muestra(bool clave, std::size_t largo) {
    std::vector<std::uint8_t> b;
    if (clave) b = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB, 0, 0, 1, 0x65};
    else b = {0, 0, 0, 1, 0x41};
    b.resize(std::max(largo, b.size()), 0x5A);
    return b;
}

// Holds the store filled with 30 s of samples, and the plain copy of them that clip() takes. The
// store has no time limit, so the first samples are still there when the last go in.
struct Clip {
    std::shared_ptr<al::AlmacenCompartido> almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    std::vector<std::uint8_t> descripcion;
    std::vector<al::Muestra> muestras;
    Clip() {
        const std::size_t medio = kBitrate / 8 / kFps;
        auto g = almacen->cerrojo.bloquear();
        // Each value is written as four bytes, lowest first, whatever the machine's own order:
        // 1920 (0x780) becomes 80 07 00 00, and the whole description is 16 bytes.
        for (std::uint32_t v : {27u, 1920u, 1080u, 0u})
            for (int i = 0; i < 4; ++i) descripcion.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        al::poner_descripcion(*g, descripcion);
        const std::vector<std::uint8_t> aac(427, 0x21);
        // 1,800 frames with a key frame every 120, that is, every 2 s. A delta frame takes 41,666
        // bytes and a key frame four times that. Start times are worked out from i rather than
        // added up, so rounding does not build up: frame 3 starts at 500,000, not at 3 × 166,666 =
        // 499,998.
        for (int i = 0; i < kSegundos * kFps; ++i) {
            const bool clave = i % (2 * kFps) == 0;
            (void)al::meter_muestra(*g, 0, i * kSeg / kFps, kSeg / kFps, clave, muestra(clave, clave ? medio * 4 : medio));
            if (i % 3 == 0) (void)al::meter_muestra(*g, 1, i * kSeg / kFps, 213'333, true, aac);
        }
    }
};

// Built on the first call and shared by the benchmarks here, which call it before their timed loop
// so that filling the store is not measured. The constructor has let go of the store's lock by the
// time the samples are copied out.
Clip& clip() {
    static Clip c;
    if (c.muestras.empty()) c.muestras = *al::copiar_ultimos(*c.almacen, al::kVentanaSinFin);
    return c;
}

// The name depends only on its two arguments, so each iteration writes over the same file and the
// disk does not fill up.
fs::path ruta(bool mkv, const char* que) {
    return fs::temp_directory_path() / fmt::format("kestrun_perf_clip_{}.{}", que, mkv ? "mkv" : "mp4");
}

void BM_clip_desde_almacen(benchmark::State& s) {
    const bool mkv = s.range(0) == 1;
    auto& c = clip();
    for (auto _ : s) {
        // A failed write returns at once, before fs::file_size below, which throws if the file is
        // missing.
        if (auto r = replay::fmp4::guardar_clip(ruta(mkv, "almacen"), c.descripcion, {"Juego"}, c.muestras, mkv); !r) {
            s.SkipWithError(r.mensaje().c_str());
            return;
        }
    }
    s.SetLabel(mkv ? "mkv" : "mp4");
    s.counters["MB"] = static_cast<double>(fs::file_size(ruta(mkv, "almacen"))) / 1e6;
}
BENCHMARK(BM_clip_desde_almacen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ffmpeg_copia(benchmark::State& s) {
    const bool mkv = s.range(0) == 1;
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        s.SkipWithError("ffmpeg no está instalado");
        return;
    }
    auto& c = clip();
    // The source file comes from the same writer and is made before the loop, so only the copy is
    // timed.
    if (auto r = replay::fmp4::guardar_clip(ruta(mkv, "origen"), c.descripcion, {"Juego"}, c.muestras, mkv); !r) {
        s.SkipWithError(r.mensaje().c_str());
        return;
    }
    // -y lets later iterations replace the copy left by the first, and -map 0 takes all the
    // streams instead of ffmpeg's own choice.
    const std::string orden = fmt::format("ffmpeg -loglevel quiet -y -i '{}' -map 0 -c copy '{}'", ruta(mkv, "origen").string(),
                                          ruta(mkv, "copia").string());
    for (auto _ : s) {
        if (std::system(orden.c_str()) != 0) {
            s.SkipWithError("ffmpeg falló");
            return;
        }
    }
    s.SetLabel(mkv ? "mkv" : "mp4");
}
// The work happens in a child process, which this process's CPU time leaves out, so wall time is
// the figure to compare.
BENCHMARK(BM_ffmpeg_copia)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes the place of the desktop notices and keeps the last text, the one sign the benchmark has
// of how the clip went.
class Avisos final : public plataforma::Notificaciones {
public:
    nucleo::Resultado<void> mostrar(const std::string&, const std::string& cuerpo) override {
        ultimo = cuerpo;
        return nucleo::hecho();
    }
    std::string ultimo;
};

void BM_clip_ya_hasta_el_aviso(benchmark::State& s) {
    auto& c = clip();
    auto avisos = std::make_shared<Avisos>();
    plataforma::fijar_notificaciones(avisos);
    replay::Grabador g;
    replay::PedidoClip p;
    p.carpeta = fs::temp_directory_path() / "kestrun_perf_clips";
    p.nombre = "Juego";
    p.pistas = {"Juego"};
    p.almacen = c.almacen;
    p.tipos_audio = std::make_shared<replay::audio::InfoCodecs>(
        std::vector<std::optional<std::vector<std::uint8_t>>>{std::vector<std::uint8_t>{1}});
    p.juego = "Juego";
    p.segundos = kSegundos;
    for (auto _ : s) {
        p.mkv = s.range(0) == 1;
        // Called directly on this thread, not started as one, so the timing ends when it returns.
        // The check below relies on the notice having been given by then.
        replay::hilo_clip(g, p);
        s.PauseTiming();
        if (avisos->ultimo.rfind("Clip guardado", 0) != 0) s.SkipWithError(avisos->ultimo.c_str());
        std::error_code ec;
        // Removed with the clock stopped, so clips of some 77 MB do not pile up between
        // iterations. The error_code form does not throw if the removal fails.
        fs::remove_all(p.carpeta, ec);
        s.ResumeTiming();
    }
    s.SetLabel(s.range(0) == 1 ? "mkv" : "mp4");
    plataforma::fijar_notificaciones(nullptr);
}
BENCHMARK(BM_clip_ya_hasta_el_aviso)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
