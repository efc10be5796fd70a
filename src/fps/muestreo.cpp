#include "fps/muestreo.hpp"

#include <cmath>

#include "nucleo/reloj.hpp"

namespace fps {

namespace {

void mayor(std::optional<double>& guardado, std::optional<double> v) {
    if (v && std::isfinite(*v) && (!guardado || *v > *guardado)) guardado = v;
}
void menor(std::optional<double>& guardado, std::optional<double> v) {
    if (v && std::isfinite(*v) && (!guardado || *v < *guardado)) guardado = v;
}

// A sensor that reads outside 5..125 °C is unplugged or broken, not a temperature.
std::optional<double> plausible(std::optional<double> t) {
    if (!t || !(*t >= 5.0 && *t <= 125.0)) return std::nullopt;
    return t;
}

}  // namespace

void muestrear_memoria(const std::atomic<bool>& en_marcha, RegistroMuestras& registro, Memoria& memoria,
                       Sensores& sensores, std::stop_token parada) {
    std::uint64_t tic = 0;
    while (en_marcha.load()) {
        if (!nucleo::reloj::esperar(parada, std::chrono::seconds(1))) return;
        if (!en_marcha.load()) return;
        ++tic;
        if (tic < 20) continue;
        if ((tic - 20) % 60 == 0) {
            const auto uso = memoria.uso();
            std::optional<double> video;
            if (uso.video_gb) video = std::round(*uso.video_gb * 10.0) / 10.0;
            std::lock_guard bloqueo(registro.cerrojo);
            mayor(registro.m.memoria_max, uso.carga);
            mayor(registro.m.paginacion_max, uso.paginacion);
            mayor(registro.m.video_gb_max, video);
        }
        if ((tic - 20) % 15 == 0) {
            const auto t = sensores.temperaturas();
            std::lock_guard bloqueo(registro.cerrojo);
            mayor(registro.m.cpu_temp_max, plausible(t.cpu));
            mayor(registro.m.gpu_temp_max, plausible(t.gpu));
            mayor(registro.m.memoria_temp_max, plausible(t.memoria_max));
            menor(registro.m.memoria_temp_min, plausible(t.memoria_min));
        }
    }
}

}  // namespace fps
