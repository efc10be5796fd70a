// The GPU benchmark window's stress variant beside glmark2, in one run: its frames per second at
// 640 × 360 on Mesa's software Vulkan against `glmark2 --off-screen -s 640x360 -b terrain` on the
// software OpenGL driver. Two different scenes on two software stacks, so the ratio is printed with
// no goal.
//
//   build/perf/perf_gpu_ventana     (about a minute; needs an X display, or xvfb-run around it; the
//                                    program `kestrun` of the same build is the child)
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <fmt/core.h>

#include "apoyo/herramientas.hpp"
#include "nucleo/json.hpp"

int main() {
    if (!std::getenv("DISPLAY")) {
        fmt::print("no X display: run it as xvfb-run -a {}\n", "build/perf/perf_gpu_ventana");
        return 1;
    }
    // The software card is the only one here; the child refuses it without the tests' switch.
    ::setenv("KESTRUN_GPU_CPU", "1", 1);
    const auto hijo = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kestrun").string();

    // Frames the card completed over the run, from its closing line, against the run's length.
    constexpr double kSegundos = 40.0;
    const auto nuestra = perf::salida(fmt::format("{} --bench-gpu --estres --segundos={} --res=640x360", hijo, kSegundos));
    std::optional<double> fps;
    if (nuestra) {
        std::istringstream lineas(*nuestra);
        for (std::string l; std::getline(lineas, l);)
            if (auto j = nucleo::json::analizar(l); j && j->contains("fin_estres"))
                fps = (*j)["fin_estres"]["fotogramas"].get<double>() / kSegundos;
    }
    const auto glmark = perf::numero(perf::salida("glmark2 --off-screen -s 640x360 -b terrain"), R"(FPS:\s*([0-9.]+))");

    if (!fps || !glmark || *glmark <= 0) {
        fmt::print("{:<52} (one side did not run)\n", "stress window fps vs glmark2 terrain fps");
        return 0;
    }
    fmt::print("{:<52} {:>8.2f} fps vs {:>8.2f} fps  ratio {:.2f}x  (no goal)\n",
               "stress window 640x360 vs glmark2 terrain 640x360", *fps, *glmark, *fps / *glmark);
    return 0;
}
