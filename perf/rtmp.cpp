// Live publishing to nginx's RTMP module, side by side in one run: 60 s of a 20 Mbit/s H.264 and
// AAC stream handed to the publisher at its own pace (as the encoders would) against
// `ffmpeg -re -i same.flv -c copy -f flv rtmp://…` sending the same file. Counters: the CPU seconds
// each side spent and their ratio (goal: the publisher at most 1.2× ffmpeg's). A third benchmark
// reports the unpaced throughput of the publisher to the same server.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "replay/directo/publicar.hpp"
#include "replay/estado.hpp"
#include "replay_directo/pares_reales.hpp"

namespace {

namespace di = replay::directo;
namespace fs = std::filesystem;
constexpr int kSegundos = 60;

struct Mundo {
    apoyo::CarpetaTemporal carpeta;
    fs::path flv;
    std::vector<di::MensajeDirecto> paquetes;
    std::uint16_t puerto = pares::puerto_libre();
    std::unique_ptr<pares::Hijo> nginx;
    Mundo() {
        flv = carpeta / "fuente.flv";
        // Constant bit rate with filler, so the file really carries 20 Mbit/s.
        const auto orden = fmt::format(
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 "
            "-t {} -c:v libx264 -preset ultrafast -g 60 -bf 0 -b:v 20M -minrate 20M -maxrate 20M -bufsize 4M "
            "-x264-params nal-hrd=cbr:filler=1 -c:a aac -ac 2 -ar 48000 -b:a 160k '{}'",
            kSegundos, flv.string());
        if (std::system(orden.c_str()) != 0) return;
        paquetes = pares::paquetes_flv(flv);
        nginx = pares::nginx_rtmp(carpeta / "nginx", puerto);
    }
};

Mundo& mundo() {
    static Mundo m;
    return m;
}

double cpu_hilo() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

std::int64_t tiempo_de(const di::MensajeDirecto& m) {
    if (const auto* v = std::get_if<di::Video>(&m)) return v->tiempo;
    if (const auto* a = std::get_if<di::Sonido>(&m)) return a->tiempo;
    return 0;
}

// Publishes the packets (paced to their times, or all at once) under `clave`; the publisher
// thread's CPU seconds and the bytes it sent.
std::pair<double, std::uint64_t> publicar_una_vez(Mundo& m, const std::string& clave, bool a_su_ritmo) {
    nucleo::Ambito ambito(nucleo::Contexto::crear());
    plataforma::prueba::NombresLocales nombres;
    replay::Grabador g;
    auto canal = std::make_shared<di::CanalDirecto>(di::capacidad_canal_salida);
    auto salida = std::make_shared<di::SalidaDirecto>();
    salida->plataforma = "otro";
    salida->id = 1;
    salida->canal = canal;
    di::anadir_salida(g, salida);
    di::EntradaPublicador e;
    e.plataforma = "otro";
    e.id = 1;
    e.nombre = "Otro servidor";
    e.bitrate = 20'000'000;
    e.destino = di::DestinoRtmp{fmt::format("rtmp://rtmp.test:{}/app", m.puerto), "rtmp.test", "app", m.puerto, false};
    e.clave = clave;
    e.canal = canal;
    std::atomic<double> cpu{0};
    std::thread hilo([&] {
        di::publicar(g, e);
        cpu = cpu_hilo();
    });
    const auto inicio = std::chrono::steady_clock::now();
    const std::int64_t primero = m.paquetes.size() > 1 ? tiempo_de(m.paquetes[1]) : 0;
    for (const auto& p : m.paquetes) {
        if (a_su_ritmo)
            std::this_thread::sleep_until(inicio + std::chrono::microseconds((tiempo_de(p) - primero) / 10));
        while (!canal->intentar_enviar(p)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    apoyo::esperar_hasta([&] { return canal->pendientes() == 0; }, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    di::quitar_salida(g, "otro", 1);
    hilo.join();
    return {cpu.load(), e.estadisticas->enviadas.load()};
}

void BM_publicar_a_su_ritmo(benchmark::State& s) {
    auto& m = mundo();
    if (m.paquetes.empty() || !m.nginx) {
        s.SkipWithError("sin ffmpeg o sin nginx");
        return;
    }
    double cpu = 0;
    for (auto _ : s) cpu = publicar_una_vez(m, "propia", true).first;
    s.counters["cpu_s"] = cpu;

    // ffmpeg sending the same file at its own pace, measured from its own usage.
    const auto orden = fmt::format("ffmpeg -v error -re -i '{}' -c copy -f flv rtmp://127.0.0.1:{}/app/ffmpeg", m.flv.string(), m.puerto);
    rusage antes{}, despues{};
    getrusage(RUSAGE_CHILDREN, &antes);
    if (std::system(orden.c_str()) != 0) {
        s.SkipWithError("ffmpeg falló");
        return;
    }
    getrusage(RUSAGE_CHILDREN, &despues);
    auto segundos = [](const rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    const double ffmpeg = segundos(despues) - segundos(antes);
    s.counters["ffmpeg_cpu_s"] = ffmpeg;
    s.counters["ratio"] = ffmpeg > 0 ? cpu / ffmpeg : 0;
}
BENCHMARK(BM_publicar_a_su_ritmo)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_publicar_sin_ritmo(benchmark::State& s) {
    auto& m = mundo();
    if (m.paquetes.empty() || !m.nginx) {
        s.SkipWithError("sin ffmpeg o sin nginx");
        return;
    }
    const auto bytes = static_cast<double>(fs::file_size(m.flv));
    for (auto _ : s) (void)publicar_una_vez(m, "sin_ritmo", false);
    s.counters["MB_por_s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_publicar_sin_ritmo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
