// The screen capture's cost: 1280×720 at 30 fps copied from the X display in DISPLAY, the pointer
// drawn, scaled to NV12 and encoded with libx264, side by side with the ffmpeg command line's
// x11grab on the same size, rate and encoder settings. Both run while a painter keeps the screen
// changing. Counters: processor seconds per wall second, processor milliseconds per frame kept,
// and the frames lost: for ours, the deadlines between the first and the last stored picture that
// have none; for ffmpeg, the frames of its run it did not encode.
// Run under an X server of at least 1280×720: DISPLAY=:N perf_captura
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "replay/estado.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace {

constexpr int kSegundos = 5;
constexpr std::uint32_t kBitrate = 8'000'000;

double cpu(int quien) {
    rusage u{};
    getrusage(quien, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Keeps repainting a moving band so every frame holds something new.
class Pintor {
public:
    Pintor() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        hilo_ = std::thread([this] {
            for (int k = 0; !parar_; ++k) {
                const std::uint32_t color = 0x101010u * std::uint32_t(k % 15);
                xcb_gcontext_t gc = xcb_generate_id(c_);
                xcb_create_gc(c_, gc, raiz_, XCB_GC_FOREGROUND, &color);
                xcb_rectangle_t r{std::int16_t((k * 16) % 1280), 0, 64, 720};
                xcb_poly_fill_rectangle(c_, raiz_, gc, 1, &r);
                xcb_free_gc(c_, gc);
                xcb_flush(c_);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~Pintor() {
        parar_ = true;
        if (hilo_.joinable()) hilo_.join();
        xcb_disconnect(c_);
    }
    bool valido() const { return hilo_.joinable(); }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t raiz_ = 0;
    std::atomic<bool> parar_{false};
    std::thread hilo_;
};

// The top-left 1280×720 of the screen, with no game.
class Rectangulo720 final : public replay::ObjetivoCaptura {
public:
    replay::RespuestaObjetivo preguntar() override { return {false, 0, {0, 0, 1280, 720}}; }
};

void BM_captura_720p30_propia(benchmark::State& s) {
    Pintor pintor;
    if (!pintor.valido()) return s.SkipWithError("no X display in DISPLAY");
    double razon = 0, perdidos = 0, por_cuadro = 0, cuadros = 0;
    replay::Grabador grabador;
    for (auto _ : s) {
        replay::ArranqueCaptura a;
        a.peticion = {0, 0, false, 23, 1280, 720, 30, kBitrate, true, false, replay::codificador::Codec::H264};
        a.segundos = 30;
        const double c0 = cpu(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        auto h = replay::arrancar_grabador(grabador, a, std::make_shared<Rectangulo720>());
        if (!h) return s.SkipWithError(h.mensaje().c_str());
        std::this_thread::sleep_for(std::chrono::seconds(kSegundos));
        const auto celdas = (*h)->celdas;
        h->reset();
        const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double gastado = cpu(RUSAGE_SELF) - c0;
        razon = gastado / pared;
        auto g = celdas->almacen->cerrojo.bloquear();
        std::int64_t primero = 0, ultimo = 0;
        cuadros = 0;
        for (const auto& m : g->muestras) {
            if (m.pista != 0) continue;
            if (cuadros == 0) primero = m.tiempo;
            ultimo = m.tiempo;
            ++cuadros;
        }
        const double plazos = cuadros > 0 ? std::round(double(ultimo - primero) * 30.0 / 1e7) + 1 : 30.0 * kSegundos;
        perdidos = std::max(0.0, plazos - cuadros);
        por_cuadro = cuadros > 0 ? gastado * 1000.0 / cuadros : 0;
    }
    s.counters["cpu_por_segundo"] = razon;
    s.counters["cpu_ms_por_cuadro"] = por_cuadro;
    s.counters["cuadros"] = cuadros;
    s.counters["perdidos"] = perdidos;
}
BENCHMARK(BM_captura_720p30_propia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_captura_720p30_ffmpeg(benchmark::State& s) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return s.SkipWithError("ffmpeg no está instalado");
    const char* pantalla = std::getenv("DISPLAY");
    Pintor pintor;
    if (!pantalla || !pintor.valido()) return s.SkipWithError("no X display in DISPLAY");
    // The same settings the recording encoder gets: x264 veryfast, the mean bit rate, GOP of one
    // second, no B-frames.
    // Its progress report's last "frame=" is the number of frames it encoded.
    const std::string orden = fmt::format(
        "ffmpeg -loglevel error -nostats -progress pipe:1 -y -f x11grab -framerate 30 -video_size 1280x720 -t {} "
        "-i {} -c:v libx264 -preset veryfast -b:v {} -g 30 -bf 0 -f null -",
        kSegundos, pantalla, kBitrate);
    double razon = 0, perdidos = 0, por_cuadro = 0, cuadros = 0;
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
        perdidos = std::max(0.0, 30.0 * kSegundos - cuadros);
        por_cuadro = cuadros > 0 ? gastado * 1000.0 / cuadros : 0;
    }
    s.counters["cpu_por_segundo"] = razon;
    s.counters["cpu_ms_por_cuadro"] = por_cuadro;
    s.counters["cuadros"] = cuadros;
    s.counters["perdidos"] = perdidos;
}
BENCHMARK(BM_captura_720p30_ffmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
