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
#include "replay/sesiones_directo.hpp"

namespace replay::twitch {

inline constexpr const char* kSinAcceso = "Twitch no ha dado acceso.";


// A text member of an object; "" for anything else.
std::string texto_de(const Json& j, const char* clave);

}  // namespace replay::twitch
