// The characters thread: one round over a desktop of 200 windows while an Ankama game runs with
// one character window among them, and the thread's own CPU share over 60 s of its real loop,
// with and without an Ankama game running (the goal: under 0.1 % of one core without one).
//
//   build/debug/perf_personajes --benchmark_filter=.            (the 60 s runs: --reposo=N to shorten)
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "biblioteca/biblioteca.hpp"
#include "fichas/personajes.hpp"
#include "fichas/personajes_escaneo.hpp"
#include "nucleo/contexto.hpp"

namespace {

namespace fs = std::filesystem;

// Length of each BM_hilo run, in seconds. main may change it before the benchmarks start.
int segundos_reposo = 60;

class ProcesosFijos final : public personajes::ProcesosRecientes {
public:
    // Ignores its argument and returns a copy of the list, so a round pays for the copy but not
    // for asking the system.
    std::optional<std::vector<plataforma::Proceso>> procesos_recientes(std::uint64_t) override { return lista; }
    std::vector<plataforma::Proceso> lista;
};

class VentanasFijas final : public plataforma::ListaVentanas {
public:
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return lista; }
    std::vector<plataforma::VentanaSuperior> lista;
};

// A data folder of its own and a library with one Ankama game and 300 others.
struct Entorno {
    // The shared members declared below already exist when this body runs, since their
    // initialisers come first. The body only opens the context and fills them.
    Entorno() {
        carpeta = fs::temp_directory_path() / ("kestrun-perf-personajes-" + std::to_string(::getpid()));
        fs::create_directories(carpeta);
        contexto = nucleo::Contexto::crear(carpeta);
        ambito.emplace(contexto);
        std::vector<biblioteca::Juego> juegos;
        for (int i = 0; i < 300; ++i) {
            biblioteca::Juego j;
            j.id = "steam:" + std::to_string(i);
            j.tienda = biblioteca::Tienda::steam;
            j.carpeta = "/juegos/steam/" + std::to_string(i);
            juegos.push_back(j);
        }
        biblioteca::Juego dofus;
        dofus.id = "ankama:dofus";
        dofus.tienda = biblioteca::Tienda::ankama;
        dofus.carpeta = "/juegos/ankama/dofus";
        juegos.push_back(dofus);
        bib->reemplazar(juegos);
        // Pids 1000 to 1399. The 200 windows below use 1000 to 1199, so each has a matching
        // process and the other 200 processes have no window.
        for (std::uint32_t pid = 1000; pid < 1400; ++pid) {
            plataforma::Proceso p;
            p.pid = pid;
            p.ruta = "/usr/lib/proceso" + std::to_string(pid);
            procesos->lista.push_back(p);
        }
        for (std::uint32_t i = 0; i < 200; ++i) {
            std::string t = "Ventana " + std::to_string(i) + " - Editor";
            // Widening char by char is correct only because the title is plain ASCII.
            ventanas->lista.push_back({1000 + i, true, std::u16string(t.begin(), t.end()), std::nullopt, false});
        }
    }
    // The scope closes before this object's hold on the context is released, and the folder goes
    // last. The error code keeps a failed removal from throwing out of the destructor.
    ~Entorno() {
        ambito.reset();
        contexto.reset();
        std::error_code ec;
        fs::remove_all(carpeta, ec);
    }
    // Call it before the scan starts, since the lists are changed without a lock.
    void con_juego() {
        plataforma::Proceso p;
        p.pid = 4242;
        // Lies under the folder given to the library's last game, which ties this process to it.
        p.ruta = "/juegos/ankama/dofus/Dofus.exe";
        procesos->lista.push_back(p);
        // Replaces a window instead of adding one, so the desktop stays at 200 with or without the
        // game. The pid is that of the process just added.
        ventanas->lista[100] = {4242, true, u"Kelvar - Warden - 3.1.4.12 - Release", std::nullopt, false};
    }
    // Hands out the same shared objects, not copies of them.
    personajes::VecinosEscaneo vecinos() { return {almacen, bib, procesos, ventanas}; }

