#pragma once
// The HUD's temperature warning: while a game runs, the graphics card's and the processor's
// temperatures are compared with the thresholds of `aviso_temp`; three hot readings in a row
// raise a part's warning, three readings more than 3 °C below its threshold drop it, so one spike
// or one dip does not make it flicker. The warning stands in the HUD state for the readings.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

#include "hud/estado.hpp"
#include "nucleo/reloj.hpp"

namespace hud {

class Instantanea;
class JuegosAbiertos;

// One part's counters.
struct SensorAviso {
    std::uint32_t altos = 0;  // readings in a row at or above the threshold
    std::uint32_t bajos = 0;  // readings clearly below it since the last hot one
    bool alzada = false;
    bool operator==(const SensorAviso&) const = default;
};

// One reading of one part: its counters move, and its part of the warning is the reading while
// the warning stands (none without a reading).
std::optional<float> paso_sensor(SensorAviso& s, std::optional<float> temp, std::uint32_t umbral);

// What the watcher keeps between its passes.
struct Vigilancia {
    bool activo = false;
    std::uint32_t umbral_gpu = 0;
    std::uint32_t umbral_cpu = 0;
    nucleo::reloj::Mono::time_point ultima_lectura{};
    SensorAviso gpu;
    SensorAviso cpu;
};

inline constexpr std::chrono::milliseconds kPausaJugando{2000};
// Without a game (or with the warning off) nothing is read: the watcher sleeps until a game starts
// or ends or the warning's settings change, and this is only the bound of that sleep.
inline constexpr std::chrono::milliseconds kPausaSinJuego{std::chrono::minutes(5)};
inline constexpr std::chrono::seconds kReleerAjustes{60};

// One pass: reads the thresholds again when they changed or a minute passed, takes a reading
// while the warning is on and a game runs, stores the warning in the HUD state. The pause until
// the next pass, which a game starting or ending or a change of the warning cuts short.
std::chrono::milliseconds pasada_aviso(Vigilancia& v, Estado& e, Instantanea& lecturas, JuegosAbiertos& juegos);

// The watcher's thread body, until `parada`.
void vigilar_temperatura(std::stop_token parada, std::shared_ptr<Estado> e, std::shared_ptr<Instantanea> lecturas,
                         std::shared_ptr<JuegosAbiertos> juegos);

}  // namespace hud
