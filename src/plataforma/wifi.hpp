#pragma once
// The wireless links this machine is connected through, as the kernel's nl80211 family tells
// them: the frequency each connected interface works on.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plataforma {

// The frequencies (MHz) of the connected wireless interfaces; none without any, or when the
// kernel cannot be asked.
std::vector<std::uint32_t> frecuencias_wifi();

// ---- the kernel's answers, read with their own bounds --------------------------------------------

// The family id in a generic netlink controller's answer.
std::optional<std::uint16_t> familia_de_respuesta(std::span<const std::uint8_t> bytes);
// The interfaces' frequencies in an nl80211 interface dump of family `familia`; `fin` is set when
// the dump's last message is among them.
std::vector<std::uint32_t> frecuencias_de_respuesta(std::span<const std::uint8_t> bytes, std::uint16_t familia, bool& fin);

}  // namespace plataforma
