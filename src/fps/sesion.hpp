#pragma once
// Measured sessions: one game's play while the capture ran, summed up, and fps.json that keeps
// the newest of them.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fps/estadisticas.hpp"
#include "hw/whea.hpp"
#include "nucleo/json.hpp"

namespace fps {

struct Sesion {
    std::string id;      // library id
    std::string nombre;  // the game's name in the library
    std::uint64_t fecha = 0;
    std::uint64_t segundos = 0;
    std::uint64_t frames = 0;
    float fps_media = 0;
    float fps_mediana = 0;
    float fps_1_bajo = 0;
    std::uint64_t tirones = 0;
    std::optional<float> gpu_uso_pct;
    std::optional<std::string> cuello;  // "limite", "gpu" or "cpu"
    std::optional<std::uint32_t> ram_max_pct;
    std::optional<std::uint32_t> virtual_max_pct;
    std::optional<float> vram_max_gb;
    std::optional<float> cpu_temp_max;
    std::optional<float> gpu_temp_max;
    std::optional<float> ram_temp_max;
    bool generacion_detectada = false;
    bool generacion_desconocida = false;
    std::optional<bool> en_directo;
    Json graficos;  // the game's settings as read, or null
    bool enviada = false;
    std::optional<std::string> monitor;
    std::string gpu;
    std::string cpu;
    std::string sistema;
    std::optional<whea::Whea> whea;
};
// Every field is written, absent ones as null. A required figure that is not finite is written
// as 0: a null there would make the whole file unreadable. The first nine fields are required.
void to_json(Json& j, const Sesion& s);
void from_json(const Json& j, Sesion& s);

inline constexpr std::size_t kMaxSesiones = 1000;

// One decimal, half away from zero.
double redondear_decimal(double v);
// The frame time (ms) at a share 0..1 of `frames`: the centre of the first bucket at which the
// running total reaches the rank (at least 1, rounded up); 250 ms when it is never reached.
double ms_percentil(const std::array<std::uint32_t, kCubetas>* histograma, std::uint64_t frames, double parte);

// What the bottleneck rule reads: the unrounded mean and median frame rates, the GPU's busy share,
// the refresh rate of the game's display (0 when unknown) and the game's settings (null: none).
struct DatosCuello {
    double media = 0;
    double mediana = 0;
    double gpu_uso = 0;
    double hz = 0;
    Json graficos;
};
std::string cuello(const DatosCuello& d);

// fps.json as a list, oldest first; empty when missing, unreadable or damaged (a damaged file is
// set aside).
std::vector<Sesion> leer_sesiones();
// Writes the whole list compact, each "detalles" of the settings left out; failures are dropped.
void guardar_sesiones(const std::vector<Sesion>& sesiones);
// Appends under the file's one lock, keeping the newest kMaxSesiones.
void anadir_sesion(Sesion s);
// Changes the list under the same lock (the contribution sender's `enviada`).
void cambiar_sesiones(const std::function<void(std::vector<Sesion>&)>& cambio);
// The sessions of one game (id compared byte for byte), newest first.
std::vector<Sesion> sesiones_de_juego(const std::string& id);

}  // namespace fps
