// The lab's processor tests on this machine beside Debian's own processor benchmarks, in one run:
// the single-thread and all-thread "cpu.comprimir" and "cpu.resumenes" points turned back into
// runs per second, then `7zz b` (compression and decompression ratings) and `sysbench cpu`
// (events per second) on one thread and on all. Reported, no goal: the lab's references belong to
// other machines.
//
//   build/perf/perf_benchlab_cpu
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <fmt/core.h>

#include "bench/estado.hpp"
#include "bench/lab/fases.hpp"
#include "plataforma/hilo.hpp"

namespace {

// The command's output, empty when it could not run.
std::string salida(const std::string& orden) {
    std::string r;
    if (FILE* f = ::popen(orden.c_str(), "r")) {
        char bufer[4096];
        while (std::fgets(bufer, sizeof bufer, f)) r += bufer;
        ::pclose(f);
    }
    return r;
}

// The lines that start with one of the prefixes.
std::string lineas(const std::string& texto, std::initializer_list<std::string_view> prefijos) {
    std::string r;
    std::size_t desde = 0;
    while (desde < texto.size()) {
        const auto fin = std::min(texto.find('\n', desde), texto.size());
        std::string_view linea(texto.data() + desde, fin - desde);
        const auto inicio = linea.find_first_not_of(' ');
        if (inicio != std::string_view::npos)
            for (auto p : prefijos)
                if (linea.substr(inicio).starts_with(p)) r += fmt::format("    {}\n", linea.substr(inicio));
        desde = fin + 1;
    }
    return r.empty() ? "    (not available)\n" : r;
}

}  // namespace

int main() {
    auto estado = std::make_shared<bench::Estado>();
    bench::lab::Contexto c;
    c.estado = estado;
    c.muestreo = std::make_shared<bench::lab::Muestreo>();
    c.nucleos = bench::lab::nucleos_fisicos();
    c.dominios = bench::lab::dominios_l3();
    c.grupos = bench::lab::grupos_de_trabajo(c.dominios, c.nucleos);
    c.entorno.hilos = static_cast<unsigned>(plataforma::hilo::procesadores_permitidos());
    c.opciones.repeticiones = 1;
    c.pesos = {1, 0, 0, 0, 1};
    c.avisar = [](const std::string&, double) {};
    fmt::print("lab processor tests, one repetition on {} threads ...\n", c.entorno.hilos);
    bench::lab::fase_cpu(c, *bench::lab::medidor_real(estado));

    for (std::uint8_t codigo : {0, 1}) {
        const char* nombre = codigo == 0 ? "comprimir" : "resumenes";
        for (const char* sufijo : {"1", "n"}) {
            const auto [hay, puntos] = bench::lab::buscar_dato(c.lab.datos, fmt::format("cpu.{}.{}", nombre, sufijo));
            if (!hay) continue;
            fmt::print("  cpu.{}.{}: {:8.1f} pts = {:10.1f} runs/s\n", nombre, sufijo, puntos,
                       puntos * bench::lab::referencia_carga(codigo) / 1000);
        }
    }
    const auto hilos = c.entorno.hilos;
    fmt::print("7zz b -mmt1 (MIPS):\n{}", lineas(salida("7zz b -mmt1 2>/dev/null"), {"Avr:", "Tot:"}));
    fmt::print("7zz b -mmt{} (MIPS):\n{}", hilos, lineas(salida(fmt::format("7zz b -mmt{} 2>/dev/null", hilos)), {"Avr:", "Tot:"}));
    for (std::uint64_t h : {std::uint64_t{1}, hilos})
        fmt::print("sysbench cpu, {} threads:\n{}", h,
                   lineas(salida(fmt::format("sysbench cpu --threads={} --time=5 run 2>/dev/null", h)),
                          {"events per second:"}));
    return 0;
}
