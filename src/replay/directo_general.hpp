#pragma once
// The stream's general options as the options panel sends them: bounded, three of them acting on
// a running stream at once, and stored in the streaming settings file.
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/directo_preparado.hpp"

namespace replay {

struct Grabador;

inline constexpr std::uint32_t kRetrasoMaximo = 600;
inline constexpr std::uint32_t kReintentosMaximos = 50;

// The record from the page's object: missing keys take their defaults, unknown keys are ignored,
// a key of the wrong type is an error; the delay and the retries are cut to their bounds.
nucleo::Resultado<ajustes::General> leer_general(const Json& j);

// Sets the three switches that act at once (they stay set even when the write fails), then
// stores the options and gives the new set-up, or the write's sentence.
nucleo::Resultado<DirectoPreparado> guardar_general(Grabador& g, const ajustes::General& general);

}  // namespace replay
