// The screen capture's cost at the recorder's defaults: 1920×1080 at 60 fps (and at 30 fps) copied
// from the X display in DISPLAY, the pointer drawn, converted to NV12 and encoded with libx264 at
// the default settings' bit rate, side by side with the ffmpeg command line's x11grab on the same
// size, rate and encoder settings, on the same cores (both inherit this process's affinity). The
// two take turns, twice, in one run, while a painter keeps the whole screen changing. Counters:
// frames kept of the frames due (from the first kept frame to the last for ours, the rate times
// `-t` for ffmpeg, so neither counts its start-up), processor milliseconds
// per frame kept, processor seconds per wall second, and the gaps of more than 0.1 s between kept
// frames (ffmpeg's read by ffprobe from the file it writes); for ours also where the time went and where the frames were lost (the recorder's own
// counters: deadlines skipped while late, frames given up while the encoder was busy).
// Run under an X server of 1920×1080: xvfb-run -a -s '-screen 0 1920x1080x24' perf_captura
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "replay/ajustes.hpp"
#include "replay/calculo.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace {

constexpr int kSegundos = 10;
constexpr int kAncho = 1920, kAlto = 1080;

// The bit rate the recorder picks for this size and rate with its settings left as they are.
std::uint32_t bitrate(std::uint32_t fps) { return replay::bitrate_de_ajustes(replay::Ajustes{}, kAncho, kAlto, fps, "h264"); }

