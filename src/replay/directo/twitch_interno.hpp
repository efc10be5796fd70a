#pragma once
// What the Twitch sign-in and Twitch's API calls share inside this area.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "replay/directo/oauth.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/sesiones_directo.hpp"

namespace replay::twitch {

inline constexpr const char* kSinAcceso = "Twitch no ha dado acceso.";

// replayvyr_twitch.json as the sign-in's shared steps reach it.
inline constexpr oauth::Cuenta<Guardado> kCuenta{leer_cuenta, leer_tokens, proteger_tokens, guardar_cuenta, borrar_cuenta};
using oauth::texto_de;

}  // namespace replay::twitch
