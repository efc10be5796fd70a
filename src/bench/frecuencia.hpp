#pragma once
// How fast the cores really clock while a test runs, and what the outside sensor sources and the
// sensor service say meanwhile: one processor sample at a time, the tally of the sensor service's
// answers, and the lab's sampler thread, which stops the run at the processor's heat limit.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "nucleo/cerrojo.hpp"

namespace plataforma {
class Equipo;
}
namespace gpu_extra {
struct Memoria;
}  // namespace gpu_extra

namespace bench {

// The first processor temperature (°C) among the outside sensor sources, in their order; absent
// when none gives one. `lecturas`: the application's memory of the live readings.
std::optional<float> temp_cpu_externa(gpu_extra::Memoria& lecturas);

}  // namespace bench

namespace bench::lab {

// The open processor counters: the machine whose clocks are read, and its nominal clock (0 when
// the machine does not tell it, which leaves the core clocks absent).
struct ContadoresCpu {
    std::shared_ptr<plataforma::Equipo> equipo;
    float mhz_base = 0;
};

// One processor sample; each value absent when its source has none.
struct LecturaCpu {
    std::optional<float> mhz_max;    // fastest effective core clock, MHz
    std::optional<float> mhz_media;  // mean effective core clock, MHz
    std::optional<float> frenado;    // % withheld by power and heat limits: no source on Linux
    std::optional<float> temp;       // °C, outside sources
    std::optional<float> vatios;     // package W, outside sources
    std::optional<float> vcore;      // V, sensor service (its VID when it has no core voltage)
    std::optional<float> ppt_pct;
    std::optional<float> tdc_pct;
    std::optional<float> edc_pct;
    std::optional<float> vrm_temp;  // °C
    std::optional<float> ram_temp;  // hottest memory module, °C
    std::optional<float> fclk;      // MHz
    std::optional<float> uclk;      // MHz
    bool operator==(const LecturaCpu&) const = default;
};

// What the sensor service answered, one count per sample taken.
struct RecuentoSensores {
    std::uint32_t con_temp = 0;
    std::uint32_t sin_respuesta = 0;
    std::uint32_t antitrampas = 0;
    std::uint32_t sin_temp = 0;
    bool operator==(const RecuentoSensores&) const = default;
};

// One entry of the lab sampler's list: the lab's phase byte when it was taken, and the sample.
struct MuestraLab {
    std::uint8_t fase = 0;
    LecturaCpu lectura;
};
using ListaMuestras = nucleo::Cerrojo<std::vector<MuestraLab>>;

// Opens the counters on the calling thread and raises its priority where the system allows (a
// refusal is ignored), so a loaded machine does not starve the sampler. Absent when the
// processors cannot be listed.
std::optional<ContadoresCpu> contador_frecuencia();

// One sample now; the sensor service's answer is counted in `recuento`.
LecturaCpu leer_contadores(const ContadoresCpu& c, nucleo::Cerrojo<RecuentoSensores>& recuento,
                           gpu_extra::Memoria& lecturas);

// The lab's sampler thread: every 500 ms until `parar`, one sample appended to `lista` with the
// current `fase`; a processor temperature at or above `umbral` sets `calor` and `parar_prueba`
// (the benchmark's stop flag, which every workload watches). A stop requested on `parada` ends
// it at once instead of after its current wait.
void muestrear_frecuencia(const std::atomic<bool>& parar, std::atomic<bool>& calor, ListaMuestras& lista,
                          const std::atomic<std::uint8_t>& fase, float umbral, std::atomic<bool>& parar_prueba,
                          nucleo::Cerrojo<RecuentoSensores>& recuento, gpu_extra::Memoria& lecturas,
                          std::stop_token parada = {});

}  // namespace bench::lab
