#pragma once
// The counters of one presenting process: fixed work per frame (a histogram instead of a list of
// frames), the last second kept apart for the live overlay, and two rules that keep the figures
// honest: a process's first minute is never counted, and a game's menu seconds at a known menu
// frame-rate limit are left out.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/reloj.hpp"

namespace fps {

inline constexpr std::size_t kCubetas = 5000;
inline constexpr double kAnchoCubeta = 0.05;        // ms
inline constexpr double kVentanaMs = 1000.0;        // the live window
inline constexpr double kCalentamientoMs = 60000.0;  // total time before anything counts
inline constexpr double kMinimoMs = 0.5;
inline constexpr double kNormalMaxMs = 250.0;
inline constexpr double kLargoMaxMs = 2000.0;
inline constexpr double kTironMs = 50.0;
inline constexpr double kLoteMenuMs = 1000.0;

struct FramePendiente {
    bool hay_gpu = false;
    double gpu = 0;  // ms
    double ms = 0;
    bool generado = false;
};

struct DatosPantalla {
    std::string monitor;     // maker-and-product code, "GSM5B7F"
    std::string resolucion;  // "2560x1440"
    std::uint32_t hz = 0;
    bool operator==(const DatosPantalla&) const = default;
};

struct Estadisticas {
    std::string nombre;  // process name as the capture tool gives it
    std::string ruta;    // full path of the executable; empty when the system does not say
    // Made on the first counted frame only: most processes that present are never counted.
    std::unique_ptr<std::array<std::uint32_t, kCubetas>> histograma;
    std::deque<double> ventana;
    double suma_ventana = 0;
    std::vector<double> limites_menu;  // frame times (ms) of the game's menu limits
    std::vector<FramePendiente> pendientes;
    double suma_pendientes = 0;
    std::optional<DatosPantalla> pantalla;
    std::optional<nucleo::reloj::Mono::time_point> ultimo_frame;
    std::uint64_t ultima_revision = 0;  // counted frames at the last display check
    double total_ms = 0;                 // every frame time read, counted or not
    std::uint64_t frames = 0;            // counted, normal and long
    double ms = 0;                       // sum of the counted normal frames
    std::uint64_t largos = 0;
    std::uint64_t tirones = 0;
    std::uint64_t generados = 0;
    std::uint64_t en_directo = 0;
    double gpu_ocupada = 0;  // ms
    double gpu_frames = 0;   // ms
};

// One frame read for the process. `emitiendo`: the user is streaming live at this moment (a
// frame held in a menu batch counts as live by the flag when its batch is released).
void agregar_frame(Estadisticas& e, double ms, std::optional<double> gpu, bool generado, bool emitiendo);

// The counting step of one accepted frame.
void anotar_frame(Estadisticas& e, double ms, bool hay_gpu, double gpu, bool generado, bool emitiendo);

// Mean frame rate of the counted frames; nothing before a normal frame was counted.
std::optional<double> fps_medio(const Estadisticas& e);
// The frame time (ms) at a share 0..1 of the counted frames, from the histogram: the centre of the
// first bucket at which the running total reaches the rank.
std::optional<double> percentil_ms(const Estadisticas& e, double parte);
// The live frame rate of the last second's window; nothing when it is empty.
std::optional<double> fps_ventana(const Estadisticas& e);

}  // namespace fps
