// The compute-only GPU child beside other tools on this machine, in one run:
// - its `lectura`, `copia` and `tflops` on Mesa's software Vulkan against `clpeak
//   --global-bandwidth --compute-sp` on pocl (the best of clpeak's vector widths): two software
//   stacks on one processor, so the ratios are printed with no goal;
// - the wall time of `--sonda` against `vulkaninfo --summary`, the median of 7 runs each, goal
//   1.5x or less.
//
//   build/perf/perf_gpu            (about five minutes on the software card; the child is the
//                                   program the application starts, `kestrun-gpu` of the same build)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "apoyo/herramientas.hpp"
#include "nucleo/json.hpp"
#include "plataforma/hijos.hpp"

namespace {

using perf::salida;

// The largest figure of a clpeak section ("float : 7.97" ... "float16 : 28.55").
std::optional<double> mejor_de_seccion(const std::optional<std::string>& texto, const std::string& titulo) {
    if (!texto) return std::nullopt;
    const auto inicio = texto->find(titulo);
    if (inicio == std::string::npos) return std::nullopt;
    const auto fin = texto->find("\n\n", inicio);
    const std::string seccion = texto->substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
    std::optional<double> mejor;
    const std::regex fila(R"(float[0-9]*\s*:\s*([0-9.]+))");
    for (auto it = std::sregex_iterator(seccion.begin(), seccion.end(), fila); it != std::sregex_iterator(); ++it)
        mejor = std::max(mejor.value_or(0), std::stod((*it)[1].str()));
    return mejor;
}

double mediana_de_pared(const std::string& orden, int veces) {
    std::vector<double> t;
    for (int i = 0; i < veces; ++i) {
        const auto inicio = std::chrono::steady_clock::now();
        (void)salida(orden);
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void fila(const std::string& que, std::optional<double> nuestro, std::optional<double> suyo, const char* unidad,
          const char* meta) {
    if (!nuestro || !suyo || *suyo <= 0) {
        fmt::print("{:<44} (one side did not run)\n", que);
        return;
    }
    fmt::print("{:<44} {:>10.3f} {:<6} vs {:>10.3f}  ratio {:.2f}x  ({})\n", que, *nuestro, unidad, *suyo,
               *nuestro / *suyo, meta);
}

}  // namespace

int main() {
    // The software card is the only one here; the child refuses it without the tests' switch.
    ::setenv("KESTRUN_GPU_CPU", "1", 1);
    const auto hijo = plataforma::programa_hijos(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kestrun").string();

    const auto nuestra = salida(hijo + " --bench-gpu-calculo");
    std::optional<double> lectura, copia, tflops;
    if (nuestra) {
        const auto fin = nuestra->rfind("{\"calculo\"");
        if (auto j = nucleo::json::analizar(fin == std::string::npos ? "" : nuestra->substr(fin, nuestra->find('\n', fin) - fin));
            j && j->contains("calculo")) {
            lectura = (*j)["calculo"]["lectura"].get<double>();
            copia = (*j)["calculo"]["copia"].get<double>();
            tflops = (*j)["calculo"]["tflops"].get<double>();
        }
    }
    const auto clpeak = salida("clpeak --global-bandwidth --compute-sp");
    const auto ancho = mejor_de_seccion(clpeak, "Global memory bandwidth");
    const auto gflops = mejor_de_seccion(clpeak, "Single-precision compute");

    fila("video-memory read (GB/s) vs clpeak", lectura, ancho, "GB/s", "no goal");
    fila("video-memory copy (GB/s) vs clpeak", copia, ancho, "GB/s", "no goal");
    fila("FP32 (TFLOPS) vs clpeak", tflops, gflops ? std::optional<double>(*gflops / 1000) : std::nullopt, "TFLOPS",
         "no goal");

    const double sonda = mediana_de_pared(hijo + " --bench-gpu-calculo --sonda", 7);
    const double vulkaninfo = mediana_de_pared("vulkaninfo --summary", 7);
    fila("--sonda wall time (s) vs vulkaninfo --summary", sonda, vulkaninfo, "s", "goal <= 1.5x");
    return 0;
}
