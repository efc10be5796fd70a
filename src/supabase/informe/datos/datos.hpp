#pragma once
// informe.json: the player's two report switches, the time of the last weekly summary and the
// plays of the last 35 days. One record, shared by the game-session watcher (which appends the
// plays) and the reports (which read the switches and the plays).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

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
// All four keys are required: a play without one spoils the file.
void from_json(const Json& j, Jugada& d);

struct Datos {
    // Both reports are on until the player turns them off.
    bool partida = true;
    bool semanal = true;
    std::uint64_t ultimo_resumen = 0;  // 0: the weekly summary has not started its week
    std::vector<Jugada> jugadas;       // oldest first
};
void to_json(Json& j, const Datos& d);
void from_json(const Json& j, Datos& d);

// informe.json in the data folder; nothing when there is no data folder.
std::optional<fs::path> ruta_informe();

// Common reading rule; defaults when missing, unreadable or damaged (a damaged file is set aside).
Datos leer_datos(const fs::path& ruta);
// The data folder's informe.json; the defaults without a data folder.
Datos leer_datos();
// The compact form the file holds, to tell whether a change changed anything.
std::string serializar_datos(const Datos& d);
// Compact JSON; the failure of the write when it fails, and the file as it was.
nucleo::Resultado<void> escribir_datos(const fs::path& ruta, const Datos& d);
// The same for the records the program keeps by itself (sessions noted as they end): a failed
// write is logged, and the next session's note writes the file again.
void guardar_datos(const fs::path& ruta, const Datos& d);

// Appends a finished session under the file's lock: entries older than 35 days before `fin` go,
// and the file is written only when its content changed.
void anotar_jugada(const fs::path& ruta, Jugada j);

}  // namespace informe
