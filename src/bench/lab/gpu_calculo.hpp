#pragma once
// The GPU compute tests as the application runs them: its own program started again in the
// compute mode, whose lines (one JSON object each) say which adapter it took, how far it got and
// what it measured. A card that hangs or resets only ends the child.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace puente {
class Despachador;
}

namespace bench::lab {

// The adapter a GPU child took.
struct Info {
    std::string adaptador;
    std::uint32_t version = 0;  // of the child's tests
    std::string driver;
    std::string tipo;           // "integrada", "dedicada", "virtual", "procesador" (a software renderer) or "otra"
};

// One point of the memory-latency curve: block size and its latency in ns.
struct PuntoCurva {
    float bloque = 0;
    float ns = 0;
};

struct Calculo {
    double lectura = 0;    // VRAM bandwidths, GB/s
    double escritura = 0;
    double copia = 0;
    std::optional<std::uint64_t> errores_vram;
    double tflops = 0;
    std::optional<double> subida;  // host to GPU, GB/s
    std::optional<double> bajada;
    std::optional<std::uint64_t> visible_mb;
    std::optional<std::uint64_t> vram_mb;
    std::vector<PuntoCurva> curva;
};

struct MensajeCalculo {
    std::optional<std::string> error;
    std::optional<Calculo> calculo;
    std::optional<Info> info;
    std::optional<float> avance;
};

void from_json(const Json& j, Info& i);
void from_json(const Json& j, PuntoCurva& p);
void from_json(const Json& j, Calculo& c);
void from_json(const Json& j, MensajeCalculo& m);

// One line; nothing when it does not read (not one JSON object, a repeated key, a wrong type,
// anything after the object).
std::optional<MensajeCalculo> leer_mensaje_calculo(std::string_view linea);

// The switches of the compute child.
inline constexpr std::string_view kModoCalculo = "--bench-gpu-calculo";
inline constexpr std::string_view kSonda = "--sonda";

// What the probe may answer besides the child's own error.
inline constexpr std::string_view kCodigoNoArranca = "no_arranca";      // the program could not be started
inline constexpr std::string_view kCodigoCerrada = "cerrada";           // it ended without a readable line
inline constexpr std::string_view kCodigoSinRespuesta = "sin_respuesta";  // it stayed silent too long
// A software renderer that stayed silent that long was drawing one frame: too slow to measure.
inline constexpr std::string_view kCodigoDemasiadoLenta = "demasiado_lenta";

inline constexpr std::chrono::seconds kEsperaSonda{20};
inline constexpr std::chrono::seconds kSilencioMaximo{60};
inline constexpr std::chrono::milliseconds kTurno{250};

// Whether the GPU compute tests can start here: nothing when they can, else a short code ("sin_vulkan",
// "no_arranca", "cerrada", "sin_respuesta", or another error of the child).
std::optional<std::string> sondear_gpu();

struct CalculoHecho {
    Calculo calculo;
    std::optional<Info> info;  // the last the child printed
};
struct ErrorCalculo {
    std::string texto;
};
struct CalculoCancelado {};
using SalidaCalculo = std::variant<CalculoHecho, ErrorCalculo, CalculoCancelado>;

using AvisoFase = std::function<void(const std::string& fase, double avance)>;

// One repetition of the lab's compute phase: progress "lab_gpu_calculo" from `inicio` over `tramo`
// for all the repetitions; `parar` cancels it.
SalidaCalculo ejecutar_calculo(std::size_t repeticion, std::size_t repeticiones, double inicio, double tramo,
                               const std::atomic<bool>& parar, const AvisoFase& avisar);

// bench_vulkan: null when the tests can run, else the probe's code.
void registrar_vulkan(puente::Despachador& d);

}  // namespace bench::lab
