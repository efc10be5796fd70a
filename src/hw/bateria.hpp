#pragma once
// The wireless audio peripherals among the machine's device rows: Bluetooth headsets and
// earbuds, USB headsets and their dongles, by the names a player knows them by.
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace bateria {

bool es_nombre_generico(std::string_view nombre);
// Rows are device records (`id`, `nombre`, `padre`, `nombre_padre`, `bus`); names in row order,
// without case-insensitive repeats.
std::vector<std::string> listar_perifericos(const std::vector<Json>& filas);

}  // namespace bateria
