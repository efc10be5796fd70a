#pragma once
// The battery bytes that controllers and mouse receivers put in their reports, read from one
// report at a time: the readers that open the devices feed them what the device sent.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace bateria {

struct NivelLeido {
    std::uint8_t nivel = 0;  // percent
    bool cargando = false;
    bool operator==(const NivelLeido&) const = default;
};

enum class MandoSony { dualsense, dualshock4 };
// None when the report is not one of the families' full reports.
std::optional<NivelLeido> nivel_sony(MandoSony m, std::span<const std::uint8_t> informe);
std::optional<NivelLeido> nivel_switch_pro(std::span<const std::uint8_t> informe);

// The mouse receivers' battery request, and the level of a valid reply (checksum included).
std::array<std::uint8_t, 17> pedido_receptor();
std::optional<NivelLeido> respuesta_receptor(std::span<const std::uint8_t> informe);

}  // namespace bateria
