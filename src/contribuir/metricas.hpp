#pragma once
// What the user agreed to share, kind by kind (metricas.json): every sender reads it afresh before
// it collects anything, so a change applies to the next collection without a restart.
#include <filesystem>
#include <optional>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace contribuir {

inline constexpr const char* kArchivoMetricas = "metricas.json";

// The nine switches, in the order of the file. A missing file means all on; a damaged one, all off.
struct Metricas {
    bool rutas = true;
    bool hardware = true;
    bool pantallas = true;
    bool perifericos = true;
    bool red = true;
    bool pais = true;
    bool partidas = true;
    bool bench = true;
    bool aimvyr = true;
    bool operator==(const Metricas&) const = default;
};
void to_json(Json& j, const Metricas& m);
// A missing key or null reads as on; unknown keys are skipped; anything but a boolean or null in a
// switch refuses the whole record.
void from_json(const Json& j, Metricas& m);

inline constexpr Metricas kTodasApagadas{false, false, false, false, false, false, false, false, false};

std::optional<std::filesystem::path> ruta_metricas();

// Never fails. A file that cannot be read shares nothing for this read and is left where it is;
// one that does not parse is moved to "metricas.json.dañado", replaced by an all-off file, and
// shares nothing until the user saves the switches again.
Metricas leer_metricas();

// Writes the switches (two-space JSON); the failure says which file and why.
[[nodiscard]] nucleo::Resultado<void> guardar_metricas(const Metricas& m);

}  // namespace contribuir
