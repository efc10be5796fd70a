// The game-session watcher: one pass against this machine's process table, one pass against a
// made-up table of 2,000 processes (ten of them games), and the watcher's own CPU time while it
// runs idle for a while (60 s unless "--reposo=<seconds>" says otherwise). Goals: a pass under
// 2 ms of processor time, and under 0.1 % of one core while idle, on a machine with about 200
// processes: sleeping ones are started for the run when this machine has fewer. Counters:
// "procesos" of the table the passes read; of the idle run, "cpu_pct" after the start-up pass
// and "arranque_ms", that pass's own CPU time.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "biblioteca/sesiones/vigilante.hpp"
#include "plataforma/procesos.hpp"

namespace fs = std::filesystem;

extern char** environ;

namespace {

int segundos_reposo = 60;
constexpr std::size_t kProcesosEsperados = 200;

std::size_t procesos_de_esta_maquina() {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string nombre = e.path().filename().string();
        if (!nombre.empty() && nombre.find_first_not_of("0123456789") == std::string::npos) ++n;
    }
    return n;
}

// Sleeping processes that make up the machine the goals speak of; ended with the run.
class Relleno {
public:
    Relleno() {
        const std::size_t hay = procesos_de_esta_maquina();
        for (std::size_t i = hay; i < kProcesosEsperados; ++i) {
            pid_t pid = 0;
            char programa[] = "/bin/sleep";
            char segundos[] = "3600";
            char* argv[] = {programa, segundos, nullptr};
            if (::posix_spawn(&pid, programa, nullptr, nullptr, argv, environ) != 0) break;
            pids_.push_back(pid);
        }
    }
    ~Relleno() {
        for (pid_t p : pids_) ::kill(p, SIGKILL);
        for (pid_t p : pids_) ::waitpid(p, nullptr, 0);
    }
    Relleno(const Relleno&) = delete;
    Relleno& operator=(const Relleno&) = delete;

private:
    std::vector<pid_t> pids_;
};

// A fixed table: whatever it lists never ends.
class TablaFija final : public plataforma::Procesos {
public:
    std::vector<plataforma::Proceso> tabla;
    std::vector<plataforma::Proceso> listar() override { return tabla; }
    std::vector<plataforma::Proceso> listar_ejecutables() override { return tabla; }
    nucleo::Resultado<plataforma::Pid> iniciar(const plataforma::Orden&) override { return nucleo::fallo("no"); }
    plataforma::Espera esperar(plataforma::Pid, std::chrono::milliseconds) override { return {}; }
    plataforma::EsperaVarios esperar_alguno(const std::vector<plataforma::Identidad>& p, std::chrono::milliseconds,
                                           std::stop_token) override {
        return {p.size(), {}};
    }
    bool vivo(plataforma::Pid) override { return true; }
    nucleo::Resultado<void> terminar(plataforma::Pid, std::chrono::milliseconds) override { return nucleo::hecho(); }
    nucleo::Resultado<void> fijar_prioridad(plataforma::Pid, plataforma::Prioridad) override { return nucleo::hecho(); }
    nucleo::Resultado<void> fijar_afinidad(plataforma::Pid, std::uint64_t) override { return nucleo::hecho(); }
    plataforma::Pid actual() override { return 1; }
    std::optional<fs::path> ejecutable_actual() override { return std::nullopt; }
    std::optional<plataforma::ContadoresIo> contadores_io(plataforma::Pid) override { return std::nullopt; }
    std::optional<std::string> usuario(plataforma::Pid) override { return std::nullopt; }
};

// The watcher's neighbours, doing nothing: only the pass itself is measured.
class Vecindad final : public sesiones::Hilos,
                       public sesiones::PrioridadPropia,
                       public sesiones::AlCambiar,
                       public sesiones::LeerCpu,
                       public sesiones::Potato {
public:
    bool arrancar(const std::string&, std::function<void(std::stop_token)>) override { return true; }
    void prioridad_propia(bool) override {}
    void cambio(const sesiones::Cambio&) override {}
    std::map<std::string, opciones_lanzar::Cpu> leer_cpu() override { return {}; }
    bool anotar_permitido() override { return true; }
    void volver_normal(int) override {}
    void avisar_jugando(const std::vector<std::string>&) override {}
    void cerrar_temporal() override {}
    void entrar_temporal(bool) override {}
    void volver_tras_juego() override {}
    bool extra_activo(const std::string&) override { return true; }
    bool por_bench() override { return false; }
    void anotar_vuelta(const char*) override {}
};

