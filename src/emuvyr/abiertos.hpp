#pragma once
// The emulators the library started and that are still open: one record per session in
// emuvyr_abiertos.json, so a session outlives a restart of the application; a watcher per session
// credits the play time and asks for the save copy when its emulator ends. Also the emulator
// front end's one-time start-up.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
struct Juego;
}

namespace emuvyr {

struct Estado;
struct Vecinos;
using App = std::shared_ptr<const Vecinos>;

// One open session.
struct Abierto {
    std::string id;           // the game's library id
    std::uint32_t pid = 0;    // the emulator process
    std::string exe;          // the emulator as started: with `pid`, whether that process is still it
    std::uint64_t inicio = 0;  // seconds since 1970
    std::uint64_t visto = 0;   // last seen running, refreshed every 60 s
    std::uint32_t sesion = 0;  // process id of the application run that recorded it
    // When that run started: after a reboot a new run may get the same process id. Files written
    // before it was kept read it as 0.
    std::uint64_t arranque = 0;
    bool operator==(const Abierto&) const = default;
};
void to_json(Json& j, const Abierto& a);
void from_json(const Json& j, Abierto& a);

inline constexpr const char* kArchivoAbiertos = "emuvyr_abiertos.json";
inline constexpr std::uint64_t kSesionMinima = 60;  // shorter sessions credit nothing

std::optional<std::filesystem::path> ruta_abiertos();
// The file's text to its records; the first six keys are required, a wrong type refuses it whole.
nucleo::Resultado<std::vector<Abierto>> leer_abiertos_texto(std::string_view texto);
// The records of the file under the common reader rule: empty on any failure.
std::vector<Abierto> leer_abiertos(const std::filesystem::path& ruta);
std::string escribir_abiertos(const std::vector<Abierto>& registros);
void quitar_abierto(std::vector<Abierto>& registros, std::uint32_t pid, const std::string& id);

// The ids of the emulated games whose emulator is watched now (one per session).
std::vector<std::string> sesiones_abiertas(Estado& e);

// This run's start, as its records carry it.
std::uint64_t arranque_propio(Estado& e);
// Whether a record was written by this very run.
bool de_esta_corrida(Estado& e, const Abierto& a);

void refrescar_sesion(std::uint32_t pid);
// Ends a session: drops the id from the open list (when `en_lista`) and the record from the file;
// from 60 s on, credits the time and asks for the save copy.
void cerrar_sesion(const App& app, const biblioteca::Juego& juego, std::uint32_t pid, std::uint64_t inicio,
                   std::uint64_t fin, bool en_lista);
// The watcher of an emulator this run started (its own child): polled every 15 s, `visto` every
// 60 s. A stop leaves the record for the next run.
void vigilar_emulador(const App& app, const biblioteca::Juego& juego, std::uint32_t pid, std::uint64_t inicio,
                      std::stop_token parada);
// The watcher of a session an earlier run left.
void retomar_sesion(const App& app, const Abierto& a, std::stop_token parada);

// Starts an emulated game, or brings its emulator to the front when a session of it runs.
[[nodiscard]] nucleo::Resultado<void> lanzar(const App& app, const biblioteca::Juego& juego);

// First call of the application: takes over the sessions of earlier runs and starts learning
// emulators from running programs. Later calls do nothing.
void arrancar(const App& app);

}  // namespace emuvyr
