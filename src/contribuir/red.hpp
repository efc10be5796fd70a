#pragma once
// The connection's speed, measured at most about once a month, in the background, with the user's
// consent and never on a connection the system counts as metered.
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace contribuir {

struct Vecinos;

inline constexpr std::chrono::seconds kEsperaMedirRed{300};
inline constexpr std::chrono::seconds kReintentoMedirRed{60};
inline constexpr std::uint64_t kEdadMedidaRed = 2'592'000;

enum class MotivoRed { medida, parada, reciente, sin_envio, sin_permiso, conexion_medida };

// Once per start. `medida`: the platform's metered check (the system bus's network manager).
MotivoRed hilo_medir_red(std::stop_token parada, const Vecinos& v, const std::function<bool()>& medida);

}  // namespace contribuir
