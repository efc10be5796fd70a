// The lab's memory part, three runs in a row, beside `sysbench memory` (read and write, 1 GiB
// blocks, every thread) and a plain pointer chase over 1 GiB on one thread with the page size the
// lab reported, in alternating rounds so a neighbour's load falls on every side alike. Goals: each
// lab bandwidth's spread over the runs, (max - min) / median, no wider than sysbench's; the lab's
// latency within 1.2x of the chase. Run it under the set it should measure:
//
//   taskset -c 10-13 build/perf/perf_benchlab_memoria            (a few minutes)
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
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

constexpr std::size_t kBytesCadena = std::size_t{1} << 30;

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// (max - min) / median, in %.
double dispersion(const std::vector<double>& v) {
    const double m = mediana(v);
    if (m <= 0) return 0;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return 100 * (*hi - *lo) / m;
}

std::optional<double> sysbench(const char* operacion, std::size_t hilos) {
    const auto v = numero(salida(fmt::format("sysbench memory --memory-block-size=1G --memory-total-size=64G "
                                             "--memory-oper={} --threads={} --time=5 run",
                                             operacion, hilos)),
                          R"(\(([0-9.]+) MiB/sec\))");
    if (!v) return std::nullopt;
    return *v * 1048576.0 / 1e9;  // GB/s, as the lab counts
}

// A random cycle through every 64-byte line of 1 GiB, walked for two seconds: ns per load.
// `grandes`: 2 MiB pages asked of the kernel, as the lab's latency had them.
double perseguir(bool grandes) {
    void* p = ::mmap(nullptr, kBytesCadena, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return 0;
    if (grandes) ::madvise(p, kBytesCadena, MADV_HUGEPAGE);
    else ::madvise(p, kBytesCadena, MADV_NOHUGEPAGE);
    auto* lineas = static_cast<std::uint64_t*>(p);
    const std::size_t n = kBytesCadena / 64;
    std::vector<std::uint32_t> orden(n);
    std::iota(orden.begin(), orden.end(), 0u);
    std::mt19937_64 azar(0x5EED);
    for (std::size_t i = n - 1; i > 0; --i) std::swap(orden[i], orden[std::uniform_int_distribution<std::size_t>(0, i - 1)(azar)]);
    // Sattolo's shuffle gives one cycle: line orden[i] points at line orden[i + 1].
    for (std::size_t i = 0; i < n; ++i) lineas[std::size_t{orden[i]} * 8] = std::size_t{orden[(i + 1) % n]} * 8;
    std::vector<std::uint32_t>().swap(orden);
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < 1'000'000; ++i) k = lineas[k];
    std::uint64_t saltos = 0;
    const auto inicio = std::chrono::steady_clock::now();
    double segundos = 0;
    while (segundos < 2.0) {
        for (int i = 0; i < 100'000; ++i) k = lineas[k];
        saltos += 100'000;
        segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    }
    asm volatile("" : : "r"(k));
    ::munmap(p, kBytesCadena);
    return 1e9 * segundos / static_cast<double>(saltos);
}

struct Corrida {
    double lectura = 0, escritura = 0, latencia = 0;
    bool grandes = false;
};

Corrida lab(std::size_t hilos) {
    auto estado = std::make_shared<bench::Estado>();
    bench::lab::Contexto c;
    c.estado = estado;
    c.muestreo = std::make_shared<bench::lab::Muestreo>();
    c.nucleos = bench::lab::nucleos_fisicos();
    c.dominios = bench::lab::dominios_l3();
    c.grupos = bench::lab::grupos_de_trabajo(c.dominios, c.nucleos);
    c.entorno.hilos = static_cast<unsigned>(hilos);
    c.entorno.ram_libre_gb = 16;
    c.opciones.repeticiones = 1;
    c.pesos = {0, 1, 0, 0, 1};
    c.avisar = [](const std::string&, double) {};
    bench::lab::fase_ram(c, *bench::lab::medidor_real(estado));
    Corrida r;
    r.lectura = bench::lab::buscar_dato(c.lab.datos, "ram.lectura").second;
    r.escritura = bench::lab::buscar_dato(c.lab.datos, "ram.escritura").second;
    r.latencia = bench::lab::buscar_dato(c.lab.datos, "ram.latencia").second;
    for (const auto& [clave, valor] : c.lab.ajustes)
        if (clave == bench::lab::kAjustePaginas) r.grandes = valor != "4 KiB";
    return r;
}

}  // namespace

int main() {
    const std::size_t hilos = plataforma::hilo::procesadores_permitidos();
    fmt::print("{} threads in the process's set\n", hilos);
    std::vector<double> lab_l, lab_e, lab_n, sb_l, sb_e, cadena;
    for (int ronda = 1; ronda <= 3; ++ronda) {
        const auto r = lab(hilos);
        lab_l.push_back(r.lectura);
        lab_e.push_back(r.escritura);
        lab_n.push_back(r.latencia);
        sb_l.push_back(sysbench("read", hilos).value_or(0));
        sb_e.push_back(sysbench("write", hilos).value_or(0));
        cadena.push_back(perseguir(r.grandes));
        fmt::print("  round {}: lab read {:6.1f} GB/s, write {:6.1f} GB/s, latency {:6.1f} ns ({} pages) | "
                   "sysbench read {:6.1f}, write {:6.1f} GB/s | chase {:6.1f} ns\n",
                   ronda, r.lectura, r.escritura, r.latencia, r.grandes ? "2 MiB" : "4 KiB", sb_l.back(), sb_e.back(),
                   cadena.back());
    }
    fmt::print("\nspread over the three rounds, (max - min) / median:\n");
    fmt::print("  read   lab {:5.1f} %   sysbench {:5.1f} %   (goal: lab's no wider)\n", dispersion(lab_l), dispersion(sb_l));
    fmt::print("  write  lab {:5.1f} %   sysbench {:5.1f} %   (goal: lab's no wider)\n", dispersion(lab_e), dispersion(sb_e));
    const double l = mediana(lab_n), p = mediana(cadena);
    fmt::print("latency: lab {:.1f} ns, chase {:.1f} ns, ratio {:.2f}x (goal <= 1.2x)\n", l, p, p > 0 ? l / p : 0);
    return 0;
}
