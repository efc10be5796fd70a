// The live stream's own costs, side by side in one run. The stream's recording: 10 minutes of an
// H.264 720p30 6 Mbit/s and AAC stream handed to the recording thread half a second at a time, as
// the encoders would, against `mkvmerge` muxing the same elementary streams (CPU time, goal: at
// most mkvmerge's). The stream delay: what the relay holds in memory for 120 s of a 12 Mbit/s
// stream against the page's estimate of it (Mbit/s with the audio's 0.16 × seconds ÷ 8; goal: at
// most 1.1 times). The ten minutes repeat one encoded minute with moved times, so making them
// costs little but the disk. Skipped without ffmpeg or mkvmerge.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/reloj.hpp"
#include "replay/directo/grabar.hpp"
#include "replay/directo/salida.hpp"
#include "replay/estado.hpp"
#include "replay_directo/pares_reales.hpp"

namespace {

namespace di = replay::directo;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int64_t kSeg = 10'000'000;
constexpr int kMinutos = 10;

double segundos(const rusage& r) {
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The heap in use, large blocks mapped on their own included, over every thread's arena.
double heap_en_uso() {
    const auto m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

double cpu(int quien) {
    rusage r{};
    getrusage(quien, &r);
    return segundos(r);
}

std::int64_t tiempo_de(const di::MensajeDirecto& m) {
    if (const auto* v = std::get_if<di::Video>(&m)) return v->tiempo;
    if (const auto* a = std::get_if<di::Sonido>(&m)) return a->tiempo;
    return 0;
}

// One encoded minute, as the live outputs get it and as the elementary files mkvmerge reads.
struct Minuto {
    apoyo::CarpetaTemporal carpeta;
    std::vector<di::MensajeDirecto> paquetes;
    fs::path h264, aac;
    Minuto() {
        const auto flv = carpeta / "minuto.flv";
        const auto orden = fmt::format(
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 "
            "-t 60 -c:v libx264 -preset ultrafast -g 60 -bf 0 -b:v 6M -minrate 6M -maxrate 6M -bufsize 2M "
            "-x264-params nal-hrd=cbr:filler=1 -c:a aac -ac 2 -ar 48000 -b:a 160k '{}'",
            flv.string());
        if (std::system(orden.c_str()) != 0) return;
        auto uno = pares::paquetes_flv(flv);
        if (uno.empty() || !std::holds_alternative<di::Cabecera>(uno.front())) return;
        auto& c = std::get<di::Cabecera>(uno.front());
        c.ancho = 1280;
        c.alto = 720;
        // The same minute ten times over, later each time: the same bytes, shared.
        paquetes.push_back(uno.front());
        for (int m = 0; m < kMinutos; ++m)
            for (std::size_t i = 1; i < uno.size(); ++i) {
                auto p = uno[i];
                if (auto* v = std::get_if<di::Video>(&p)) v->tiempo += m * 60 * kSeg;
                if (auto* a = std::get_if<di::Sonido>(&p)) a->tiempo += m * 60 * kSeg;
                paquetes.push_back(std::move(p));
            }
        const auto h264_1 = carpeta / "uno.h264", aac_1 = carpeta / "uno.aac";
        const auto separar = fmt::format("ffmpeg -v error -y -i '{}' -map 0:v -c copy -bsf:v h264_mp4toannexb -f h264 '{}' "
                                         "-map 0:a -c copy -f adts '{}'",
                                         flv.string(), h264_1.string(), aac_1.string());
        if (std::system(separar.c_str()) != 0) return;
        h264 = carpeta / "diez.h264";
        aac = carpeta / "diez.aac";
        // Annex B and ADTS both read on across a plain join.
        std::string juntar_v = "cat", juntar_a = "cat";
        for (int m = 0; m < kMinutos; ++m) {
            juntar_v += " '" + h264_1.string() + "'";
            juntar_a += " '" + aac_1.string() + "'";
        }
        if (std::system((juntar_v + " > '" + h264.string() + "'").c_str()) != 0 ||
            std::system((juntar_a + " > '" + aac.string() + "'").c_str()) != 0)
            paquetes.clear();
    }
};

Minuto& minuto() {
    static Minuto m;
    return m;
}

// The recording thread's CPU seconds for the ten minutes, the file written into `carpeta`.
double grabar_una_vez(const std::vector<di::MensajeDirecto>& paquetes, const fs::path& carpeta) {
    nucleo::Ambito ambito(nucleo::Contexto::crear());
    replay::Grabador g;
    auto canal = std::make_shared<di::CanalDirecto>(4000);
    std::atomic<double> segundos_hilo{0};
    std::thread hilo([&] {
        di::hilo_grabacion(g, di::EntradaGrabacion{canal, carpeta, "Directo perf", 1});
        segundos_hilo = cpu(RUSAGE_THREAD);
    });
    // Half a second of stream at a time, once the thread has taken the last.
    std::size_t i = 0;
    for (std::int64_t hasta = kSeg / 2; i < paquetes.size(); hasta += kSeg / 2) {
        apoyo::esperar_hasta([&] { return canal->pendientes() == 0; }, 60s);
        for (; i < paquetes.size() && tiempo_de(paquetes[i]) < hasta; ++i)
            while (!canal->intentar_enviar(paquetes[i])) std::this_thread::sleep_for(1ms);
    }
    canal->cerrar();
    hilo.join();
    return segundos_hilo.load();
}

void BM_grabar_directo_frente_a_mkvmerge(benchmark::State& s) {
    auto& m = minuto();
    if (m.paquetes.empty() || std::system("command -v mkvmerge >/dev/null 2>&1") != 0) {
        s.SkipWithError("sin ffmpeg o sin mkvmerge");
        return;
    }
    apoyo::CarpetaTemporal t;
    double nuestro = 0, suyo = 0, mb = 0;
    for (auto _ : s) {
        nuestro = grabar_una_vez(m.paquetes, t / "nuestro");
        for (const auto& e : fs::directory_iterator(t / "nuestro")) mb = static_cast<double>(fs::file_size(e.path())) / 1e6;
        fs::remove_all(t / "nuestro");

        const auto salida = t / "mkvmerge.mkv";
        const auto orden = fmt::format("mkvmerge -q -o '{}' --default-duration 0:30fps '{}' '{}' >/dev/null",
                                       salida.string(), m.h264.string(), m.aac.string());
        const double antes = cpu(RUSAGE_CHILDREN);
        const int r = std::system(orden.c_str());
        suyo = cpu(RUSAGE_CHILDREN) - antes;
        // mkvmerge's 1 is warnings only.
        if (r == -1 || !WIFEXITED(r) || WEXITSTATUS(r) > 1) {
            s.SkipWithError("mkvmerge falló");
            return;
        }
        fs::remove(salida);
    }
    s.counters["MB"] = mb;
    s.counters["cpu_s_nuestro"] = nuestro;
    s.counters["cpu_s_mkvmerge"] = suyo;
    s.counters["razon_cpu"] = suyo > 0 ? nuestro / suyo : 0;  // goal: at most 1
}
BENCHMARK(BM_grabar_directo_frente_a_mkvmerge)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// 120 s of a 12 Mbit/s stream (60 fps, a key frame each 2 s four times the size of the rest)
// and 160 kbit/s of AAC, each packet made fresh as an encoder would and held only by the relay.
void BM_memoria_del_retraso(benchmark::State& s) {
    constexpr int kSegundos = 120, kFps = 60;
    constexpr double kMbps = 12;
    constexpr std::size_t kAac = 427;  // 160 kbit/s at 46.875 packets a second
    const auto medio = static_cast<std::size_t>(kMbps * 1e6 / 8 / kFps * 120 / 123);  // 119 frames at 1, one at 4
    double mb = 0;
    for (auto _ : s) {
        nucleo::reloj::RelojFalso reloj;
        nucleo::Ambito ambito(nucleo::Contexto::crear());
        replay::Grabador g;
        auto canal = std::make_shared<di::CanalDirecto>(di::capacidad_canal_salida);
        auto salida = std::make_shared<di::SalidaDirecto>();
        salida->plataforma = "otro";
        salida->id = 1;
        salida->canal = canal;
        salida->retrasada = true;
        di::anadir_salida(g, salida);
        di::EntradaSalida e;
        e.retraso = std::chrono::seconds(kSegundos + 60);  // never reached: the relay only holds
        e.publicador.plataforma = "otro";
        e.publicador.id = 1;
        e.publicador.nombre = "Otro servidor";
        e.publicador.canal = canal;
        e.publicador.destino = di::DestinoRtmp{"rtmp://127.0.0.1:9/app", "127.0.0.1", "app", 9, false};
        g.destinos_directo.bloquear()->push_back(e.publicador.estado);
        std::thread hilo([&] { di::hilo_salida(g, e); });
        (void)canal->intentar_enviar(di::Cabecera{{1, 2, 3}, "avc1", 1920, 1080, kFps});
        apoyo::esperar_hasta([&] { return canal->pendientes() == 0; }, 60s);

        const double antes = heap_en_uso();
        std::int64_t audio = 0;
        for (int i = 0; i < kSegundos * kFps; ++i) {
            const std::int64_t t = i * kSeg / kFps;
            const bool clave = i % (2 * kFps) == 0;
            auto v = std::make_shared<const std::vector<std::uint8_t>>(clave ? medio * 4 : medio, 0x5A);
            while (!canal->intentar_enviar(di::Video{std::move(v), t, clave})) std::this_thread::sleep_for(1ms);
            for (; audio <= t; audio += 213'333) {
                auto a = std::make_shared<const std::vector<std::uint8_t>>(kAac, 0x21);
                while (!canal->intentar_enviar(di::Sonido{std::move(a), audio})) std::this_thread::sleep_for(1ms);
            }
        }
        apoyo::esperar_hasta([&] { return canal->pendientes() == 0; }, 60s);
        mb = (heap_en_uso() - antes) / 1e6;
        di::quitar_salida(g, "otro", 1);
        hilo.join();
    }
    // The page's estimate: the stream's Mbit/s with 0.16 for the audio, times the delay, over 8.
    const double estimado = std::round(kSegundos * (kMbps + 0.16) / 8);
    s.counters["MB_retenidos"] = mb;
    s.counters["MB_estimados"] = estimado;
    s.counters["razon"] = mb / estimado;  // goal: at most 1.1
}
BENCHMARK(BM_memoria_del_retraso)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
