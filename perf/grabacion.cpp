// The recording writer's sustained throughput: 30 s of 1920×1080 at 60 fps and 20 Mbit/s with one
// AAC track, handed to the writer thread half a second at a time as the capture would (the clock
// is the fake one, so only the writing is timed), into MKV or fragmented MP4; side by side with
// the ffmpeg command line copying the same samples (`ffmpeg -i <file> -c copy`). Goal: the
// recording keeps up at least as fast as the copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "nucleo/reloj.hpp"
#include "replay/almacen.hpp"
#include "replay/estado.hpp"
#include "replay/fmp4.hpp"
#include "replay/grabacion.hpp"

namespace {

namespace al = replay::almacen;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Times are in units of 100 ns, ten million to the second. Multiplying before dividing by the
// frame rate keeps rounding from building up: frame 1 falls at 166,666 and frame 60 at exactly
// 10,000,000.
constexpr std::int64_t kSeg = 10'000'000;
constexpr int kFps = 60;
constexpr int kSegundos = 30;
constexpr std::uint64_t kBitrate = 20'000'000;

std::vector<std::uint8_t> muestra(bool clave, std::size_t largo) {
    std::vector<std::uint8_t> b;
    if (clave) b = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB, 0, 0, 1, 0x65};
    else b = {0, 0, 0, 1, 0x41};
    // The larger of the two lengths is used, so a small request pads nothing and never cuts the
    // prefix.
    b.resize(std::max(largo, b.size()), 0x5A);
    return b;
}

// The samples are generated once and copied out of the store, so the recording and the ffmpeg copy
// work on the same data.
struct Fuente {
    std::shared_ptr<al::AlmacenCompartido> almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    std::vector<std::uint8_t> descripcion;
    std::vector<al::Muestra> muestras;
    Fuente() {
        // 20,000,000 / 8 / 60 gives 41,666 bytes for an ordinary frame.
        const std::size_t medio = kBitrate / 8 / kFps;
        auto g = almacen->cerrojo.bloquear();
        // Each value is laid out as four bytes, lowest first: 1920 becomes 80 07 00 00 in
        // hexadecimal. The four values make 16 bytes.
        for (std::uint32_t v : {27u, 1920u, 1080u, 0u})
            for (int i = 0; i < 4; ++i) descripcion.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        al::poner_descripcion(*g, descripcion);
        const std::vector<std::uint8_t> aac(427, 0x21);
        for (int i = 0; i < kSegundos * kFps; ++i) {
            // One key frame every 120 frames, or 2 s, which makes 15 among the 1,800. Being four
            // times as large, they raise the real video rate to about 20.5 Mbit/s.
            const bool clave = i % (2 * kFps) == 0;
            (void)al::meter_muestra(*g, 0, i * kSeg / kFps, kSeg / kFps, clave, muestra(clave, clave ? medio * 4 : medio));
            if (i % 3 == 0) (void)al::meter_muestra(*g, 1, i * kSeg / kFps, 213'333, true, aac);
        }
        muestras.assign(g->muestras.begin(), g->muestras.end());
    }
};

Fuente& fuente() {
    static Fuente f;
    return f;
}

// The tag keeps the recording, ffmpeg's source and its copy in separate files, so ffmpeg never
// reads and writes the same path.
fs::path ruta(bool mkv, const char* que) {
    return fs::temp_directory_path() / fmt::format("kestrun_perf_grabacion_{}.{}", que, mkv ? "mkv" : "mp4");
}

// One whole recording; false with the writer's error in `error`.
bool grabar(bool mkv, std::string& error) {
    nucleo::reloj::RelojFalso reloj;
    auto& f = fuente();
    // Every recording gets a store of its own that starts without samples; the source's store is
    // left untouched. The description goes in before the writer starts.
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    almacen->cerrojo.bloquear()->descripciones[0] = f.descripcion;
    replay::Grabador g;
    std::error_code ec;
    fs::remove(ruta(mkv, "grabacion"), ec);
    replay::PedidoGrabacion p;
    p.ruta = ruta(mkv, "grabacion");
    p.pistas = {"Juego"};
    p.almacen = almacen;
    p.tipos_audio = std::make_shared<replay::audio::InfoCodecs>(
        std::vector<std::optional<std::vector<std::uint8_t>>>{std::vector<std::uint8_t>{1}});
    p.mkv = mkv;
    auto r = replay::empezar_grabacion(g, std::move(p), "Juego");
    if (!r) {
        error = r.mensaje();
        return false;
    }
    std::size_t i = 0;
    // Sixty rounds of half a second, with i carrying on from one to the next. The first takes
    // times below 5,000,000: video frames 0 to 29 and 10 audio samples.
    for (std::int64_t hasta = kSeg / 2; hasta <= kSegundos * kSeg; hasta += kSeg / 2) {
        reloj->aguardar_esperas_de(500ms);
        {
            // The inner block releases the lock before the clock advances, so the writer can take
            // it as soon as it wakes.
            auto a = almacen->cerrojo.bloquear();
            for (; i < f.muestras.size() && f.muestras[i].tiempo < hasta; ++i) a->captura->push_back(f.muestras[i]);
        }
        reloj->avanzar(500ms);
    }
    // The last batch was handed over just before the final advance; this wait comes ahead of the
    // stop flag so that the batch is dealt with first.
    reloj->aguardar_esperas_de(500ms);
    r->parar->store(true);
    r->hilo.parar();
    auto res = r->resultado->bloquear();
    // Two levels are checked: an empty optional means that no outcome was left, a filled one may
    // still hold an error.
    if (!*res || !**res) {
        error = *res ? (*res)->mensaje() : "sin resultado";
        return false;
    }
    return true;
}

void BM_grabacion(benchmark::State& s) {
    const bool mkv = s.range(0) == 1;
    // Builds the shared samples here, outside the timed loop.
    fuente();
    std::string error;
    for (auto _ : s)
        if (!grabar(mkv, error)) {
            s.SkipWithError(error.c_str());
            return;
        }
    s.SetLabel(mkv ? "mkv" : "mp4");
    // Measures the file of the last iteration, since each recording removes the one before. The
    // samples alone come to about 77.1 MB; the container adds the rest.
    s.counters["MB"] = static_cast<double>(fs::file_size(ruta(mkv, "grabacion"))) / 1e6;
}
// Real time is needed because the writing happens on another thread, whose work the calling
// thread's processor time would miss.
BENCHMARK(BM_grabacion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ffmpeg_copia_grabacion(benchmark::State& s) {
    const bool mkv = s.range(0) == 1;
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        s.SkipWithError("ffmpeg no está instalado");
        return;
    }
    auto& f = fuente();
    // The source file is written once, before the loop, so only the ffmpeg command is timed.
    if (auto r = replay::fmp4::guardar_clip(ruta(mkv, "origen"), f.descripcion, {"Juego"}, f.muestras, mkv); !r) {
        s.SkipWithError(r.mensaje().c_str());
        return;
    }
    // -y lets each iteration overwrite the previous copy, and -map 0 takes every stream instead of
    // ffmpeg's own selection. Process start-up is part of the measured time.
    const std::string orden = fmt::format("ffmpeg -loglevel quiet -y -i '{}' -map 0 -c copy '{}'", ruta(mkv, "origen").string(),
                                          ruta(mkv, "copia").string());
    for (auto _ : s)
        if (std::system(orden.c_str()) != 0) {
            s.SkipWithError("ffmpeg falló");
            return;
        }
    s.SetLabel(mkv ? "mkv" : "mp4");
}
BENCHMARK(BM_ffmpeg_copia_grabacion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
