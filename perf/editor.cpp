// The clip editor against the ffmpeg command line, side by side in one run: a plain export of
// 5 minutes out of a 10-minute 1080p60 clip against a stream copy of the same stretch (wall time,
// goal: at most 1.2 times ffmpeg's); the re-encoded mix of two 60 s tracks against ffmpeg's amix
// with AAC at 160 kbit/s (CPU time, goal: at most 1.2 times ffmpeg's); and opening a 2-hour clip
// for the editor against ffprobe listing every packet's time and flags (wall time, goal: at most
// ffprobe's). The long clips repeat one encoded stretch with moved times, so making them costs
// little but the disk. Skipped without ffmpeg.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/editor/abrir.hpp"
#include "replay/editor/exportar.hpp"
#include "replay/fmp4.hpp"
#include "replay/mkv.hpp"
#include "replay/sonido_clip.hpp"
#include "replay/superficies.hpp"

namespace {

namespace fs = std::filesystem;
namespace al = replay::almacen;
namespace co = replay::codificador;
namespace ed = replay::editor;

// Times and durations count ticks of 100 ns, so one second is 10,000,000 and a frame at 60 fps
// lasts 166,666 after integer division.
constexpr std::int64_t kSeg = 10'000'000;

bool hay_ffmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0; }

// User plus system seconds. RUSAGE_SELF covers all threads of this process; RUSAGE_CHILDREN covers
// children already waited for, as std::system has done when it returns. Both are running totals,
// so callers subtract two readings.
double cpu(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ahora() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Two seconds of testsrc2 through the recorder's H.264 encoder, with two tracks of AAC tones of
// the same length: the stretch the long clips repeat.
struct Tramo {
    std::vector<al::Muestra> muestras;
    std::vector<std::uint8_t> descripcion;
    std::shared_ptr<al::AlmacenCompartido> tienda;
};

// Pipes raw frames from ffmpeg into the encoder, adds two sound tracks to the same store, then
// takes the samples out together. An encoder that can't be created, a pipe that won't open or a
// missing description gives nullopt, which clips() turns into skipped benchmarks.
std::optional<Tramo> tramo(std::uint32_t ancho, std::uint32_t alto, std::uint32_t fps, std::uint32_t bitrate) {
    co::AjustesCodificador a;
    a.dispositivo = {co::Dispositivo::Tipo::Cpu, 0};
    a.ancho = ancho;
    a.alto = alto;
    a.fps = fps;
    a.bitrate = bitrate;
    auto e = co::crear_codificador(a);
    if (!e) return std::nullopt;
    const std::string orden = "ffmpeg -v error -f lavfi -i testsrc2=size=" + std::to_string(ancho) + "x" + std::to_string(alto) +
                              ":rate=" + std::to_string(fps) + " -frames:v " + std::to_string(2 * fps) + " -pix_fmt nv12 -f rawvideo -";
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return std::nullopt;
    Tramo t;
    t.tienda = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    // NV12 holds a full luma plane and a half-height interleaved chroma plane: 3/2 bytes a pixel,
    // or 3,110,400 bytes at 1920x1080.
    std::vector<std::uint8_t> cuadro(std::size_t(ancho) * alto * 3 / 2);
    for (std::uint32_t i = 0; i < 2 * fps && std::fread(cuadro.data(), 1, cuadro.size(), p) == cuadro.size(); ++i) {
        // The time comes from the index, not from adding up durations, so rounding doesn't pile
        // up: at 60 fps frame 60 lands on 10,000,000, where sixty steps of 166,666 would give
        // 9,999,960. The last field is true for the first frame alone, as each repeat has to start
        // on a key frame to decode by itself.
        co::CuadroNv12 c{i * kSeg / fps, kSeg / fps, cuadro.data(), int(ancho), cuadro.data() + std::size_t(ancho) * alto, int(ancho), i == 0};
        (void)ed::procesar_muestra(*e, c, *t.tienda, celda);
    }
    ::pclose(p);
    (void)ed::vaciar_codificador(*e, *t.tienda, celda);
    ed::cerrar_codificador(*e);
    if (!celda.bloquear()->descripcion) return std::nullopt;
    t.descripcion = *celda.bloquear()->descripcion;
    for (std::uint8_t pista : {1, 2}) {
        auto aac = ed::crear_codificador_aac();
        if (!aac) return std::nullopt;
        // Two seconds at 48 kHz, left and right interleaved: 96,000 pairs. Track 1 gets 440 Hz and
        // track 2 gets 1000 Hz; track 0 is the video.
        std::vector<std::int16_t> tono(2 * 96'000);
        for (std::size_t i = 0; i < 96'000; ++i)
            tono[2 * i] = tono[2 * i + 1] = std::int16_t(8000 * std::sin(2 * M_PI * (pista == 1 ? 440 : 1000) * double(i) / 48'000));
        if (!ed::comprimir_bloque(**aac, tono, 0, *t.tienda, pista)) return std::nullopt;
    }
    auto g = t.tienda->cerrojo.bloquear();
    t.muestras = al::sacar_muestras(*g);
    // Only whole packets of the stretch, so the copies never overlap.
    std::erase_if(t.muestras, [](const al::Muestra& m) { return m.tiempo + m.duracion > 2 * kSeg; });
    return t;
}

// `segundos` of the stretch repeated, as an MKV file.
bool clip_largo(const Tramo& t, const fs::path& ruta, std::int64_t segundos) {
    const auto clave = std::find_if(t.muestras.begin(), t.muestras.end(), [](const auto& m) { return m.pista == 0 && m.clave; });
    auto pista = replay::mkv::pista_desde_descripcion(t.descripcion, clave == t.muestras.end() ? nullptr : &*clave);
    if (!pista) return false;
    auto w = replay::mkv::abrir(ruta, *pista, {"Juego", "Micro"});
    if (!w) return false;
    std::vector<al::Muestra> lote;
    // Each round writes two seconds, so `segundos` has to be even: 600 gives 300 rounds, while 61
    // would give 30 and a 60 s file.
    for (std::int64_t r = 0; r < segundos / 2; ++r) {
        lote.clear();
        for (auto m : t.muestras) {
            m.tiempo += r * 2 * kSeg;
            lote.push_back(std::move(m));
        }
        // Samples of the three tracks are interleaved by time before writing. Sorting one round at
        // a time is enough, since nothing in it reaches past its two seconds; equal times keep the
        // order they had.
        std::stable_sort(lote.begin(), lote.end(), [](const auto& a, const auto& b) { return a.tiempo < b.tiempo; });
        if (!replay::mkv::escribir_muestra(*w, lote)) return false;
    }
    return replay::mkv::terminar(std::move(*w)).ok();
}

struct Clips {
    apoyo::CarpetaTemporal dir;
    fs::path diez_minutos, un_minuto, dos_horas;
    bool listo = false;
};

// The first caller pays for making the clips, before its timed loop starts. The outcome is kept,
// failures included, so later benchmarks neither retry nor encode again.
Clips& clips() {
    static Clips c;
    static const bool hecho = [] {
        if (!hay_ffmpeg()) return false;
        auto grande = tramo(1920, 1080, 60, 8'000'000);
        // The small picture keeps the two-hour file light: at 300 kbit/s its video comes to about
        // 270 MB, against about 600 MB for ten minutes at 8 Mbit/s.
        auto pequeno = tramo(640, 360, 30, 300'000);
        if (!grande || !pequeno) return false;
        c.diez_minutos = c.dir / "Juego" / "diez.mkv";
        c.un_minuto = c.dir / "Juego" / "uno.mkv";
        c.dos_horas = c.dir / "Juego" / "dos_horas.mkv";
        fs::create_directories(c.dir / "Juego");
        c.listo = clip_largo(*grande, c.diez_minutos, 600) && clip_largo(*pequeno, c.un_minuto, 60) &&
                  clip_largo(*pequeno, c.dos_horas, 7200);
        return c.listo;
    }();
    (void)hecho;
    return c;
}

void borrar_exportados() {
    std::error_code ec;
    fs::remove_all(clips().dir / "Juego" / "Clips", ec);
}

void BM_exportar_llano_frente_a_ffmpeg(benchmark::State& s) {
    if (!clips().listo) return s.SkipWithError("ffmpeg missing or the clips could not be made");
    ed::Exportar e;
    e.ruta = clips().diez_minutos.string();
    e.desde = 150;
    e.hasta = 450;
    e.pistas = {{true, 1}, {true, 1}};
    double nuestro = 0, suyo = 0;
    for (auto _ : s) {
        const double t0 = ahora();
        auto r = ed::exportar(e);
        nuestro = ahora() - t0;
        if (!r) return s.SkipWithError(r.mensaje().c_str());
        const fs::path copia = clips().dir / "copia.mkv";
        const double t1 = ahora();
        // -ss and -to stand before -i, so both are positions in the input and match `desde` and
        // `hasta`. -map 0 takes every stream; without it ffmpeg would keep one sound track of the
        // two.
        const std::string orden = "ffmpeg -v error -y -ss 150 -to 450 -i '" + e.ruta + "' -map 0 -c copy '" + copia.string() + "'";
        if (std::system(orden.c_str()) != 0) return s.SkipWithError("ffmpeg failed");
        suyo = ahora() - t1;
        fs::remove(copia);
        borrar_exportados();
    }
    s.counters["s_nuestro"] = nuestro;
    s.counters["s_ffmpeg"] = suyo;
    s.counters["razon"] = suyo > 0 ? nuestro / suyo : 0;  // goal: at most 1.2
}
// The benchmark's own time spans both programs and the deletions; the comparison is in the
// counters.
BENCHMARK(BM_exportar_llano_frente_a_ffmpeg)->Unit(benchmark::kSecond)->Iterations(1);

void BM_mezcla_frente_a_ffmpeg(benchmark::State& s) {
    if (!clips().listo) return s.SkipWithError("ffmpeg missing or the clips could not be made");
    ed::Exportar e;
    e.ruta = clips().un_minuto.string();
    e.desde = 0;
    e.hasta = 60;
    e.pistas = {{true, 1}, {true, 1}};
    // Asks for the two tracks as one, so the sound has to be encoded again; the plain export
    // leaves this unset.
    e.juntar = true;
    double nuestro = 0, suyo = 0;
    for (auto _ : s) {
        const double antes = cpu(RUSAGE_SELF);
        auto r = ed::exportar(e);
        nuestro = cpu(RUSAGE_SELF) - antes;
        if (!r) return s.SkipWithError(r.mensaje().c_str());
        // Already holds the CPU time of the ffmpeg runs that made the clips, hence the subtraction
        // below.
        const double hijos = cpu(RUSAGE_CHILDREN);
        const fs::path mezcla = clips().dir / "mezcla.mka";
        const std::string orden = "ffmpeg -v error -y -i '" + e.ruta + "' -filter_complex amix=inputs=2 -c:a aac -b:a 160k '" +
                                  mezcla.string() + "'";
        if (std::system(orden.c_str()) != 0) return s.SkipWithError("ffmpeg failed");
        suyo = cpu(RUSAGE_CHILDREN) - hijos;
        fs::remove(mezcla);
        borrar_exportados();
    }
    s.counters["cpu_s_nuestro"] = nuestro;
    s.counters["cpu_s_ffmpeg"] = suyo;
    s.counters["razon_cpu"] = suyo > 0 ? nuestro / suyo : 0;  // goal: at most 1.2
}
BENCHMARK(BM_mezcla_frente_a_ffmpeg)->Unit(benchmark::kSecond)->Iterations(1);

void BM_abrir_dos_horas_frente_a_ffprobe(benchmark::State& s) {
    if (!clips().listo) return s.SkipWithError("ffmpeg missing or the clips could not be made");
    double nuestro = 0, suyo = 0;
    for (auto _ : s) {
        // A new cache each round, so no opening can be answered from an earlier one.
        ed::UltimoClip cache;
        const double t0 = ahora();
        auto r = ed::abrir_en_editor(clips().dos_horas, cache);
        nuestro = ahora() - t0;
        if (!r) return s.SkipWithError(r.mensaje().c_str());
        benchmark::DoNotOptimize(r->claves.size());
        const double t1 = ahora();
        // The list has 216,000 video packets (7200 s at 30 fps) plus the sound; sending it to
        // /dev/null leaves terminal output out of the time.
        const std::string orden = "ffprobe -v error -show_entries packet=pts,flags -of csv '" + clips().dos_horas.string() + "' >/dev/null";
        if (std::system(orden.c_str()) != 0) return s.SkipWithError("ffprobe failed");
        suyo = ahora() - t1;
    }
    s.counters["s_nuestro"] = nuestro;
    s.counters["s_ffprobe"] = suyo;
    s.counters["razon"] = suyo > 0 ? nuestro / suyo : 0;  // goal: at most 1
}
BENCHMARK(BM_abrir_dos_horas_frente_a_ffprobe)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
