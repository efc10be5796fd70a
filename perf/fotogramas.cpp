// Frame-rate capture's costs.
//
// BM_LectorCsv/BM_Awk: the reader of the capture tool's rows, fed from a file as it is fed from
// the tool's pipe, beside `awk -F,` summing the same column of the same file (goal: at least as
// many rows per second). Argument 0 is the Linux capture program's four columns, 1 the Windows
// tool's wide rows.
//
// BM_Glxgears: glxgears' own frame rate (vblank_mode=0, software OpenGL) while the capture program
// runs, without the preload library (0) and with it (1) (goal: at least 0.98 of the rate without).
// Given two processors or more, glxgears gets the last and the capture program and this reader the
// others, as a game and the application share a machine; on one, all three share it. Run under an
// X server, one mode at a time in alternating pairs:
//   DISPLAY=:N taskset -c 3,4 build/perf/perf_fotogramas --benchmark_filter=Glxgears/0
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "fps/csv.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFilas = 500'000;

class EntornoQuieto : public fps::Entorno {
public:
    std::string ruta_ejecutable(std::uint32_t pid) override { return fmt::format("/juegos/{}/juego", pid); }
    std::vector<double> limites_menu(std::string_view) override { return {}; }
    std::optional<fps::DatosPantalla> pantalla(std::uint32_t) override { return std::nullopt; }
    bool emitiendo() override { return false; }
};

// A capture of three games and a launcher, a frame time between 4 and 20 ms; in the wide form
// MsBetweenPresents is the twelfth of the Windows tool's columns.
struct Archivo {
    apoyo::CarpetaTemporal tmp;
    fs::path ruta;
    int columna = 0;  // awk's field number of MsBetweenPresents
    explicit Archivo(bool ancho) {
        ruta = tmp.ruta() / "captura.csv";
        const char* nombres[] = {"juego.exe", "otro.exe", "tercero.exe", "lanzador.exe"};
        std::string texto;
        if (ancho) {
            columna = 12;
            texto = "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,AllowsTearing,"
                    "PresentMode,FrameType,CPUStartTime,MsBetweenSimulationStart,MsBetweenPresents,"
                    "MsBetweenDisplayChange,MsInPresentAPI,MsRenderPresentLatency,MsUntilDisplayed,MsPCLatency,"
                    "MsCPUBusy,MsCPUWait,MsGPULatency,MsGPUTime,MsGPUBusy,MsGPUWait,MsAnimationError\n";
        } else {
            columna = 3;
            texto = "Application,ProcessID,MsBetweenPresents,FrameType\n";
        }
        auto salida = std::back_inserter(texto);
        for (int i = 0; i < kFilas; ++i) {
            const int p = i % 4;
            const double ms = 4.0 + static_cast<double>(static_cast<long long>(i) * 7919 % 16000) / 1000.0;
            if (ancho)
                fmt::format_to(salida,
                               "{},{},0x000001F2A3B4C5D0,DXGI,0,0,1,Hardware: Independent Flip,Application,"
                               "{:.4f},{:.4f},{:.4f},{:.4f},0.1520,8.2210,9.1000,NA,3.2100,0.4000,1.1000,"
                               "6.2000,6.0000,0.2000,0.0100\n",
                               nombres[p], 1000 + p, i * 8.0, ms, ms, ms);
            else
                fmt::format_to(salida, "{},{},{:.4f},Application\n", nombres[p], 1000 + p, ms);
        }
        std::ofstream(ruta, std::ios::binary) << texto;
    }
};

Archivo& archivo(bool ancho) {
    static Archivo angosto(false), amplio(true);
    return ancho ? amplio : angosto;
}

