#pragma once
// Backing up a game "now": the one routine every automatic or requested copy goes through, the
// thread that copies during play, and the copy taken when a game closes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "savevyr/cierre.hpp"
#include "savevyr/copias.hpp"

namespace biblioteca {
struct Juego;
}

namespace savevyr {

struct VecinosJuego;

inline constexpr std::uint64_t kUmbralGrande = 262'144'000;  // above this an automatic copy asks first
inline constexpr std::uint64_t kMinimoSospecha = 16'384;     // a smaller previous copy never makes one suspicious

// Owned by the application object. Copies held back for their size wait in `VecinosJuego::grandes`.
struct Respaldos {
    std::atomic<std::uint64_t> subidas{0};     // cloud uploads in flight
    std::atomic<std::uint64_t> al_cerrar{0};   // copies on close in flight
};

// The new copy, or the sentence of why none was written. Takes the save-operations lock.
Resultado<Copia> respaldar_juego(VecinosJuego& v, const biblioteca::Juego& j, MotivoCopia motivo, TipoCierre cierre);

// ---- copies during play ---------------------------------------------------------------------
// When each running game (or emulator session) was first seen, on the monotonic clock.
using InicioPeriodicas = std::map<std::string, nucleo::reloj::Mono::time_point>;
// One wake-up of the periodic thread.
void pasada_periodica(VecinosJuego& v, InicioPeriodicas& inicios);
void hilo_periodico(VecinosJuego& v, std::stop_token parada);

// ---- copy on close --------------------------------------------------------------------------
// Nothing when copies on close are off or the game has no automatic copies; otherwise a thread
// of its own runs `copia_al_cerrar`.
void programar_copia_al_cerrar(const std::shared_ptr<VecinosJuego>& v, const biblioteca::Juego& j,
                               std::uint64_t segundos);
// The thread body: how the game ended, then the copy. Lowers the in-flight count when done.
void copia_al_cerrar(VecinosJuego& v, const biblioteca::Juego& j, std::uint64_t segundos);

}  // namespace savevyr