struct Entorno {
    fs::path raiz;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca = std::make_shared<biblioteca::Biblioteca>();
    std::shared_ptr<horas::Horas> horas = std::make_shared<horas::Horas>();

    Entorno() {
        std::string plantilla = (fs::temp_directory_path() / "kestrun-perf-sesiones-XXXXXX").string();
        if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        raiz = plantilla;
        horas->ruta = raiz / "horas.json";
        // A library of 1,000 games spread over four library folders.
        std::vector<biblioteca::Juego> juegos;
        for (int i = 0; i < 1000; ++i) {
            biblioteca::Juego j;
            j.id = "steam:" + std::to_string(i);
            j.nombre = "Juego " + std::to_string(i);
            j.carpeta = "/mnt/juegos" + std::to_string(i % 4) + "/steamapps/common/Juego " + std::to_string(i);
            juegos.push_back(std::move(j));
        }
        biblioteca->reemplazar(juegos);
    }
    ~Entorno() {
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }

    sesiones::Vecinos vecinos(std::shared_ptr<plataforma::Procesos> procesos) {
        sesiones::Vecinos v;
        v.biblioteca = biblioteca;
        v.horas = horas;
        v.estado = std::make_shared<sesiones::Estado>();
        v.procesos = std::move(procesos);
        v.carpeta_datos = raiz;
        auto vecindad = std::make_shared<Vecindad>();
        v.prioridad_propia = vecindad;
        v.potato = vecindad;
        v.hilos = vecindad;
        v.reacciones = vecindad;
        v.cpu = vecindad;
        return v;
    }
};

void BM_pasada_esta_maquina(benchmark::State& state) {
    Entorno e;
    sesiones::Vigilante w(e.vecinos(plataforma::procesos_del_sistema()));
    w.iniciar();
    for (auto _ : state) w.pasada();
    state.counters["procesos"] = static_cast<double>(procesos_de_esta_maquina());
}
BENCHMARK(BM_pasada_esta_maquina)->Unit(benchmark::kMicrosecond);

void BM_pasada_2000_procesos(benchmark::State& state) {
    Entorno e;
    auto tabla = std::make_shared<TablaFija>();
    for (plataforma::Pid p = 1; p <= 2000; ++p) {
        plataforma::Proceso x;
        x.pid = p;
        x.inicio = p;
        if (p % 200 == 0)
            x.ruta = "/mnt/juegos0/steamapps/common/Juego " + std::to_string(p / 50) + "/bin/juego.exe";
        else
            x.ruta = "/usr/lib/programa" + std::to_string(p % 37) + "/servicio-" + std::to_string(p);
        tabla->tabla.push_back(std::move(x));
    }
    sesiones::Vigilante w(e.vecinos(tabla));
    w.iniciar();
    w.pasada();  // the sessions start: the measured passes are the steady ones
    for (auto _ : state) w.pasada();
}
BENCHMARK(BM_pasada_2000_procesos)->Unit(benchmark::kMicrosecond);

double cpu_del_hilo() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The watcher's loop as it runs in the program; the idle share is that of the minute after its
// start-up pass (which learns every process once, and is reported on its own).
void BM_reposo(benchmark::State& state) {
    Entorno e;
    for (auto _ : state) {
        auto w = std::make_shared<sesiones::Vigilante>(e.vecinos(plataforma::procesos_del_sistema()));
        double arranque = 0, cpu = 0, segundos = 0;
        std::jthread hilo([w, &arranque, &cpu, &segundos](std::stop_token parada) {
            const double cero = cpu_del_hilo();
            w->iniciar();
            w->pasada();
            arranque = cpu_del_hilo() - cero;
            const auto desde = std::chrono::steady_clock::now();
            while (w->esperar(parada)) w->pasada();
            cpu = cpu_del_hilo() - cero - arranque;
            segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
        });
        std::this_thread::sleep_for(std::chrono::seconds(segundos_reposo));
        hilo.request_stop();
        hilo.join();
        state.counters["cpu_pct"] = segundos > 0 ? 100.0 * cpu / segundos : 0;
        state.counters["cpu_s"] = cpu;
        state.counters["arranque_ms"] = 1000.0 * arranque;
    }
}
BENCHMARK(BM_reposo)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> resto;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--reposo=", 9) == 0) segundos_reposo = std::max(1, std::atoi(argv[i] + 9));
        else resto.push_back(argv[i]);
    }
    int n = static_cast<int>(resto.size());
    const Relleno relleno;
    benchmark::Initialize(&n, resto.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
