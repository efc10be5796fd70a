#pragma once
// One whole stress test on the calling thread: the options turned into a work plan, the graphics
// children started, the sample file opened, the monitoring loop run, and everything shut down and
// summed up into the result record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/comun.hpp"
#include "bench/estres_cpu.hpp"
#include "bench/estres_opciones.hpp"
#include "bench/estres_resultado.hpp"
#include "bench/topologia.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/resultado.hpp"

namespace hw {
struct Hw;
}

namespace bench {
class Estado;
}

namespace bench::estres {

// The cores the run works on: the slowest or fastest kind alone for "e" or "p", and one entry
// per logical processor for "hilo".
std::vector<Afinidad> tabla_nucleos(const std::vector<lab::NucleoFisico>& nucleos, const std::string& tipo,
                                    const std::string& hilos);

// How many processor and memory workers, and where the processor ones run.
struct Reparto {
    std::size_t cpu = 0;
    std::size_t ram = 0;
    std::optional<Afinidad> afinidad;
};
Reparto repartir_hilos(const Opciones& o, const Efectivas& e, const std::vector<Afinidad>& tabla,
                       std::uint64_t logicos);

// MiB the memory workers hold, from the free memory in GiB.
std::uint64_t tamano_memoria(float libre_gb, bool con_gpu, std::uint8_t ram_pct);

// The graphics loads in their fixed order; "escena" when none is known.
std::vector<std::string> cargas_gpu(const std::vector<std::string>& tipos);
// A graphics child's arguments for one load.
std::vector<std::string> argumentos_gpu(const std::string& carga, const Opciones& o, bool potencia,
                                        std::uint64_t total);

// The rotation, load pattern and data size the options ask of the processor plan, and the
// workload names it is prepared from.
struct PedidoPlan {
    std::vector<std::string> nombres;
    bool grande = false;
    std::uint64_t tanda = 0;
    std::uint8_t modo_carga = 0;
    std::uint8_t carga_min = 100;
    std::uint8_t carga_max = 100;
};
PedidoPlan pedido_plan(const Opciones& o, bool potencia, const std::vector<std::string>& niveles);

// Runs the whole test; the error is the fans' refusal or a child that could not start. Stops
// early on the application's cancel flag; throws when a worker failed.
nucleo::Resultado<Estres> pasar(Estado& estado, const hw::Hw& h, const Opciones& o,
                                const gpu_extra::Origen& origen = {});

}  // namespace bench::estres
