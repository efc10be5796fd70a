#pragma once
// The two small records the stress results, the live sensor view and the shared sensor table are
// made of, apart from their JSON rules so the benchmark state can hold them.
#include <cstdint>
#include <optional>
#include <string>

namespace bench {

// One row of the sensor summary; `nombre` may hold "{n}", which `n` replaces.
struct Fila {
    std::string grupo;
    std::string nombre;
    std::optional<std::uint32_t> n;
    std::string unidad;  // "V" marks a voltage
    std::optional<float> ahora;
    std::optional<float> min;
    std::optional<float> max;
};

// Memory in use and installed, graphics memory in use and installed, GB.
struct Memorias {
    std::optional<float> ram_gb;
    std::optional<float> ram_total_gb;
    std::optional<float> vram_gb;
    std::optional<float> vram_total_gb;
};

}  // namespace bench

namespace bench::estres {

// One value row of a sample: `nombre` may hold "{n}", which `n` replaces when shown.
struct FilaActual {
    std::string nombre;
    std::optional<std::uint32_t> n;
    std::string grupo;   // "cpu", "gpu", "ram", "placa"
    std::string unidad;  // "°C", "%", "W", "MHz", "V", "A", "RPM", "GB"
    std::optional<float> ahora;
};

}  // namespace bench::estres
