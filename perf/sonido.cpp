// The capture's sound: the audio thread's mixing and AAC for four sources on two tracks, as a
// share of one core over 10 s of sound; the real capture (source threads and audio thread) from a
// private PulseAudio server beside ffmpeg recording the same sources of the same server to AAC;
// and the microphone's suppressor per 10 ms frame.
// Needs pulseaudio, pulseaudio-utils, sox and ffmpeg; pin it (taskset) on a loaded machine.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "apoyo/pulse_privado.hpp"
#include "replay/almacen.hpp"
#include "replay/audio_limpieza.hpp"
#include "replay/audio_mezcla.hpp"
#include "replay/estado.hpp"

namespace {

namespace au = replay::audio;
namespace al = replay::almacen;

constexpr std::int64_t kTic = 200'000;  // 20 ms in 100 ns units
constexpr int kTics = 500;              // 10 s
constexpr int kSegundos = 10;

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

// ---- The real capture beside ffmpeg on one private server ----------------------------------

double cpu_propio() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Three players, each its own process, and a microphone fed at a real one's pace through the
// server's pipe source; ended and reaped when the object goes.
class Escena {
public:
    Escena(const apoyo::ServidorPulse& servidor, const std::array<std::filesystem::path, 3>& tonos) {
        for (const auto& t : tonos) reproductores_.push_back(apoyo::lanzar_programa({"paplay", "--latency-msec=20", t.string()}));
        // A paced writer in a child of its own, so its work never counts as the capture's.
        std::vector<std::int16_t> tono(2 * 48'000 * kSegundosEscena);
        for (std::size_t f = 0; f < tono.size() / 2; ++f)
            tono[2 * f] = tono[2 * f + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 500 * double(f) / 48'000));
        const auto fifo = servidor.fifo_micro();
        micro_ = fork();
        if (micro_ == 0) {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) _exit(1);
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            for (std::size_t i = 0; i + 960 <= tono.size(); i += 960) {
                if (::write(fd, tono.data() + i, 960 * 2) < 0) _exit(1);
                t.tv_nsec += 10'000'000;
                if (t.tv_nsec >= 1'000'000'000) {
                    t.tv_nsec -= 1'000'000'000;
                    ++t.tv_sec;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
            }
            _exit(0);
        }
        // Long enough for every stream to have connected before anything is counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    ~Escena() {
        for (pid_t p : reproductores_)
            if (p > 0) kill(p, SIGTERM);
        if (micro_ > 0) kill(micro_, SIGTERM);
        for (pid_t p : reproductores_)
            if (p > 0) waitpid(p, nullptr, 0);
        if (micro_ > 0) waitpid(micro_, nullptr, 0);
    }
    const std::vector<pid_t>& reproductores() const { return reproductores_; }
    static constexpr int kSegundosEscena = 16;

private:
    std::vector<pid_t> reproductores_;
    pid_t micro_ = -1;
};

struct Medida {
    double nucleo = 0;     // processor seconds per second of sound
    std::uint32_t fuentes_oidas = 0;
};

// The recorder's own: four source threads (the microphone and three programs, each by its pid)
// and the audio thread mixing them into two AAC tracks in the store, for kSegundos of sound.
Medida medir_propio(const apoyo::ServidorPulse& servidor, const std::array<std::filesystem::path, 3>& tonos) {
    Escena escena(servidor, tonos);
    replay::Grabador g;
    auto sonido = plataforma::sonido_pulse();
    const std::int64_t inicio = au::tiempo_mf();
    auto parar = std::make_shared<std::atomic<bool>>(false);
    std::vector<au::PeticionFuente> peticiones;
    const std::array<au::FuenteAudio, 4> tipos{au::FuenteAudio::Micro, au::FuenteAudio::Juego, au::FuenteAudio::Discord,
                                               au::FuenteAudio::Resto};
    for (std::size_t i = 0; i < 4; ++i) {
        au::PeticionFuente p;
        p.micro = i == 0;
        p.opcion = i != 0;  // the microphone without its clean-up: ffmpeg has none either
        p.pid = i == 0 ? 0 : static_cast<std::uint32_t>(escena.reproductores()[i - 1]);
        p.tipo = tipos[i];
        p.buffer = std::make_shared<au::BufferFuente>();
        p.parar = parar;
        p.inicio = inicio;
        p.sonido = sonido;
        peticiones.push_back(std::move(p));
    }
    au::ArranqueAudio a;
    a.pistas = {{{tipos[1], peticiones[1].buffer}, {tipos[2], peticiones[2].buffer}},
                {{tipos[0], peticiones[0].buffer}, {tipos[3], peticiones[3].buffer}}};
    a.parar = parar;
    a.almacen = al::compartir(*al::crear(std::nullopt, 30 * 10'000'000LL));
    a.inicio = inicio;
    a.grabador = &g;
    std::vector<std::thread> hilos;
    for (const auto& p : peticiones) hilos.emplace_back([&p] { au::hilo_fuente(p, nullptr); });
    hilos.emplace_back([&a] { au::hilo_audio(a); });
    // The streams of the programs are looked for four times a second: let every one be found.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (auto& n : g.niveles_audio) n.store(0);
    const double c0 = cpu_propio();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kSegundos));
    const double c1 = cpu_propio();
    const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    parar->store(true);
    for (auto& h : hilos) h.join();
    Medida m;
    m.nucleo = (c1 - c0) / pared;
    for (const auto& n : g.niveles_audio) m.fuentes_oidas += n.load() > 1000 ? 1 : 0;
    return m;
}

// ffmpeg with the same four inputs on the same server, mixed into two tracks of AAC at 160 kbit/s.
// The programs' sources are the output's monitor: ffmpeg cannot narrow one to a program.
double medir_ffmpeg(const apoyo::ServidorPulse& servidor, const std::array<std::filesystem::path, 3>& tonos,
                    bool una_entrada) {
    Escena escena(servidor, tonos);
    std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-nostdin"};
    const int entradas = una_entrada ? 1 : 4;
    for (int i = 0; i < entradas; ++i) {
        args.insert(args.end(), {"-f", "pulse", "-i", una_entrada || i > 0 ? "nulo.monitor" : "micro"});
    }
    if (!una_entrada)
        args.insert(args.end(), {"-filter_complex", "[1:a][2:a]amix=inputs=2[a];[0:a][3:a]amix=inputs=2[b]", "-map", "[a]",
                                 "-map", "[b]"});
    args.insert(args.end(), {"-t", std::to_string(kSegundos), "-c:a", "aac", "-b:a", "160k", "-f", "null", "-"});
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = apoyo::lanzar_programa(args, (servidor.carpeta() / "ffmpeg.log").string());
    if (pid < 0) return -1;
    int estado = 0;
    rusage u{};
    if (wait4(pid, &estado, 0, &u) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return -1;
    const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double c = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    return c / pared;
}

// Each iteration is one pair, in alternating order, so a load that changes over the run weighs on
// both sides alike. Counters: processor seconds per second for each side and their ratio; ffmpeg
// with the single monitor input and one track is shown too.
void BM_captura_cuatro_fuentes_contra_ffmpeg(benchmark::State& s) {
    if (std::system("command -v ffmpeg >/dev/null && command -v paplay >/dev/null && command -v sox >/dev/null") != 0)
        return s.SkipWithError("ffmpeg, paplay (pulseaudio-utils) o sox no están");
    apoyo::ServidorPulse servidor;
    if (!servidor.listo()) return s.SkipWithError(servidor.error().c_str());
    std::array<std::filesystem::path, 3> tonos;
    const std::array<int, 3> frecuencias{440, 1000, 2500};
    for (std::size_t i = 0; i < 3; ++i) {
        tonos[i] = servidor.carpeta() / fmt::format("tono{}.wav", i);
        if (apoyo::correr_programa({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tonos[i].string(), "synth",
                                    std::to_string(Escena::kSegundosEscena), "sine", std::to_string(frecuencias[i]),
                                    "vol", "0.3"}) != 0)
            return s.SkipWithError("sox falló");
    }
    double propio = 0, ffmpeg = 0, ffmpeg_una = 0, razon_peor = 0;
    std::uint32_t sin_sonido = 0;
    int vuelta = 0;
    for (auto _ : s) {
        Medida m;
        double f = 0;
        if (vuelta++ % 2 == 0) {
            m = medir_propio(servidor, tonos);
            f = medir_ffmpeg(servidor, tonos, false);
        } else {
            f = medir_ffmpeg(servidor, tonos, false);
            m = medir_propio(servidor, tonos);
        }
        const double f1 = medir_ffmpeg(servidor, tonos, true);
        if (f <= 0 || f1 <= 0) return s.SkipWithError("ffmpeg falló: mira ffmpeg.log en la carpeta del servidor");
        propio += m.nucleo;
        ffmpeg += f;
        ffmpeg_una += f1;
        razon_peor = std::max(razon_peor, m.nucleo / f);
        sin_sonido += 4 - std::min<std::uint32_t>(4, m.fuentes_oidas);
    }
    const double n = double(s.iterations());
    s.counters["propio"] = propio / n;
    s.counters["ffmpeg_4_en_2"] = ffmpeg / n;
    s.counters["ffmpeg_1"] = ffmpeg_una / n;
    s.counters["razon"] = propio / ffmpeg;
    s.counters["razon_peor"] = razon_peor;
    // Sources whose level never rose: a capture that heard nothing would be cheap for nothing.
    s.counters["mudas"] = sin_sonido;
}
BENCHMARK(BM_captura_cuatro_fuentes_contra_ffmpeg)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(4);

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
