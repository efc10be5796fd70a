#pragma once
// What the community's PCs have in common, as the rules database carries it already counted: one
// JSON answer for the statistics page. Nothing of this PC is read here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace comunidad {

// Rows read from either table at most; a file past them is cut, never loaded whole.
inline constexpr std::size_t kFilasEstadisticas = 20000;

// {"estado":"ok","datos":{...}} from the rules database of `carpeta_datos`, or {"estado":"sin_datos"}
// without a folder, a readable file or one category row. Never fails: a bad row is skipped.
Json estadisticas_hw(const std::optional<std::filesystem::path>& carpeta_datos);

// The meta values' readers, also fed by the fuzz target.
// A signed decimal: one optional sign, digits and nothing else; nothing on overflow.
std::optional<std::int64_t> entero_decimal(std::string_view texto);
// The first ten bytes (the date) when they end on a character boundary, else "".
std::string fecha_de(std::string_view texto);
// A JSON array of strings with nothing but whitespace after it; [] for anything else.
Json columnas_de(std::string_view texto);

}  // namespace comunidad
