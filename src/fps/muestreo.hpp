#pragma once
// The capture's sampler (thread "memoria"): the highest memory use and temperatures of a capture,
// for the sessions it ends in.
#include <atomic>
#include <mutex>
#include <optional>
#include <stop_token>

#include "fps/capacidades.hpp"

namespace fps {

struct Muestras {
    std::optional<double> memoria_max;     // percent
    std::optional<double> paginacion_max;  // percent
    std::optional<double> video_gb_max;    // GB, one decimal
    std::optional<double> cpu_temp_max;    // °C
    std::optional<double> gpu_temp_max;
    std::optional<double> memoria_temp_max;
    std::optional<double> memoria_temp_min;
    bool operator==(const Muestras&) const = default;
};

struct RegistroMuestras {
    std::mutex cerrojo;
    Muestras m;
};

// Ticks every second while `en_marcha` holds: memory from the 20th tick and every 60 after it,
// the sensor snapshot at the 20th and every 15 after it. Ends at the first tick that finds the
// flag false, or when `parada` is requested.
void muestrear_memoria(const std::atomic<bool>& en_marcha, RegistroMuestras& registro, Memoria& memoria,
                       Sensores& sensores, std::stop_token parada = {});

}  // namespace fps
