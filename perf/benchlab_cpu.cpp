// The lab's processor workloads beside Debian's own processor benchmarks, in one run: how each
// scales from one thread to every thread of the process's set. The lab's side is its own
// measurement (one thread pinned to the first placement group as the single-thread test does,
// every thread unpinned as the all-thread test does); the peers are `7zz b` (total rating) and
// `sysbench cpu` (events per second) on one thread and on all. The runs alternate, three rounds,
// so a neighbour's load falls on both sides alike. Goal: each workload's scaling 0.7x to 1.3x of
// 7-Zip's, the bounds perf_bench holds it to. Run it under the set it should measure:
//
//   taskset -c 10-13 build/perf/perf_benchlab_cpu            (about three minutes)
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "apoyo/herramientas.hpp"
#include "bench/estado.hpp"
#include "bench/lab/fases.hpp"
#include "plataforma/hilo.hpp"

namespace {

using perf::numero;
using perf::salida;

struct Carga {
    std::uint8_t codigo;
    const char* nombre;
};
constexpr std::array<Carga, 3> kCargas = {{{0, "comprimir"}, {1, "resumenes"}, {2, "fisica"}}};

std::optional<double> siete(std::size_t hilos) {
    return numero(salida(fmt::format("7zz b -mmt{}", hilos)), R"(Tot:\s+\d+\s+\d+\s+(\d+))");
}

std::optional<double> sysbench(std::size_t hilos) {
    return numero(salida(fmt::format("sysbench cpu --threads={} --time=5 run", hilos)),
                  R"(events per second:\s+([0-9.]+))");
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Escala {
    std::vector<double> uno, todos;
    void sumar(std::optional<double> a, std::optional<double> b) {
        if (a && b && *a > 0 && *b > 0) {
            uno.push_back(*a);
            todos.push_back(*b);
        }
    }
    std::optional<double> factor() const {
        if (uno.empty()) return std::nullopt;
        return mediana(todos) / mediana(uno);
    }
};

}  // namespace

int main() {
    auto estado = std::make_shared<bench::Estado>();
    auto medidor = bench::lab::medidor_real(estado);
    const auto nucleos = bench::lab::nucleos_fisicos();
    const auto grupos = bench::lab::grupos_de_trabajo(bench::lab::dominios_l3(), nucleos);
    const std::size_t hilos = plataforma::hilo::procesadores_permitidos();
    const bench::lab::Sitio primero = grupos.empty() ? std::nullopt : grupos.front();
    fmt::print("{} threads in the process's set, {} physical cores\n", hilos, nucleos.size());

    std::array<Escala, kCargas.size()> nuestras;
    Escala z7, sb;
    for (int ronda = 0; ronda < 3; ++ronda) {
        for (std::size_t k = 0; k < kCargas.size(); ++k) {
            const double a = medidor->medir_codigo(kCargas[k].codigo, 1, 2.0, primero).tasa;
            const double b = medidor->medir_codigo(kCargas[k].codigo, hilos, 2.0, std::nullopt).tasa;
            nuestras[k].sumar(a, b);
            fmt::print("  round {} {:<10} 1 thread {:9.1f} runs/s, {} threads {:9.1f} runs/s\n", ronda + 1,
                       kCargas[k].nombre, a, hilos, b);
        }
        const auto s1 = siete(1), sn = siete(hilos);
        z7.sumar(s1, sn);
        const auto b1 = sysbench(1), bn = sysbench(hilos);
        sb.sumar(b1, bn);
        fmt::print("  round {} 7zz b      1 thread {:9.0f} MIPS,   {} threads {:9.0f} MIPS\n", ronda + 1, s1.value_or(0),
                   hilos, sn.value_or(0));
        fmt::print("  round {} sysbench   1 thread {:9.1f} ev/s,   {} threads {:9.1f} ev/s\n", ronda + 1, b1.value_or(0),
                   hilos, bn.value_or(0));
    }

    fmt::print("\nscaling from 1 to {} threads (medians of 3 rounds):\n", hilos);
    const auto de_7zz = z7.factor();
    fmt::print("  {:<12} {:5.2f}x\n", "7zz b", de_7zz.value_or(0));
    fmt::print("  {:<12} {:5.2f}x\n", "sysbench cpu", sb.factor().value_or(0));
    for (std::size_t k = 0; k < kCargas.size(); ++k) {
        const auto f = nuestras[k].factor().value_or(0);
        if (de_7zz) fmt::print("  {:<12} {:5.2f}x   {:.2f}x of 7-Zip's (goal 0.7x to 1.3x)\n", kCargas[k].nombre, f, f / *de_7zz);
        else fmt::print("  {:<12} {:5.2f}x   (7zz did not run)\n", kCargas[k].nombre, f);
    }
    return 0;
}
