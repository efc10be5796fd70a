#pragma once
// Hardware errors the system corrected and display-driver resets, counted over a time window,
// and the check after every game that tells the player when the game produced any.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace whea {

struct Whea {
    std::uint32_t total = 0;  // every event of the hardware-error provider
    std::uint32_t procesador = 0;
    std::uint32_t memoria = 0;
    std::uint32_t pcie = 0;
    std::uint32_t driver = 0;  // display-driver resets
};
void to_json(Json& j, const Whea& w);
// The one reader of the counts, wherever a record holds them: an object (unknown keys skipped, a
// missing one 0) or an array of the five in order; a count that is not an unsigned 32-bit integer
// refuses the record it is in. A record's null is no counts (its field is optional).
void from_json(const Json& j, Whea& w);
Json escribir_conteo(const Whea& w);

inline constexpr std::string_view kProveedor = "Microsoft-Windows-WHEA-Logger";

// The System log's query for one provider over the last `ventana_ms`.
std::string consulta(std::uint64_t ventana_ms, std::string_view proveedor, std::optional<std::string_view> filtro);
// None when the log cannot be queried.
std::optional<std::uint32_t> contar_eventos(std::uint64_t ventana_ms, std::string_view proveedor,
                                            std::optional<std::string_view> filtro);
// Counted from `inicio` (UNIX seconds) until now, plus 5 s before it.
std::optional<Whea> resumen_desde(std::int64_t inicio);
std::string texto_resumen(const Whea& w);

// After a game that began at `inicio` (none: no game was timed, nothing to do): the event "whea"
// and the notifications when it produced errors.
void revisar_tras_partida(std::optional<std::uint64_t> inicio, const std::optional<std::string>& juego);

}  // namespace whea
