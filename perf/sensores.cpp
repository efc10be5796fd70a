// The sensor service's "leer" through the real client and socket, on a fixture machine's /sys,
// beside reading the same files alone (goal: under twice the reads); and the service with its
// client asked once every 0.9 s, as the live reading asks it (goal: under 0.2 % of one core,
// reported as the counter "nucleo_pct").
//
//   build/perf/perf_sensores --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "hw/sensores.hpp"
#include "plataforma/prueba/servicios_falsos.hpp"
#include "plataforma/servicio_sensores.hpp"
#include "plataforma/servicios.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << t;
}

// A desktop's drivers: the processor's, a board chip with its voltages and fans, two memory
// modules, sixteen logical processors and the package energy counter.
struct Maquina {
    apoyo::CarpetaTemporal raiz;
    std::vector<fs::path> archivos;
    std::jthread servicio;
    fs::path socket = raiz / "s.sock";

    Maquina() {
        const fs::path h = raiz / "sys/class/hwmon";
        escribir(h / "hwmon0/name", "coretemp\n");
        for (int i = 1; i <= 9; ++i) {
            escribir(h / "hwmon0" / ("temp" + std::to_string(i) + "_input"), "55000\n");
            escribir(h / "hwmon0" / ("temp" + std::to_string(i) + "_label"), i == 1 ? "Package id 0\n" : "Core\n");
        }
        escribir(h / "hwmon1/name", "nct6798\n");
        for (int i = 0; i < 15; ++i) escribir(h / "hwmon1" / ("in" + std::to_string(i) + "_input"), "1100\n");
        for (int i = 1; i <= 7; ++i) {
            escribir(h / "hwmon1" / ("fan" + std::to_string(i) + "_input"), "900\n");
            escribir(h / "hwmon1" / ("temp" + std::to_string(i) + "_input"), "38000\n");
        }
        for (int i = 2; i <= 3; ++i) {
            escribir(h / ("hwmon" + std::to_string(i)) / "name", "spd5118\n");
            escribir(h / ("hwmon" + std::to_string(i)) / "temp1_input", "41000\n");
        }
        for (int c = 0; c < 16; ++c)
            escribir(raiz / "sys/devices/system/cpu" / ("cpu" + std::to_string(c)) / "cpufreq/scaling_cur_freq", "4200000\n");
        escribir(raiz / "sys/class/powercap/intel-rapl:0/energy_uj", "123456789\n");
        for (const auto& a : fs::recursive_directory_iterator(raiz.ruta()))
            if (a.is_regular_file()) archivos.push_back(a.path());
        ::setenv("KESTRUN_SENSORES_SOCKET", socket.c_str(), 1);
        auto g = std::make_shared<plataforma::prueba::GestorFalso>();
        g->pid = static_cast<plataforma::Pid>(::getpid());
        plataforma::fijar_gestor_servicios(g);
        plataforma::servicio_sensores::Opciones o;
        o.socket = socket;
        o.raiz = raiz.ruta();
        servicio = std::jthread([o](std::stop_token s) { plataforma::servicio_sensores::servir(o, s); });
        while (!fs::exists(socket)) std::this_thread::sleep_for(5ms);
    }
    ~Maquina() { plataforma::fijar_gestor_servicios(nullptr); }
};

Maquina& maquina() {
    static Maquina m;
    return m;
}

void BM_leer_por_el_servicio(benchmark::State& s) {
    auto& m = maquina();
    (void)m;
    for (auto _ : s) {
        auto d = sensores::leer();
        if (!d) s.SkipWithError("no reply");
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_leer_por_el_servicio);

void BM_leer_los_archivos(benchmark::State& s) {
    auto& m = maquina();
    for (auto _ : s) {
        std::size_t n = 0;
        for (const auto& a : m.archivos) {
            std::ifstream f(a, std::ios::binary);
            std::string t;
            std::getline(f, t);
            n += t.size();
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_leer_los_archivos);

double cpu_segundos() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Service and client share this process, so the process's processor time is both of theirs.
void BM_una_lectura_cada_0_9_s(benchmark::State& s) {
    auto& m = maquina();
    (void)m;
    for (auto _ : s) {
        const double cpu0 = cpu_segundos();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            benchmark::DoNotOptimize(sensores::leer());
            std::this_thread::sleep_for(900ms);
        }
        const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        s.counters["nucleo_pct"] = 100.0 * (cpu_segundos() - cpu0) / pared;
    }
}
BENCHMARK(BM_una_lectura_cada_0_9_s)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
