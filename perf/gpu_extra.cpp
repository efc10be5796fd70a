// The live snapshot on a fixture machine (an amdgpu card, the processor's counters, the memory
// figures, both shared-memory images published, the web source silenced after its failure and
// the sensor service's answer cached) beside reading the same files and images alone (goal: under
// twice that); the snapshot taken once a second as the HUD takes it (goal: under 0.5 % of one
// core, the counter "nucleo_pct"); and one read of a maximal HWiNFO image (1,000 sensors, 20,000
// readings).
//
//   build/perf/perf_gpu_extra --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "apoyo/hwinfo.hpp"
#include "hw/gpu_extra.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using perf_apoyo::en;
using perf_apoyo::hwinfo;
using perf_apoyo::Publicado;

// The stream is a temporary destroyed at the end of the statement, so the file is flushed and
// closed before the function returns. An existing file is replaced.
void escribir(const fs::path& p, const std::string& t) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << t;
}

// Builds a 32-byte header followed by n entries of 1324 bytes, all zero except for the fields
// written here. For n = 40 that is 32 + 40 × 1324 = 52,992 bytes.
std::string mahm(std::uint32_t n) {
    constexpr std::uint32_t paso = 1324;
    std::string b(32, '\0');
    std::memcpy(b.data(), "MAHM", 4);
    en<std::uint32_t>(b, 8, 32);
    en<std::uint32_t>(b, 12, n);
    en<std::uint32_t>(b, 16, paso);
    // The string has to reach its full size before the loop, which writes through data(). The new
    // bytes are zero. Widening n first makes the product a size_t rather than a 32-bit value.
    b.resize(32 + std::size_t{n} * paso);
    const char* nombres[] = {"GPU temperature", "Core clock", "Fan tachometer", "Framerate", "CPU temperature"};
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t base = 32 + std::size_t{i} * paso;
        // The five names repeat while the values keep rising: entry 7 takes 7 % 5 = 2, "Fan
        // tachometer", with the value 57.
        std::strcpy(b.data() + base, nombres[i % 5]);
        en<float>(b, base + 1300, 50.0f + static_cast<float>(i));
    }
    return b;
}

// Members are built in declaration order and lean on each other: origen takes the path of raiz,
// and hw and ab take their names from the prefix in origen. Reordering them would read members
// that are not built yet.
struct Maquina {
    apoyo::CarpetaTemporal raiz;
    // The process id in the prefix keeps two simultaneous runs from publishing images under the
    // same name.
    gpu_extra::Origen origen{raiz.ruta(), 1, "kestrun-perf-" + std::to_string(::getpid()) + "-"};
    std::vector<fs::path> archivos;
    Publicado hw{origen.prefijo_mapeos + "HWiNFO_SENS_SM2", hwinfo(40, 400)};
    Publicado ab{origen.prefijo_mapeos + "MAHMSharedMemory", mahm(40)};

