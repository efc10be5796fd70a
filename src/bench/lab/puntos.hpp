#pragma once
// Whether a lab result can be trusted, and what it scores: the warnings raised at the start of a
// run, after its memory phase and at its close, the five scores against fixed references, and
// the validity.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/frecuencia.hpp"
#include "bench/resultado_lab.hpp"
#include "hw/whea.hpp"

namespace bench::estres {
struct Entorno;
}

namespace bench::lab {

// The references the scores are measured against.
inline constexpr double kDivisorTodos = 9.85;
inline constexpr double kVectorial1 = 331.8;        // GFLOPS
inline constexpr double kVectorialN = 2638.2;       // GFLOPS
inline constexpr double kRamLectura = 63.9;         // GB/s
inline constexpr double kRamLatencia = 91.7;        // ns
inline constexpr double kRamLatenciaCarga = 180.2;  // ns
inline constexpr double kFps1080 = 295.5;
inline constexpr double kFps1440 = 223.0;
inline constexpr double kFps4k = 137.3;
inline constexpr double kGpuTflops = 15.2;
inline constexpr double kGpuLectura = 565.0;  // GB/s

// A memory figure whose windows spread wider than this (% of their median) did not repeat: it is
// named in an "inestable" warning and left out of the memory score.
inline constexpr float kRuidoInestable = 25.0f;

// The warnings that make a result invalid, in their fixed order.
inline constexpr const char* kInvalidantes[] = {"carga",        "sin_enchufe", "ahorro",           "pruebas",
                                                 "errores",      "parada_calor", "errores_gpu",     "parada_calor_gpu",
                                                 "grafica_fallo", "afinidad"};

// "carga", "sin_enchufe", "ahorro" and "afinidad", in that order, from the findings at the start.
void avisos_entorno(const estres::Entorno& e, Lab& lab);

// After the memory phase, the sampler stopped: whether the processor's temperature could be read.
// `cpu_en_servicio`: the sensor service's first reading had a processor part.
void avisos_sensores(bool cpu_en_servicio, bool cpu_o_ram, const std::vector<MuestraLab>& muestras,
                     const RecuentoSensores& recuento, Lab& lab);

// Adds `total` to the one "errores_gpu" warning, appending it when none exists yet.
void sumar_errores_gpu(Lab& lab, float total);

// What the close of a run knows.
struct Cierre {
    std::uint64_t errores_cpu = 0;  // wrong results the processor workloads reported
    bool calor = false;             // the sampler stopped the run for heat
    float umbral = 0;               // the processor's limit that stopped it
    std::optional<std::string> fase_calor;
    std::optional<whea::Whea> whea;  // the event log since the start, when it could be read
    bool gpu_parada_calor = false;   // a graphics scene run stopped at a temperature limit
};

// Whether the figure is a memory figure whose windows disagreed beyond the bound.
bool inestable(const Dato& d);

// "errores", "parada_calor", "variacion", one "inestable" per unstable figure (its id as the
// text, its spread as n), "whea" and "driver_gpu", in that order.
void avisos_cierre(const Cierre& c, Lab& lab);

// The largest spread among the watched measurements above 5 %; none when no watched one varied.
std::optional<float> mayor_variacion(const std::vector<Dato>& datos);

Puntos puntuar(const std::vector<Dato>& datos);

bool es_valida(const std::vector<Aviso>& avisos, bool gpu_parada_calor);

// The close of a run: its warnings, its scores and its validity.
void cerrar(const Cierre& c, Lab& lab);

}  // namespace bench::lab