    fs::path carpeta;
    std::shared_ptr<nucleo::Contexto> contexto;
    std::optional<nucleo::Ambito> ambito;
    std::shared_ptr<personajes::Almacen> almacen = std::make_shared<personajes::Almacen>();
    std::shared_ptr<biblioteca::Biblioteca> bib = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<ProcesosFijos> procesos = std::make_shared<ProcesosFijos>();
    std::shared_ptr<VentanasFijas> ventanas = std::make_shared<VentanasFijas>();
};

void BM_ronda_200_ventanas(benchmark::State& state) {
    Entorno e;
    e.con_juego();
    // Built once outside the loop, so only the rounds are timed, and whatever the scan retains
    // carries over from one to the next.
    personajes::Escaneo escaneo(e.vecinos());
    for (auto _ : state) benchmark::DoNotOptimize(escaneo.ronda());
}
BENCHMARK(BM_ronda_200_ventanas)->Unit(benchmark::kMicrosecond);

// Counts the calling thread alone, so it has to be called from inside the thread being measured. 1
// s and 500,000,000 ns give 1.5.
double cpu_del_hilo() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The rounds every 10 s on the real clock for a while; the thread's CPU over that time.
void BM_hilo(benchmark::State& state) {
    Entorno e;
    if (state.range(0)) e.con_juego();
    for (auto _ : state) {
        auto escaneo = std::make_shared<personajes::Escaneo>(e.vecinos());
        double cpu = 0, segundos = 0;
        // The thread writes cpu and segundos by reference. They are declared before it, so they
        // outlive it even if the jthread joins on destruction.
        std::jthread hilo([escaneo, &cpu, &segundos, c = e.contexto](std::stop_token parada) {
            nucleo::Ambito ambito(c);
            // Both starting marks are taken after the scope opens, which leaves that set-up out of
            // the figures.
            const double cero = cpu_del_hilo();
            const auto desde = std::chrono::steady_clock::now();
            // The rounds as the application's beat runs them.
            std::mutex m;
            // The _any variant is the one whose waits accept a stop token.
            std::condition_variable_any espera;
            while (!parada.stop_requested()) {
                (void)escaneo->ronda();
                std::unique_lock l(m);
                // The predicate is constantly false, so a spurious wake-up does not start a round
                // early. The wait ends when the period runs out or a stop is requested, without
                // sitting out the rest of the period.
                espera.wait_for(l, parada, personajes::kPeriodoRondas, [] { return false; });
            }
            cpu = cpu_del_hilo() - cero;
            segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
        });
        std::this_thread::sleep_for(std::chrono::seconds(segundos_reposo));
        hilo.request_stop();
        // The results are written as the thread finishes, so they may be read only after this
        // join.
        hilo.join();
        // Share of one core: 0.06 s of processor time over 60 s gives 0.1.
        state.counters["cpu_pct"] = segundos > 0 ? 100.0 * cpu / segundos : 0;
        state.counters["cpu_s"] = cpu;
    }
}
// One iteration already lasts the whole run, and the counters hold only the latest one. Argument 0
// runs without the game and 1 with it.
BENCHMARK(BM_hilo)->ArgName("con_juego")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> resto;
    for (int i = 0; i < argc; ++i) {
        // Nine is the length of the prefix, so atoi starts at the number. --reposo=5 gives 5,
        // while 0 or text that is not a number gives 1. The option is not passed on to the
        // benchmark library.
        if (std::strncmp(argv[i], "--reposo=", 9) == 0) segundos_reposo = std::max(1, std::atoi(argv[i] + 9));
        else resto.push_back(argv[i]);
    }
    // Initialize takes the count by pointer and may lower it as it consumes its own flags, so it
    // needs a variable.
    int n = static_cast<int>(resto.size());
    benchmark::Initialize(&n, resto.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
