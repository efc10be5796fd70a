#pragma once
// What one stress sample is made of: the graphics card's reading with its throttling reasons,
// the memory figures and usage shares, the labelled rows the stress window and the sensor view
// show, and the short summary texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fila_sensor.hpp"
#include "bench/frecuencia.hpp"
#include "hw/gpu_extra.hpp"

namespace bench::estres {

// The graphics card and memory part of one sample; each value absent when no source has it.
struct MuestraGpu {
    std::optional<float> gpu_mhz;
    std::optional<float> gpu_ventilador;
    std::optional<float> gpu_mem_mhz;
    std::optional<float> gpu_temp;
    std::optional<float> gpu_consumo_w;
    std::optional<float> gpu_consumo_pct;
    std::optional<float> gpu_uso;
    std::optional<float> gpu_hotspot;
    std::optional<float> gpu_vram_temp;
    std::optional<float> gpu_voltaje;
    std::optional<std::uint32_t> pcie_gen;
    std::uint32_t pcie_ancho = 0;
    std::optional<float> cpu_uso;
    std::optional<float> ram_gb;
    std::optional<float> ram_total_gb;
    std::optional<float> vram_gb;
    std::optional<float> vram_total_gb;
    std::uint8_t frenos = 0;  // 1 power limit, 2 heat, 4 any other reason
};

inline constexpr std::uint8_t kFrenoConsumo = 1;
inline constexpr std::uint8_t kFrenoCalor = 2;
inline constexpr std::uint8_t kFrenoOtro = 4;

// The sample from readings already taken: the live snapshot, the maker's libraries' answer and
// the monitoring program's entries (the latter read only when the snapshot's power share does
// not already tell a power limit).
MuestraGpu componer_muestra_gpu(const gpu_extra::LecturaHud& h, const std::optional<gpu_extra::LecturaDriver>& driver,
                                const std::optional<std::vector<gpu_extra::LecturaHwinfo>>& hwinfo);
// Reads the sources through the counter reader; without one every value is absent.
MuestraGpu limite_consumo_gpu(gpu_extra::Lector* lector);

// The memory figures and usage shares of a sample (the curve's `cu`, `gu`, `ru`, `vu`).
struct Resumen {
    Memorias memorias;
    std::optional<float> cu, gu, ru, vu;
};
Resumen resumir_muestra(const MuestraGpu& m);

// `usado` as a share of `total`, 0..100; absent without both or with a total not above 0.
std::optional<float> porcentaje(std::optional<float> usado, std::optional<float> total);

// The rows in their fixed order; the service-only rows come from `servicio` (none: left out).
std::vector<FilaActual> filas_hud(const std::optional<lab::LecturaCpu>& cpu, const MuestraGpu& gpu,
                                  std::optional<float> temp_cpu_2, const std::optional<sensores::Datos>& servicio);
// The same with the sensor service's latest snapshot, as `lecturas` keeps it.
std::vector<FilaActual> filas_hud(const std::optional<lab::LecturaCpu>& cpu, const MuestraGpu& gpu,
                                  std::optional<float> temp_cpu_2, gpu_extra::Memoria& lecturas);

// "72 °C · 95 % · 250 W · 1950 MHz": the values present and finite, rounded, in that order.
std::string texto_lecturas(std::optional<float> temp, std::optional<float> pct, std::optional<float> vatios,
                           std::optional<float> mhz);

// A coloured summary row of the stress window.
struct FilaTexto {
    std::string nombre;
    std::string color;  // "#rrggbb"
    std::string texto;
};
// Appends nothing when the text is absent or empty.
void anadir_fila_texto(std::vector<FilaTexto>& filas, std::string nombre, std::string color,
                       std::optional<std::string> texto);

// The sort rank of a sensor group: cpu, gpu, ram, placa, then any other.
int rango_grupo(std::string_view grupo);

}  // namespace bench::estres
