#pragma once
// The battery bytes that controllers and mouse receivers put in their reports, read from one
// report at a time: the readers that open the devices feed them what the device sent.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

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

// ---- Razer -------------------------------------------------------------------------------------

inline constexpr std::size_t kLargoRazer = 91;
// The classic feature report asking the power class for `comando` (0x80 level, 0x84 charging).
std::array<std::uint8_t, kLargoRazer> pedido_razer(std::uint8_t transaccion, std::uint8_t comando);
// A reply read back: the value, "ocupado" (try again), or the sentence for the log.
struct RazerOcupado {
    bool operator==(const RazerOcupado&) const = default;
};
using RespuestaRazer = std::variant<std::uint8_t, RazerOcupado, std::string>;
RespuestaRazer respuesta_razer(std::span<const std::uint8_t> r, std::uint8_t comando);
// 0..255 to percent, rounded to the nearest.
std::uint8_t porcentaje_razer(std::uint8_t valor);

// The headsets' two output-report protocols (64 bytes). `comando`: 0x21 level, 0x2A charging.
std::vector<std::uint8_t> pedido_razer_v3(std::uint8_t comando);
std::optional<std::uint8_t> respuesta_razer_v3(std::span<const std::uint8_t> r, std::uint8_t comando);
std::vector<std::uint8_t> razer_pa_activar();
std::vector<std::uint8_t> razer_pa_desactivar();
std::vector<std::uint8_t> pedido_razer_pa(std::uint8_t comando);
// The data bytes of a valid reply.
std::optional<std::vector<std::uint8_t>> respuesta_razer_pa(std::span<const std::uint8_t> r, std::uint8_t comando);

// ---- Logitech HID++ 2.0 -------------------------------------------------------------------------

inline constexpr std::size_t kLargoLogi = 20;
std::array<std::uint8_t, kLargoLogi> pedido_logi(std::uint8_t dispositivo, std::uint8_t indice, std::uint8_t funcion,
                                                 std::span<const std::uint8_t> parametros);
enum class LogiRespuesta { ajena, error, respuesta };
// What one input report is to the request `pedido`.
LogiRespuesta clase_respuesta_logi(std::span<const std::uint8_t> r, std::span<const std::uint8_t, kLargoLogi> pedido);
std::uint8_t logi_voltaje_a_porcentaje(int milivoltios);
// HyperX Cloud Flight's own curve.
std::uint8_t voltaje_cloud_flight(int milivoltios);
// The battery of one device index from the first battery feature it supports; none when its reply
// says nothing (`rasgo` the feature id: 0x1004, 0x1000, 0x1001 or 0x1F20).
struct LogiNivel {
    std::optional<std::uint8_t> nivel;
    bool cargando = false;
    bool operator==(const LogiNivel&) const = default;
};
std::optional<LogiNivel> nivel_logi(std::uint16_t rasgo, std::span<const std::uint8_t> resultado);
// HID++ device type to our kind; none for the types that say nothing.
std::optional<std::string> tipo_logi(std::optional<std::uint8_t> tipo);

// ---- headsets -----------------------------------------------------------------------------------

struct LecturaCasco {
    std::optional<std::uint8_t> nivel;
    bool cargando = false;
    std::optional<bool> micro;
    bool operator==(const LecturaCasco&) const = default;
};
// Corsair's legacy answer to C9 64: none when it is not one; `apagado` when the headset is off.
struct CascoApagado {};
std::optional<std::variant<LecturaCasco, CascoApagado>> respuesta_corsair(std::span<const std::uint8_t> r, bool con_micro);
std::vector<std::uint8_t> pedido_corsair_propiedad(std::uint8_t propiedad);
// (success, value) of a property reply; none when the report is not one.
std::optional<std::pair<bool, std::uint16_t>> respuesta_corsair_propiedad(std::span<const std::uint8_t> r);

// SteelSeries' request variants; `por25` the variant whose level comes in quarters.
enum class VarianteArctis { a, b, c, d, e, f, f25, g };
std::optional<NivelLeido> respuesta_arctis(VarianteArctis v, std::span<const std::uint8_t> r);

}  // namespace bateria
