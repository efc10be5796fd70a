#pragma once
// Automatic save states: while an emulated game is open, every few minutes the emulator is made
// to save a state (its own save-state key, or RetroArch's network command), the new state is kept
// as an "auto-" copy and the player's own slot files are put back. The working folder ".respaldo"
// holds the backed-up slot files, their index and the marker of a capture under way, so a capture
// cut short is finished or undone later.
#include <cstdint>
#include <filesystem>
#include <map>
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
}

namespace emuvyr::partidas {

namespace fs = std::filesystem;
struct Estados;
struct Lugares;

inline constexpr const char* kEnCurso = "en_curso.json";
inline constexpr const char* kIndiceRespaldo = "indice.json";

// en_curso.json: when the emulator was asked to save (Unix seconds).
struct EnCurso {
    std::uint64_t fecha = 0;
};
void from_json(const Json& j, EnCurso& e);  // `fecha` required; an object or a one-element array
nucleo::Resultado<EnCurso> leer_en_curso_texto(std::string_view texto);

// Size and last write of one state file.
struct DatoEstado {
    std::uint64_t tamano = 0;
    std::int64_t escrito_ns = 0;
    bool operator==(const DatoEstado&) const = default;
};
// The game's state files by path text; files whose details cannot be read are left out.
using Instantanea = std::map<std::string, DatoEstado>;
Instantanea datos_estado(emuvyr::Estado& area, const biblioteca::Juego& juego);
Instantanea datos_de(const std::vector<fs::path>& archivos);

fs::path ruta_en_curso(const fs::path& carpeta_estados);
// Writes the marker with the current time; "No he podido guardar el estado" when it cannot.
[[nodiscard]] nucleo::Resultado<void> marcar_en_curso(const fs::path& carpeta_estados);

// The index key of a path (full Unicode lower case) and a backup file's name: 16 lower-case hex
// digits of the SHA-256 of key|size|time.
std::string clave_respaldo(std::string_view ruta);
std::string nombre_respaldo(std::string_view ruta, std::uint64_t tamano, std::int64_t escrito_ns);
bool nombre_respaldo_valido(std::string_view nombre);

// Backs the snapshot's files up into ".respaldo", reusing unchanged backups, writes the new index
// and removes the backups no entry names any more.
[[nodiscard]] nucleo::Resultado<void> respaldar_archivos(const fs::path& carpeta_estados, const Instantanea& s0);

// Finishes or undoes a capture cut short: files written around the marker's time become its
// "auto-" copy and the player's files come back from ".respaldo". Only backups named as this
// system names them are read, and only to places the game's states may be (`lugares`).
[[nodiscard]] nucleo::Resultado<void> respaldar_estado(emuvyr::Estado& area, const fs::path& carpeta_estados, const Instantanea& s,
                                                       const std::string& id, const Lugares& lugares);
// The same for a game of the library, with a fresh snapshot, under the save-state lock: what the
// launcher runs before it starts the emulator. Does nothing without a marker.
void recuperar_antes_de_lanzar(Estados& e, const biblioteca::Juego& juego);

// Whether the window in front belongs to a process that is emulator `emulador` (its known id).
bool emulador_delante(std::string_view emulador);

// RetroArch's "SAVE_STATE" as one datagram to 127.0.0.1:`puerto`.
[[nodiscard]] nucleo::Resultado<void> enviar_guardar_estado(std::uint16_t puerto);

// One pass over the games open in an emulator (the thread's body between its sleeps).
// `temporizadores` are the thread's per-game interval starts (monotonic milliseconds).
void pasada_estados(Estados& e, const std::vector<std::string>& abiertas,
                    std::map<std::string, std::int64_t>& temporizadores, std::stop_token parada);
// The thread: a pass every 60 seconds until stopped.
void estados_automaticos(std::shared_ptr<Estados> e, std::stop_token parada);

}  // namespace emuvyr::partidas