double cpu(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Keeps repainting the screen so every frame holds something new.
class Pintor {
public:
    Pintor() {
        // The server resets when the last client of the previous benchmark leaves; a connection
        // made meanwhile is refused, so a few tries.
        for (int i = 0; i < 40; ++i) {
            c_ = xcb_connect(nullptr, nullptr);
            if (!xcb_connection_has_error(c_)) break;
            xcb_disconnect(c_);
            c_ = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!c_) return;
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        hilo_ = std::thread([this] {
            // A band sweeping the screen and a shower of small tiles of every colour: content an
            // encoder has to work for, as a game gives it, not flat fills it skips.
            std::uint32_t azar = 12345;
            auto siguiente = [&] { return azar = azar * 1664525u + 1013904223u; };
            xcb_gcontext_t gc = xcb_generate_id(c_);
            const std::uint32_t negro = 0;
            xcb_create_gc(c_, gc, raiz_, XCB_GC_FOREGROUND, &negro);
            for (int k = 0; !parar_; ++k) {
                std::uint32_t color = 0x101010u * std::uint32_t(k % 15);
                xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &color);
                xcb_rectangle_t banda{std::int16_t((k * 24) % kAncho), 0, 96, kAlto};
                xcb_poly_fill_rectangle(c_, raiz_, gc, 1, &banda);
                for (int t = 0; t < 400; ++t) {
                    color = siguiente() >> 8;
                    xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &color);
                    const std::uint32_t v = siguiente();
                    xcb_rectangle_t r{std::int16_t(v % kAncho), std::int16_t((v >> 16) % kAlto), 24, 24};
                    xcb_poly_fill_rectangle(c_, raiz_, gc, 1, &r);
                }
                xcb_flush(c_);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            xcb_free_gc(c_, gc);
        });
    }
    ~Pintor() {
        parar_ = true;
        if (hilo_.joinable()) hilo_.join();
        if (c_) xcb_disconnect(c_);
    }
    bool valido() const { return hilo_.joinable(); }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t raiz_ = 0;
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

// How evenly the frames kept are spread: where the machine cannot keep the rate, a gap of more
// than 0.1 s says little once fewer than ten frames a second can be made at all; the longest gap
// and the gaps of more than twice the mean say whether the losses came one by one or in runs.
struct Rafagas {
    double maximo_ms = 0, sobre_doble = 0;
};
Rafagas medir_rafagas(const std::vector<double>& segundos) {
    Rafagas r;
    if (segundos.size() < 2) return r;
    const double media = (segundos.back() - segundos.front()) / double(segundos.size() - 1);
    for (std::size_t i = 1; i < segundos.size(); ++i) {
        const double d = segundos[i] - segundos[i - 1];
        r.maximo_ms = std::max(r.maximo_ms, d * 1000.0);
        if (d > 2 * media) ++r.sobre_doble;
    }
    return r;
}
void poner_rafagas(benchmark::State& s, const Rafagas& r) {
    s.counters["hueco_maximo_ms"] = r.maximo_ms;
    s.counters["huecos_sobre_doble_media"] = r.sobre_doble;
}

// The whole 1920×1080 screen, with no game.
class Pantalla1080 final : public replay::ObjetivoCaptura {
public:
    replay::RespuestaObjetivo preguntar() override { return {false, 0, {0, 0, kAncho, kAlto}}; }
};

void BM_captura_propia(benchmark::State& s) {
    const auto fps = static_cast<std::uint32_t>(s.range(0));
    Pintor pintor;
    if (!pintor.valido()) return s.SkipWithError("no X display in DISPLAY");
    double razon = 0, por_cuadro = 0, cuadros = 0, debidos = 0, huecos = 0;
    double copia = 0, conversion = 0, codificador = 0, saltados = 0, ocupados = 0;
    Rafagas rafagas;
    replay::Grabador grabador;
    for (auto _ : s) {
        replay::ArranqueCaptura a;
        a.peticion = {0, 0, false, 23, kAncho, kAlto, fps, bitrate(fps), true, false, replay::codificador::Codec::H264};
        a.segundos = 30;
        const double c0 = cpu(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        auto h = replay::arrancar_grabador(grabador, a, std::make_shared<Pantalla1080>());
        if (!h) return s.SkipWithError(h.mensaje().c_str());
        std::this_thread::sleep_for(std::chrono::seconds(kSegundos));
        const auto celdas = (*h)->celdas;
        h->reset();
        const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double gastado = cpu(RUSAGE_SELF) - c0;
        razon = gastado / pared;
        auto g = celdas->almacen->cerrojo.bloquear();
        std::optional<std::int64_t> antes, primero;
        std::vector<double> tiempos;
        cuadros = huecos = 0;
        for (const auto& m : g->muestras) {
            if (m.pista != 0) continue;
            if (antes && m.tiempo - *antes > 1'000'000) ++huecos;
            if (!primero) primero = m.tiempo;
            antes = m.tiempo;
            tiempos.push_back(double(m.tiempo) / 1e7);
            ++cuadros;
        }
        rafagas = medir_rafagas(tiempos);
        // From its first picture to its last, as ffmpeg's count starts at its first grab.
        debidos = primero ? std::round(double(*antes - *primero) * fps / 1e7) + 1 : double(fps) * kSegundos;
        por_cuadro = cuadros > 0 ? gastado * 1000.0 / cuadros : 0;
        const auto& k = celdas->contadores;
        const double n = std::max<double>(1, double(k.codificados.load() + k.rechazados.load()));
        copia = double(k.us_copia.load()) / 1000.0 / n;
        conversion = double(k.us_conversion.load()) / 1000.0 / n;
        codificador = double(k.us_codificador.load()) / 1000.0 / n;
        saltados = double(k.saltados.load());
        ocupados = double(k.ocupados.load());
    }
    s.SetLabel(fmt::format("{}p{}", kAlto, fps));
    s.counters["guardados"] = cuadros;
    s.counters["debidos"] = debidos;
    s.counters["guardados_de_debidos"] = debidos > 0 ? cuadros / debidos : 0;
    s.counters["cpu_ms_por_cuadro"] = por_cuadro;
    s.counters["cpu_por_segundo"] = razon;
    s.counters["huecos_0_1s"] = huecos;
    poner_rafagas(s, rafagas);
    s.counters["ms_copia"] = copia;
    s.counters["ms_conversion"] = conversion;
    s.counters["ms_codificador"] = codificador;
    s.counters["saltados"] = saltados;
    s.counters["ocupados"] = ocupados;
}

void BM_captura_ffmpeg(benchmark::State& s) {
    const auto fps = static_cast<std::uint32_t>(s.range(0));
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return s.SkipWithError("ffmpeg no está instalado");
    const char* pantalla = std::getenv("DISPLAY");
    Pintor pintor;
    if (!pantalla || !pintor.valido()) return s.SkipWithError("no X display in DISPLAY");
    // The recording encoder's settings: x264 veryfast, the mean bit rate, a key frame every
    // second, no B-frames. Its progress report's last "frame=" is the number of frames it encoded
    // (the null output takes them as they come: nothing is duplicated to fill the rate).
    apoyo::CarpetaTemporal carpeta;
    const auto archivo = (carpeta / "ffmpeg.mkv").string();
    const std::string orden = fmt::format(
        "ffmpeg -loglevel error -nostats -progress pipe:1 -y -f x11grab -framerate {} -video_size {}x{} -t {} "
        "-i {} -c:v libx264 -preset veryfast -b:v {} -g {} -bf 0 -f matroska '{}'",
        fps, kAncho, kAlto, kSegundos, pantalla, bitrate(fps), fps, archivo);
    double razon = 0, por_cuadro = 0, cuadros = 0, debidos = 0, huecos = 0;
    Rafagas rafagas;
    for (auto _ : s) {
        const double c0 = cpu(RUSAGE_CHILDREN);
        const auto t0 = std::chrono::steady_clock::now();
        FILE* f = ::popen(orden.c_str(), "r");
        if (!f) return s.SkipWithError("ffmpeg no arranca");
        char linea[256];
        cuadros = 0;
        while (std::fgets(linea, sizeof linea, f))
            if (std::strncmp(linea, "frame=", 6) == 0) cuadros = std::atof(linea + 6);
        if (::pclose(f) != 0) return s.SkipWithError("ffmpeg falló");
        const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double gastado = cpu(RUSAGE_CHILDREN) - c0;
        razon = gastado / pared;
        // Its own length, not the process's: start-up before the first grab is not counted against it.
        debidos = double(fps) * kSegundos;
        // The file's frame times, as ffprobe reads them (its grabs carry the time they were made).
        huecos = 0;
        FILE* p = ::popen(("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 '" + archivo + "'").c_str(), "r");
        if (!p) return s.SkipWithError("ffprobe no arranca");
        std::optional<double> antes;
        std::vector<double> tiempos;
        while (std::fgets(linea, sizeof linea, p)) {
            const double t = std::atof(linea);
            if (antes && t - *antes > 0.1) ++huecos;
            antes = t;
            tiempos.push_back(t);
        }
        ::pclose(p);
        rafagas = medir_rafagas(tiempos);
        por_cuadro = cuadros > 0 ? gastado * 1000.0 / cuadros : 0;
    }
    s.SetLabel(fmt::format("{}p{}", kAlto, fps));
    s.counters["guardados"] = cuadros;
    s.counters["debidos"] = debidos;
    s.counters["guardados_de_debidos"] = debidos > 0 ? cuadros / debidos : 0;
    s.counters["cpu_ms_por_cuadro"] = por_cuadro;
    s.counters["cpu_por_segundo"] = razon;
    s.counters["huecos_0_1s"] = huecos;
    poner_rafagas(s, rafagas);
}

// In turns, so a change in the machine's load falls on both alike.
BENCHMARK(BM_captura_propia)->Name("ronda1/propia")->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_captura_ffmpeg)->Name("ronda1/ffmpeg")->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_captura_propia)->Name("ronda1/propia")->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_captura_ffmpeg)->Name("ronda1/ffmpeg")->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_captura_ffmpeg)->Name("ronda2/ffmpeg")->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_captura_propia)->Name("ronda2/propia")->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_captura_ffmpeg)->Name("ronda2/ffmpeg")->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_captura_propia)->Name("ronda2/propia")->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
