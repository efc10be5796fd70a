#pragma once
// The system report of a lab run: (label, value) pairs that describe the board, the firmware,
// the processor's limits and voltages, the memory's speed and timings, the graphics card's limits
// and the system settings that change a benchmark's figures. A source that cannot be read only
// leaves out the pairs that depend on it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/resultado_lab.hpp"
#include "hw/gpu_extra.hpp"
#include "hw/sensores.hpp"

namespace hw {
struct Hw;
}

namespace plataforma {
class Registro;
}

namespace bench::lab {

// What the report reads besides the profile and the registry.
struct FuentesInforme {
    std::optional<sensores::Datos> sensores;
    // The monitoring program's readings; only read when the service gives no memory timings.
    std::optional<std::vector<gpu_extra::LecturaHwinfo>> hwinfo;
    bool con_bateria = false;
};

// Appends the report's pairs to `lista`, in their fixed order. Never fails.
void informe_con(const hw::Hw& h, std::string_view instrucciones, const FuentesInforme& fuentes,
                 plataforma::Registro& registro, std::vector<ParTexto>& lista);

// The same over this machine's sources: the sensor service, the monitoring program's shared
// memory (found through `origen`), the power state and the registry. `lecturas`: the
// application's memory of the live readings.
void informe_sistema(const hw::Hw& h, std::string_view instrucciones, std::vector<ParTexto>& lista,
                     gpu_extra::Memoria& lecturas, const gpu_extra::Origen& origen = {});

// The rated speed in MT/s a memory module's part number carries, when it carries one.
std::optional<std::uint32_t> mts_de_fabrica(std::string_view referencia);

// The first reading whose original label is one of `nombres` (ASCII case ignored) with a finite
// value above 0 and at most `maximo`; a matching reading out of range is passed over.
std::optional<double> valor_hwinfo(const std::vector<gpu_extra::LecturaHwinfo>& lecturas,
                                   const std::vector<std::string_view>& nombres, double maximo);

// The memory speed in MT/s from the monitoring program's "Memory Clock" (MHz, half the transfer
// rate), to the nearest hundred; absent without a plausible reading.
std::optional<std::uint32_t> mts_de_reloj(const std::vector<gpu_extra::LecturaHwinfo>& lecturas);

// The power plan's text ("Equilibrado · Mejor rendimiento"); empty when the key is missing.
std::string plan_de_energia(plataforma::Registro& registro, bool con_bateria);

}  // namespace bench::lab