    Maquina() {
        const fs::path d = raiz / "sys/class/drm/card0/device";
        escribir(d / "uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=0000:03:00.0\n");
        escribir(d / "vendor", "0x1002\n");
        escribir(d / "mem_info_vram_total", "17163091968\n");
        escribir(d / "mem_info_vram_used", "4294967296\n");
        escribir(d / "gpu_busy_percent", "37\n");
        // The amdgpu driver marks the level in use with an asterisk, so this card stands at 2400
        // MHz here and at 1000 MHz for its memory below.
        escribir(d / "pp_dpm_sclk", "0: 500Mhz\n1: 2400Mhz *\n2: 2600Mhz\n");
        escribir(d / "pp_dpm_mclk", "0: 96Mhz\n1: 1000Mhz *\n");
        escribir(d / "current_link_speed", "16.0 GT/s PCIe\n");
        escribir(d / "current_link_width", "16\n");
        const fs::path h = d / "hwmon/hwmon3";
        // Only the first entry spells out std::pair: the type of the list is deduced from it and
        // the braced pairs convert to that type. Values are in the kernel's hwmon units, so 61000
        // is 61 °C and 210000000 is 210 W.
        for (auto [k, v] : {std::pair{"temp1_input", "61000"}, {"temp1_label", "edge"}, {"temp2_input", "78000"},
                            {"temp2_label", "junction"}, {"temp3_input", "84000"}, {"temp3_label", "mem"},
                            {"fan1_input", "1450"}, {"in0_input", "1050"}, {"power1_average", "210000000"},
                            {"power1_cap", "300000000"}})
            escribir(h / k, std::string(v) + "\n");
        escribir(raiz / "proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\n");
        escribir(raiz / "proc/meminfo", "MemTotal:       33554432 kB\nMemAvailable:   25165824 kB\n");
        escribir(raiz / "sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "3600000\n");
        for (int c = 0; c < 16; ++c)
            escribir(raiz / "sys/devices/system/cpu" / ("cpu" + std::to_string(c)) / "cpufreq/scaling_cur_freq",
                     "4200000\n");
        // The list is gathered once the whole tree is written, so the plain read covers the same
        // files as the snapshot's fixture: 9 of the card, 10 of hwmon, 2 of proc and 17 of
        // cpufreq. A file written after this loop would be missing from that comparison.
        for (const auto& a : fs::recursive_directory_iterator(raiz.ruta()))
            if (a.is_regular_file()) archivos.push_back(a.path());
        // Nothing listens on the sensor socket nor on the web port: both failures are kept and
        // served from their caches, as on a machine without them.
        ::setenv("KESTRUN_SENSORES_SOCKET", (raiz / "nadie.sock").c_str(), 1);
    }
};

// Built on the first call and shared by the benchmarks that use it. They call it before their
// timed loop, so the cost of writing the tree stays out of the figures, and the socket variable is
// set before a reader is opened.
Maquina& maquina() {
    static Maquina m;
    return m;
}

std::size_t leer_imagen(const std::string& nombre) {
    // The image is opened, measured by seeking to its end, read and closed on every call, so the
    // baseline pays for the opening too. An image that cannot be opened counts as 0 bytes.
    int fd = ::shm_open(nombre.c_str(), O_RDONLY, 0);
    if (fd < 0) return 0;
    std::string b(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    (void)!::pread(fd, b.data(), b.size(), 0);
    ::close(fd);
    return b.size();
}

void BM_instantanea(benchmark::State& s) {
    auto& m = maquina();
    // One reader serves all iterations, so opening it is not timed and whatever it keeps between
    // snapshots stays in effect.
    auto l = gpu_extra::abrir_lector(std::make_shared<gpu_extra::Memoria>(), m.origen);
    for (auto _ : s) benchmark::DoNotOptimize(gpu_extra::leer_metricas(l));
}
BENCHMARK(BM_instantanea);

void BM_leer_los_archivos(benchmark::State& s) {
    auto& m = maquina();
    for (auto _ : s) {
        std::size_t n = 0;
        for (const auto& a : m.archivos) {
            std::ifstream f(a, std::ios::binary);
            std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            n += t.size();
        }
        // The sizes are added up and handed to DoNotOptimize so that the compiler cannot drop the
        // reads.
        n += leer_imagen(m.hw.nombre()) + leer_imagen(m.ab.nombre());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_leer_los_archivos);

// User plus system time of the whole process, all its threads included, so work done by a
// background thread counts as well.
double cpu_segundos() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void BM_una_instantanea_por_segundo(benchmark::State& s) {
    auto& m = maquina();
    auto l = gpu_extra::abrir_lector(std::make_shared<gpu_extra::Memoria>(), m.origen);
    for (auto _ : s) {
        const double cpu0 = cpu_segundos();
        const auto t0 = std::chrono::steady_clock::now();
        // Twenty snapshots with a second's sleep after each: one pass lasts at least 20 s.
        for (int i = 0; i < 20; ++i) {
            benchmark::DoNotOptimize(gpu_extra::leer_metricas(l));
            std::this_thread::sleep_for(1s);
        }
        const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The wall time includes the sleeps, which makes this the share of one core over the
        // period: 0.05 s of processor time in 20 s gives 0.25.
        s.counters["nucleo_pct"] = 100.0 * (cpu_segundos() - cpu0) / pared;
    }
}
// The pass is fixed at one because the loop inside already repeats the snapshot; more iterations
// would each add 20 s or more.
BENCHMARK(BM_una_instantanea_por_segundo)->Iterations(1)->Unit(benchmark::kSecond);

void BM_hwinfo_maximo(benchmark::State& s) {
    const std::string imagen = hwinfo(1000, 20000);
    // The span only views the string, so imagen has to outlive the loop.
    const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(imagen.data()), imagen.size());
    for (auto _ : s) {
        auto l = gpu_extra::hwinfo_de(b, 0);
        // The count is checked on each pass so that a partly read image is not reported as a fast
        // one.
        if (!l || l->size() != 20000) s.SkipWithError("image not read");
        benchmark::DoNotOptimize(gpu_extra::resumen_hwinfo(*l));
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * imagen.size()));
}
BENCHMARK(BM_hwinfo_maximo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
