#pragma once
// The aim trainer's finished runs (aimvyr.json), the runs the user deleted (aimvyr_borradas.json)
// and the page's own settings with the hall-of-fame choice (aimvyr_ajustes.json). The page scores
// every run; the native side keeps the records as the page wrote them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "aimvyr/estado.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace aimvyr {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxPartidas = 5000;
inline constexpr std::size_t kMaxBorradas = 6000;
inline constexpr std::size_t kMaxPartida = 32768;   // bytes of one run's compact JSON
inline constexpr std::size_t kMaxAjustes = 65536;   // bytes of the page settings' compact JSON
inline constexpr std::size_t kMaxTicket = 200;      // bytes

std::optional<fs::path> ruta_datos();
std::optional<fs::path> ruta_ajustes();

using Guardia = nucleo::Cerrojo<std::optional<Json>>::Guardia;
// The guard of the cached list; the list is loaded on first use while it is held.
Guardia bloquear_datos(Estado& e);
// The cached list under a guard already held (loading it when not loaded yet).
const Json& lista_cargada(Guardia& g);

// The run list of a file: an empty list when it is missing, unreadable (logged and remembered,
// so the next write sets it aside) or damaged (set aside as "dañado" and listed for the page).
Json datos_de_json(const fs::path& ruta);
// Writes the list compact and atomically: "sin carpeta de datos" or "no se pudo guardar".
[[nodiscard]] nucleo::Resultado<void> guardar_datos(const Json& lista);
// A copy of the cached list.
Json leer_datos(Estado& e);

// Appends a run and answers the list after the save; "resultado no válido" for a record that is
// not an object with a text `modo`, a non-negative whole `fecha` and an array `partes` within
// 32 KiB. `con_ticket` tells whether the record carried a ticket text (before any was dropped).
nucleo::Resultado<Json> guardar_partida(Estado& e, Json resultado, bool* con_ticket = nullptr);
// Removes every run of that `fecha` and remembers it as deleted (never to come back through an
// imported copy); answers the list after it.
nucleo::Resultado<Json> borrar_partida(Estado& e, std::int64_t fecha);
// Under the cached list's lock: `fusion` makes the new list from the loaded one (nothing: leave it);
// the result is written and cached only when it differs.
void juntar_datos(Estado& e, const std::function<std::optional<Json>(const Json& local)>& fusion);

// ---- the page settings ----

struct AjustesHall {
    std::optional<bool> compartir;  // none or null: shares
    std::optional<Json> interfaz;   // the page's own settings, never looked into
};
// Both absent when there is no data folder or the file is missing, unreadable or damaged.
AjustesHall leer_ajustes();
std::string escribir_ajustes(const AjustesHall& a);
// Sets the hall choice; a missing data folder or a failed write is silent.
void cambiar_compartir(Estado& e, bool si);
// "ajustes no válidos" for anything but an object within 64 KiB.
[[nodiscard]] nucleo::Resultado<void> guardar_interfaz(Estado& e, const Json& ajustes);

}  // namespace aimvyr
