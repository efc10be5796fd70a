#pragma once
// One stored run as the hall of fame receives it: English keys, every figure normalised and
// bounded, the run's set-up only when the user shares it, nothing personal but the nickname.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"

namespace aimvyr {

// Nothing when the run's `fecha` is not a whole number of 0 or more within the year 262143.
std::optional<Json> preparar_envio(const Json& partida, std::string_view apodo, bool compartir);

// The first `limite` numbers of an array as whole numbers (rounded half away from zero, saturated,
// NaN as 0); other elements are skipped and not counted.
std::vector<std::int64_t> copiar_enteros(const Json& lista, std::size_t limite);
Json lista_de_enteros(const std::vector<std::int64_t>& enteros);

}  // namespace aimvyr
