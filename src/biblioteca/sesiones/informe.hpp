#pragma once
// The report data of informe.json as far as finished sessions go: the entries of the last 35
// days that the weekly summary reads. The report switches are kept as the file holds them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace informe {

namespace fs = std::filesystem;

inline constexpr const char* kArchivo = "informe.json";
inline constexpr std::uint64_t kVentana = 3'024'000;  // 35 days

struct Jugada {
    std::string id;
    std::string nombre;  // empty when the game was not in the library
    std::uint64_t fin = 0;
    std::uint64_t segundos = 0;
};
void to_json(Json& j, const Jugada& d);
void from_json(const Json& j, Jugada& d);

struct Datos {
    bool partida = false;
    bool semanal = false;
    std::uint64_t ultimo_resumen = 0;
    std::vector<Jugada> jugadas;  // oldest first
};
void to_json(Json& j, const Datos& d);
void from_json(const Json& j, Datos& d);

// Common reading rule; defaults when missing, unreadable or damaged (a damaged file is set aside).
Datos leer_datos(const fs::path& ruta);
// Compact JSON; a failed write is logged, never reported.
void guardar_datos(const fs::path& ruta, const Datos& d);

// Appends a finished session under the file's lock: entries older than 35 days before `fin` go,
// and the file is written only when its content changed.
void anotar_jugada(const fs::path& ruta, Jugada j);

}  // namespace informe
