#pragma once
// The CSV file a stress test leaves beside its record, one line per sample and a sensor summary,
// for a spreadsheet: its place, and the pieces both its writers (the run and the export) use.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/estres_resultado.hpp"

namespace bench::estres {

// The header line, line feed included (140 bytes).
inline constexpr std::string_view kCabeceraCsv =
    "segundo,cpu_temp_c,cpu_w,cpu_mhz,cpu_uso_pct,gpu_temp_c,gpu_hotspot_c,gpu_w,gpu_mhz,gpu_uso_pct,ram_temp_c,"
    "ram_uso_pct,vram_uso_pct,errores\n";

// <data folder>/estres/<fecha>.csv; nothing when the data folder cannot be resolved.
std::optional<std::filesystem::path> ruta_csv(std::uint64_t fecha);

// One sample line, line feed included.
std::string fila_csv(const Punto& p);

// The sensor block: an empty line, its header, one line per row; empty without rows. The
// labels the stress overlay gives its rows are written in the interface language.
std::string csv_sensores(const std::vector<Fila>& filas);

// The whole file rebuilt from a stored record.
std::string csv_de_resultado(const Estres& r);

// A reading with `decimales` digits after the point, halves away from zero; empty when absent.
std::string decimal(std::optional<float> v, int decimales);

}  // namespace bench::estres
