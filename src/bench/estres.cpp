#include "bench/estres.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include <fmt/core.h>

#include "bench/comun.hpp"
#include "bench/estres_cpu.hpp"
#include "bench/estres_memoria.hpp"
#include "bench/topologia.hpp"
#include "plataforma/equipo.hpp"
#include "puente/despachador.hpp"

namespace estres {

namespace {

// The first three run only where the processor and system can run that instruction set.
constexpr std::size_t kConInstrucciones = 3;

// Single precision as the page expects it: the float's shortest text, not the digits its
// widening to double would show.
double gib(std::uint64_t bytes) {
    const float f = static_cast<float>(static_cast<double>(bytes) / static_cast<double>(1ull << 30));
    const std::string texto = fmt::format("{}", f);
    double d = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), d);  // no locale, unlike stod
    return d;
}

}  // namespace

Json capacidades() {
    auto equipo = plataforma::equipo();
    const auto nucleos = bench::lab::nucleos_fisicos();
    const auto simd = bench::lab::niveles_simd();

    Json cpu = Json::array();
    for (std::size_t i = 0; i < std::size(bench::estres::kCargas); ++i) {
        const char* n = bench::estres::kCargas[i];
        if (i < kConInstrucciones && std::find(simd.begin(), simd.end(), n) == simd.end()) continue;
        cpu.push_back(n);
    }
    Json ram = Json::array();
    for (const char* p : bench::estres::kPatrones) ram.push_back(p);

    const auto libre = equipo->memoria_libre();

    Json r = Json::object();
    r["pruebas_cpu"] = std::move(cpu);
    r["pruebas_ram"] = std::move(ram);
    r["instrucciones"] = simd;
    r["hilos"] = std::max<std::uint32_t>(equipo->hilos_logicos(), 1);
    r["nucleos"] = nucleos.size();
    r["hibrido"] = bench::lab::es_hibrido(nucleos);
    r["ram_libre_gb"] = libre ? gib(*libre) : 0.0;
    r["ventiladores"] = true;
    r["ventiladores_min"] = 70;
    r["espera_desvanecer"] = 120;
    return r;
}

void registrar_comandos(puente::Despachador& d) {
    d.asincrono("estres_capacidades", [](puente::Llamada&) -> nucleo::Resultado<Json> { return capacidades(); });
}

}  // namespace estres
