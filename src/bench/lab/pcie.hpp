#pragma once
// The graphics scene at one resolution: the program started again in its benchmark window mode,
// its lines read, the card's sensors sampled meanwhile with the temperature limits watched, its
// PCIe link read once, and the passes' frame rates turned into the resolution's result.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/estres_muestra.hpp"
#include "bench/lab/comunidad.hpp"
#include "bench/lab/gpu_calculo.hpp"
#include "hw/gpu_extra.hpp"

namespace bench {
class Estado;
}

namespace bench::pcie {

inline constexpr std::string_view kModoEscena = "--bench-gpu";
// The median frame rate that scores 1000.
inline constexpr double kFpsReferencia = 287.9;

struct Fin {
    std::vector<double> fps;  // each measured pass's
    double p99_ms = 0;
    double p999_ms = 0;
    std::string medida;  // "gpu" or "reloj"
    std::uint64_t errores = 0;
};

struct Mensaje {
    std::optional<lab::Info> info;
    std::optional<float> avance;
    std::optional<Fin> fin;
    std::optional<std::string> error;
    std::optional<bool> cancelada;  // true or false alike
};

void from_json(const Json& j, Fin& f);
void from_json(const Json& j, Mensaje& m);
// One line; nothing when it does not read.
std::optional<Mensaje> leer_mensaje(std::string_view linea);

struct Medicion {
    std::string adaptador, driver, tipo;
    std::uint32_t version = 0;
    std::string medida;
    std::vector<std::string> frenos;  // "consumo", "calor", "hardware"
    std::vector<double> fps_pasadas;
    std::uint32_t puntos = 0;
    float fps = 0;
    float fps_1 = 0;
    std::optional<float> fps_01;
    float variacion = 0;
    std::uint64_t errores = 0;
    std::optional<std::uint32_t> mhz;
    std::optional<std::uint32_t> mhz_memoria;
    std::optional<float> temp_max;
    std::optional<float> vatios;
    std::optional<float> consumo_max;
    std::optional<float> uso;
    std::optional<float> hotspot_max;
    std::optional<float> vram_temp_max;
    std::optional<float> voltaje_max;
    std::optional<std::uint32_t> ventilador_max;
    std::optional<Enlace> pcie;
};

struct Calor {
    float temp = 0;
    std::string sensor;  // "gpu", "hotspot", "vram", "cpu"
};
struct Cancelada {};
struct Fallo {
    std::string texto;
};
using Parada = std::variant<Calor, Cancelada, Fallo>;
using Resultado = std::variant<Medicion, Parada>;

// Where the card's readings and its PCI devices are read: the machine's root, a fixture tree in
// tests.
struct Fuentes {
    gpu_extra::Origen origen;
};

// Runs the scene to its end on the calling thread; `avance` gets the child's progress. Stops on
// `estado`'s cancel flag and at its current temperature limits.
Resultado medir(Estado& estado, std::uint32_t ancho, std::uint32_t alto, std::uint64_t pasadas, bool dx12,
                const std::function<void(float)>& avance, const Fuentes& fuentes = {});

// The result of a finished run from its last `info`, its `fin` and the samples kept.
Medicion resumir(const std::optional<lab::Info>& info, const Fin& fin, const std::vector<estres::MuestraGpu>& muestras,
                 const std::optional<Enlace>& enlace);

// The PCI link's attribute of the device ("max_link_speed" or "max_link_width", as a generation or
// a lane count) limited by its port's; 0 when the device's cannot be read.
std::uint32_t valor_enlace(const std::filesystem::path& dispositivo, const std::filesystem::path& padre,
                           std::string_view propiedad);

// The link of the display device whose name matches the adapter's; with no match, the card the
// sensor readings follow, else the first display device. None behind anything but a root port, or
// when the current link cannot be read.
std::optional<Enlace> sondear_enlace(const std::filesystem::path& raiz, std::string_view adaptador);

}  // namespace bench::pcie
