// The TV server's heavy routes beside nginx on loopback: eight curl clients reading 128 MiB ranges
// of one 1 GiB file at once (throughput, and the server's CPU seconds: ours is this process, the
// clients being curl children; nginx's its master and worker), and the time ffmpeg takes to its
// first frame of HLS: our live playlist over fragments cut from an ffmpeg-made stream, beside
// ffmpeg's own fMP4 HLS output of the same picture served by nginx. The file is sparse, so the
// disk is out of both figures; the fragment store holds the same six 2 s segments ffmpeg wrote.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/conexion_cruda.hpp"
#include "apoyo/emision_tv.hpp"
#include "apoyo/nginx.hpp"
#include "apoyo/temporal.hpp"
#include "replay/fragmentos_tv.hpp"
#include "tvvyr/web/emision.hpp"
#include "tvvyr/web/servidor.hpp"

namespace {

constexpr std::uint64_t kArchivo = 1ull << 30;
constexpr int kClientes = 8;

double cpu_propia() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of a process and its children (nginx's master and workers).
double cpu_de(pid_t pid) {
    double total = 0;
    std::vector<pid_t> pendientes{pid};
    while (!pendientes.empty()) {
        const pid_t p = pendientes.back();
        pendientes.pop_back();
        std::ifstream f(fmt::format("/proc/{}/stat", p));
        std::string linea;
        std::getline(f, linea);
        const auto cierre = linea.rfind(')');
        if (cierre == std::string::npos) continue;
        std::istringstream in(linea.substr(cierre + 2));
        std::string campo;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && in >> campo; ++i) {
            if (i == 14) utime = std::stoul(campo);
            if (i == 15) stime = std::stoul(campo);
        }
        total += static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        std::ifstream hijos(fmt::format("/proc/{0}/task/{0}/children", p));
        for (pid_t h; hijos >> h;) pendientes.push_back(h);
    }
    return total;
}

using perf::Nginx;

// Eight curl children, each its own 128 MiB range; false when one failed.
bool leer_rangos(const std::string& url) {
    std::vector<pid_t> hijos;
    const std::uint64_t parte = kArchivo / kClientes;
    for (int i = 0; i < kClientes; ++i) {
        const auto rango = fmt::format("{}-{}", i * parte, (i + 1) * parte - 1);
        const pid_t h = ::fork();
        if (h == 0) {
            ::execlp("curl", "curl", "-sf", "-o", "/dev/null", "-r", rango.c_str(), url.c_str(), nullptr);
            ::_exit(127);
        }
        hijos.push_back(h);
    }
    bool bien = true;
    for (pid_t h : hijos) {
        int st = 0;
        ::waitpid(h, &st, 0);
        bien = bien && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
    return bien;
}

void archivo_grande(const apoyo::CarpetaTemporal& tmp) {
    std::ofstream f(tmp / "grande.mp4", std::ios::binary);
    f.seekp(static_cast<std::streamoff>(kArchivo - 1));
    f.put('\0');
}

void BM_rangos_tv(benchmark::State& estado) {
    apoyo::CarpetaTemporal tmp;
    archivo_grande(tmp);
    tvvyr::web::Estado e;
    e.primer_puerto = apoyo::puertos_libres(tvvyr::web::kPuertos);
    if (!tvvyr::web::empezar(e, {"123456", "alta", "tv", "", tmp / "grande.mp4"}).ok()) return estado.SkipWithError("no server");
    const auto url = fmt::format("http://127.0.0.1:{}/123456/archivo", *tvvyr::web::puerto(e));
    double cpu = 0;
    for (auto _ : estado) {
        const double antes = cpu_propia();
        if (!leer_rangos(url)) return estado.SkipWithError("a range read failed");
        cpu += cpu_propia() - antes;
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * kArchivo));
    estado.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(estado.iterations()));
    tvvyr::web::parar(e);
}
BENCHMARK(BM_rangos_tv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_rangos_nginx(benchmark::State& estado) {
    apoyo::CarpetaTemporal tmp;
    archivo_grande(tmp);
    Nginx n(tmp, tmp.ruta().string(), apoyo::puertos_libres(1));
    if (n.pid < 0) return estado.SkipWithError("nginx did not start");
    const auto url = fmt::format("http://127.0.0.1:{}/grande.mp4", n.puerto);
    double cpu = 0;
    for (auto _ : estado) {
        const double antes = cpu_de(n.pid);
        if (!leer_rangos(url)) return estado.SkipWithError("a range read failed");
        cpu += cpu_de(n.pid) - antes;
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * kArchivo));
    estado.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(estado.iterations()));
}
BENCHMARK(BM_rangos_nginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bool primer_cuadro(const std::string& url) {
    return std::system(fmt::format("ffmpeg -v error -i {} -frames:v 1 -f null - >/dev/null 2>&1", url).c_str()) == 0;
}

void BM_hls_primer_cuadro_tv(benchmark::State& estado) {
    apoyo::CarpetaTemporal tmp;
    tvvyr::web::Estado e;
    e.primer_puerto = apoyo::puertos_libres(tvvyr::web::kPuertos);
    if (!tvvyr::web::empezar(e, {"123456", "alta", "tv", "", std::nullopt}).ok()) return estado.SkipWithError("no server");
    if (!perf::publicar_en_tv(e, tmp)) return estado.SkipWithError("ffmpeg failed");
    const auto url = fmt::format("http://127.0.0.1:{}/123456/lista.m3u8", *tvvyr::web::puerto(e));
    for (auto _ : estado)
        if (!primer_cuadro(url)) return estado.SkipWithError("ffmpeg could not read the playlist");
    tvvyr::web::parar(e);
}
BENCHMARK(BM_hls_primer_cuadro_tv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_hls_primer_cuadro_nginx(benchmark::State& estado) {
    apoyo::CarpetaTemporal tmp;
    if (!perf::hls_de_ffmpeg(tmp / "hls")) return estado.SkipWithError("ffmpeg failed");
    Nginx n(tmp, (tmp / "hls").string(), apoyo::puertos_libres(1));
    if (n.pid < 0) return estado.SkipWithError("nginx did not start");
    const auto url = fmt::format("http://127.0.0.1:{}/lista.m3u8", n.puerto);
    for (auto _ : estado)
        if (!primer_cuadro(url)) return estado.SkipWithError("ffmpeg could not read the playlist");
}
BENCHMARK(BM_hls_primer_cuadro_nginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