void BM_LectorCsv(benchmark::State& state) {
    auto& a = archivo(state.range(0) != 0);
    EntornoQuieto entorno;
    for (auto _ : state) {
        fps::TablaContadores tabla;
        const int fd = ::open(a.ruta.c_str(), O_RDONLY | O_CLOEXEC);
        fps::leer_csv(fd, tabla, entorno);
        ::close(fd);
        benchmark::DoNotOptimize(tabla.procesos.size());
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_LectorCsv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Awk(benchmark::State& state) {
    auto& a = archivo(state.range(0) != 0);
    const std::string programa = fmt::format("NR>1{{s+=${}}} END{{print s}}", a.columna);
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int nulo = ::open("/dev/null", O_WRONLY);
            dup2(nulo, STDOUT_FILENO);
            execlp("awk", "awk", "-F,", programa.c_str(), a.ruta.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int estado = 0;
        waitpid(pid, &estado, 0);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) state.SkipWithError("awk failed");
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_Awk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- glxgears ----------------------------------------------------------------------------------

fs::path junto_a_mi(const char* nombre) { return fs::read_symlink("/proc/self/exe").parent_path() / nombre; }

// The processors this benchmark may use: the game's, and the rest for the capture and its reader.
struct Procesadores {
    cpu_set_t juego, resto;
    Procesadores() {
        cpu_set_t todos;
        CPU_ZERO(&todos);
        sched_getaffinity(0, sizeof todos, &todos);
        juego = resto = todos;
        if (CPU_COUNT(&todos) < 2) return;
        int ultimo = CPU_SETSIZE - 1;
        while (!CPU_ISSET(ultimo, &todos)) --ultimo;
        CPU_ZERO(&juego);
        CPU_SET(ultimo, &juego);
        CPU_CLR(ultimo, &resto);
    }
};

pid_t lanzar(const std::vector<std::string>& argumentos, const std::map<std::string, std::string>& variables,
             int* salida, const cpu_set_t* procesadores = nullptr) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (procesadores) sched_setaffinity(0, sizeof *procesadores, procesadores);
        dup2(p[1], STDOUT_FILENO);
        const int nulo = ::open("/dev/null", O_WRONLY);
        dup2(nulo, STDERR_FILENO);
        for (const auto& [k, v] : variables) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> a;
        for (const auto& s : argumentos) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    close(p[1]);
    *salida = p[0];
    return pid;
}

void terminar(pid_t pid, int salida) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(salida);
}

// glxgears reports every 5 s; the first report holds the slow first frame, so three after it
// are averaged.
void BM_Glxgears(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set");
        return;
    }
    const Procesadores procesadores;
    cpu_set_t antes;
    sched_getaffinity(0, sizeof antes, &antes);
    sched_setaffinity(0, sizeof procesadores.resto, &procesadores.resto);
    apoyo::CarpetaTemporal tmp;
    const auto run = tmp.ruta() / "run";
    fs::create_directory(run);
    ::chmod(run.c_str(), 0700);
    std::map<std::string, std::string> variables = {{"XDG_RUNTIME_DIR", run.string()},
                                                    {"vblank_mode", "0"},
                                                    {"LIBGL_ALWAYS_SOFTWARE", "1"}};
    int salida_captura = -1;
    const pid_t captura =
        lanzar({junto_a_mi("vornelle-fotogramas").string(), "--output_stdout"}, variables, &salida_captura);
    // The capture's rows are drained and thrown away, as the application's reader would take them.
    for (int i = 0; i < 200 && !fs::exists(run / "vornelle-fotogramas.sock"); ++i) usleep(50'000);
    if (state.range(0) != 0) variables["LD_PRELOAD"] = junto_a_mi("libvornelle-fotogramas-gl.so").string();

    const std::regex informe("([0-9]+) frames in ([0-9.]+) seconds");
    double cuadros = 0, segundos = 0;
    for (auto _ : state) {
        int salida = -1;
        const pid_t juego = lanzar({"glxgears"}, variables, &salida, &procesadores.juego);
        std::string pendiente;
        int informes = 0;
        char b[65536];
        while (informes < 4) {
            pollfd pf[2] = {{salida, POLLIN, 0}, {salida_captura, POLLIN, 0}};
            if (poll(pf, 2, 30'000) <= 0) break;
            if (pf[1].revents & POLLIN) {
                if (read(salida_captura, b, sizeof b) <= 0) break;
            }
            if (pf[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = read(salida, b, sizeof b);
                if (n <= 0) break;
                pendiente.append(b, static_cast<std::size_t>(n));
                for (auto fin = pendiente.find('\n'); fin != std::string::npos; fin = pendiente.find('\n')) {
                    std::smatch m;
                    const std::string linea = pendiente.substr(0, fin);
                    pendiente.erase(0, fin + 1);
                    if (!std::regex_search(linea, m, informe)) continue;
                    if (informes++ == 0) continue;
                    cuadros += std::stod(m[1]);
                    segundos += std::stod(m[2]);
                }
            }
        }
        terminar(juego, salida);
        if (informes < 4) state.SkipWithError("glxgears did not report its rate");
    }
    terminar(captura, salida_captura);
    sched_setaffinity(0, sizeof antes, &antes);
    state.counters["fps"] = segundos > 0 ? cuadros / segundos : 0;
}
BENCHMARK(BM_Glxgears)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
