// The cost per frame of drawing the overlays inside a game, on Mesa's software drivers.
//
// BM_Vkcube: vkcube under the Vulkan layer with no picture shown (0) and with a HUD-sized picture
// (200 × 150) and a crosshair-sized one (41 × 41) shown in its frames (1); the figure is the time
// of one frame, `ms_fotograma`, from a run of 1500 frames less one of 300. BM_Glxgears: the same for glxgears under the
// preload library, its frame time from its own rate reports (vblank_mode=0). The difference
// between the two modes is what the overlays cost a frame. Run under an X server, one mode at a
// time, in alternating pairs:
//   DISPLAY=:N build/release/perf_capas_juego --benchmark_filter=Vkcube/1
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/temporal.hpp"
#include "plataforma/capas_juego.hpp"

namespace {

namespace fs = std::filesystem;

fs::path junto_a_mi(const std::string& nombre) { return fs::read_symlink("/proc/self/exe").parent_path() / nombre; }

pid_t lanzar(const std::vector<std::string>& args, const std::map<std::string, std::string>& variables, int* salida) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) entorno.emplace_back(*e);
    for (const auto& [k, v] : variables) entorno.push_back(k + "=" + v);
    std::vector<char*> a, e;
    for (const auto& s : args) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (auto& s : entorno) e.push_back(s.data());
    e.push_back(nullptr);
    const pid_t h = fork();
    if (h == 0) {
        dup2(p[1], STDOUT_FILENO);
        dup2(p[1], STDERR_FILENO);
        execvpe(a[0], a.data(), e.data());
        _exit(127);
    }
    close(p[1]);
    *salida = p[0];
    return h;
}

// The private runtime folder the game and the pictures' socket share.
fs::path carpeta_run(const apoyo::CarpetaTemporal& tmp) {
    const auto run = tmp.ruta() / "run";
    fs::create_directory(run);
    ::chmod(run.c_str(), 0700);
    return run;
}

// The application's side: the pictures, handed over and shown in the game once it connects.
struct Aplicacion {
    std::shared_ptr<plataforma::CapasJuego> capas;
    std::unique_ptr<plataforma::ImagenJuego> hud, mirilla;
    explicit Aplicacion(const fs::path& run) : capas(plataforma::capas_juego_en(run / "vornelle-capas.sock")) {
        hud = capas->crear();
        mirilla = capas->crear();
        std::vector<std::uint32_t> a(200 * 150, 0xc0202020u), b(41 * 41, 0xff00ff00u);
        hud->pintar(12, 12, 200, 150, a);
        mirilla->pintar(140, 100, 41, 41, b);
        capas->atender();
    }
    // Shown once the game took the pictures; the thread keeps handing over as the overlay threads do.
    void atender_hasta(pid_t juego, bool mostrar, const std::atomic<bool>& fin) {
        while (!fin) {
            capas->atender();
            if (mostrar && capas->conectado(static_cast<std::uint32_t>(juego))) {
                hud->mostrar(static_cast<std::uint32_t>(juego), {0, 0, 320, 240});
                mirilla->mostrar(static_cast<std::uint32_t>(juego), {0, 0, 320, 240});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

void BM_Vkcube(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set");
        return;
    }
    apoyo::CarpetaTemporal tmp;
    const auto run = carpeta_run(tmp);
    const auto capas_dir = tmp.ruta() / "capas";
    fs::create_directories(capas_dir);
    std::ofstream(capas_dir / "v.json")
        << R"({"file_format_version":"1.0.0","layer":{"name":"VK_LAYER_VORNELLE_perf","type":"GLOBAL",)"
        << R"("library_path":")" << junto_a_mi("libvornelle-fotogramas-vk.so").string()
        << R"(","api_version":"1.3.0","implementation_version":"1","description":"perf"}})";
    const std::map<std::string, std::string> variables = {
        {"XDG_RUNTIME_DIR", run.string()},
        {"VK_LAYER_PATH", capas_dir.string()},
        {"VK_INSTANCE_LAYERS", "VK_LAYER_VORNELLE_perf"},
        {"VORNELLE_FOTOGRAMAS_DESACTIVAR", "1"},
        {"VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"}};
    Aplicacion app(run);
    // Two runs of different lengths: their difference is the frames alone, without vkcube's start
    // nor the layer's one-time set-up (its pipeline is compiled at the first frame drawn).
    auto correr = [&](int cuadros) {
        int salida = -1;
        const auto inicio = std::chrono::steady_clock::now();
        const pid_t juego = lanzar({"vkcube", "--c", std::to_string(cuadros), "--width", "320", "--height", "240"},
                                   variables, &salida);
        std::atomic<bool> fin{false};
        std::thread t([&] { app.atender_hasta(juego, state.range(0) != 0, fin); });
        int estado = 0;
        waitpid(juego, &estado, 0);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        fin = true;
        t.join();
        close(salida);
        if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) state.SkipWithError("vkcube failed");
        return s;
    };
    constexpr int kCorto = 300, kLargo = 1500;
    double segundos = 0;
    for (auto _ : state) segundos += correr(kLargo) - correr(kCorto);
    state.counters["ms_fotograma"] = segundos * 1000.0 / (kLargo - kCorto) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Vkcube)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Glxgears(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set");
        return;
    }
    apoyo::CarpetaTemporal tmp;
    const auto run = carpeta_run(tmp);
    const std::map<std::string, std::string> variables = {
        {"XDG_RUNTIME_DIR", run.string()},
        {"vblank_mode", "0"},
        {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"LD_PRELOAD", junto_a_mi("libvornelle-fotogramas-gl.so").string()}};
    Aplicacion app(run);
    const std::regex informe("([0-9]+) frames in ([0-9.]+) seconds");
    double cuadros = 0, segundos = 0;
    for (auto _ : state) {
        int salida = -1;
        const pid_t juego = lanzar({"glxgears", "-geometry", "320x240+0+0"}, variables, &salida);
        std::atomic<bool> fin{false};
        std::thread t([&] { app.atender_hasta(juego, state.range(0) != 0, fin); });
        std::string pendiente;
        int informes = 0;
        char b[4096];
        // The first report holds the start: the next three are counted.
        while (informes < 4) {
            pollfd pf{salida, POLLIN, 0};
            if (poll(&pf, 1, 30'000) <= 0) break;
            const ssize_t n = read(salida, b, sizeof b);
            if (n <= 0) break;
            pendiente.append(b, static_cast<std::size_t>(n));
            for (auto f = pendiente.find('\n'); f != std::string::npos; f = pendiente.find('\n')) {
                const std::string linea = pendiente.substr(0, f);
                pendiente.erase(0, f + 1);
                std::smatch m;
                if (!std::regex_search(linea, m, informe)) continue;
                if (informes++ == 0) continue;
                cuadros += std::stod(m[1]);
                segundos += std::stod(m[2]);
            }
        }
        kill(juego, SIGTERM);
        waitpid(juego, nullptr, 0);
        fin = true;
        t.join();
        close(salida);
        if (informes < 4) state.SkipWithError("glxgears did not report its rate");
    }
    state.counters["ms_fotograma"] = cuadros > 0 ? segundos * 1000.0 / cuadros : 0;
}
BENCHMARK(BM_Glxgears)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
