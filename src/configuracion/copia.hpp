#pragma once
// The settings copy: one JSON object that carries this PC's settings files (and, in a backup, its
// play history) to another PC or over a reinstall; applying such a copy file by file; and the
// merge of the per-machine history files (play time, characters, aim and benchmark results).
//
// A copy never carries a token or any other secret: the file set holds none of the token files,
// and the few secret keys inside a carried file are left out when the copy is taken and ignored
// when one is applied.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configuracion/capacidades.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace horas {
struct Horas;
}
namespace personajes {
struct Almacen;
}

namespace supabase {
struct Estado;
}

namespace configuracion {

struct Estado;
namespace fs = std::filesystem;
using nucleo::Resultado;

// ---- the copy: file set and header --------------------------------------------------------

inline constexpr const char* kTipoCopia = "copia_kestrun";

// The 20 settings files of a copy, in the order a copy lists them.
const std::vector<std::string>& archivos_de_la_copia();
bool archivo_de_la_copia(std::string_view nombre);

// This PC's logical processors as the system reports them (0 when it cannot tell).
std::uint32_t procesadores_logicos();
using Procesadores = std::function<std::uint32_t()>;

// The body of a copy ({archivos, con_windows, interfaz}); nothing without a data folder.
// `procesadores` is asked once, only when a thread selection needs it.
std::optional<Json> archivos_de_copia(const Procesadores& procesadores = procesadores_logicos);

// {version, kestrun, equipo, sistema, fecha} followed by the members of `cuerpo` when it is an object.
Json cabecera(const Json& cuerpo);

// A copy split into what every PC shares ({archivos, interfaz?}) and what belongs to this machine
// alone ({archivos, con_windows?}).
struct Partes {
    Json comun;
    Json equipo;
};
Partes separar_copia(const Json& copia);
// The same, taking the copy's values apart instead of copying them.
Partes separar_copia(Json&& copia);

// Removes the secret keys of every carried file in a copy or a part ({archivos: ...}), whoever
// wrote it: what goes to or comes from the cloud never carries one.
void quitar_secretos_copia(Json& copia);

// `base` with every section of `otra` (interfaz, con_windows, each file) except those in `omitir`.
std::optional<Json> actualizar_base(const std::optional<Json>& base, const Json& otra,
                                    const std::vector<std::string>& omitir);

// One file of the data folder as an object ({} for anything else); written pretty.
Json leer_valor(std::string_view archivo);
void guardar_valor(std::string_view archivo, const Json& objeto);

// ---- history files ------------------------------------------------------------------------

// The five history files, in the order they are always handled.
const std::vector<std::string>& archivos_de_historial();

// {archivos: {name: content}} of this PC; null without a data folder.
Json historial_local();
// `base` with every history file of `entrante` merged into it.
Json unir_historiales(const Json& base, const Json& entrante);
// Merges an incoming history map into this PC's files (and the play-time state when given);
// writes a file only when its merged content differs. The characters go through their store,
// whose lock the characters thread writes under: without one they are left out. Failures are
// logged, never returned.
// The aim trainer's runs go through `aimvyr` when given, so its cached list follows.
void aplicar_historial(const Json& mapa, horas::Horas* horas, personajes::Almacen* personajes,
                       PartidasAimvyr* aimvyr = nullptr);
// The merged content of one history file, or nothing for another name or a wrong-kind value.
std::optional<Json> fusionar_archivo(std::string_view nombre, const std::optional<Json>& local, const Json& entrante);
// Merges one character into another in place (larger seconds wins; maxima of the counters).
void fusionar_personaje(Json& destino, const Json& otro);

// Joins two result lists by their `fecha` and cuts them to the file's length.
Json unir_resultados(std::string_view nombre, Json base, const Json& entrante);
// The deleted results of an area (benchlab_borradas.json, aimvyr_borradas.json); empty on any failure.
std::vector<std::uint64_t> leer_borradas(const fs::path& ruta);
std::vector<std::uint64_t> leer_benchlab_borradas();
std::vector<std::uint64_t> leer_aimvyr_borradas();
void quitar_borradas(Json& lista, const std::vector<std::uint64_t>& borradas);

// ---- applying a copy ----------------------------------------------------------------------

struct Aplicada {
    Json interfaz;          // the copy's interface settings, or null
    std::string equipo;     // the PC that took the copy
    std::uint64_t fecha = 0;
    std::vector<std::string> omitidos;  // files of the copy their owner could not read: left as they were
    int escrituras_fallidas = 0;  // not part of the answer: files the apply could not write
};
void to_json(Json& j, const Aplicada& a);

// Judges no file: only the readers of this area's own files (general.json, contribuir.json) apply.
std::shared_ptr<LectoresDatos> sin_lectores();

// What applying a copy needs besides the data folder.
struct Servicios {
    horas::Horas* horas = nullptr;  // the managed play-time state, when there is one
    personajes::Almacen* personajes = nullptr;  // the characters' store, when there is one
    PartidasAimvyr* aimvyr = nullptr;           // the aim trainer's run list, when there is one
    Procesadores procesadores = procesadores_logicos;
    // The graphics area takes its pending entries; required (std::logic_error otherwise).
    std::shared_ptr<Graficos> graficos;
    std::shared_ptr<LectoresDatos> lectores = sin_lectores();
    // The settings state whose general.json the copy replaces; required (std::logic_error otherwise).
    std::shared_ptr<Estado> estado;
    // The backend client's state whose contribuir.json the copy may switch; required.
    std::shared_ptr<supabase::Estado> supabase;
};

// Makes this PC's settings follow `copia`: each allowed file merged into this PC's own, paths
// tested, launch settings cleaned, per-game graphics settings left pending, and the switches kept
// outside the files set through their owners. Fails only without a data folder.
Resultado<Aplicada> aplicar_copia(const Json& copia, const Servicios& s);

// The cleaning of the launch settings a copy brings (`copia` changed in place; `local` is this
// PC's current file, null when there is none).
void limpiar_sin_launcher(Json& copia, const Json& local);
void limpiar_opciones_lanzar(Json& copia, const Json& local, std::uint32_t procesadores);
// Whether one argument must not reach a game's command line from a copy.
bool argumento_peligroso(std::string_view argumento);

// ---- backup export and import -------------------------------------------------------------

inline constexpr std::uint64_t kMaxCopia = 64ull * 1024 * 1024;

// The whole backup (header, body, history, tipo); nothing without a data folder.
std::optional<Json> copia_completa(const Procesadores& procesadores = procesadores_logicos);
// The proposed file name: "Copia de Kestrun" (translated), a blank, the local date and ".json".
std::string nombre_propuesto();
// Writes the backup to `destino` (compact).
Resultado<void> exportar_a(const fs::path& destino, const Procesadores& procesadores = procesadores_logicos);
// The bytes of a backup file turned into the copy to apply, or "Ese archivo no es una copia de
// Kestrun" (translated) for anything that is not one: not JSON, too large, no `tipo` mark, or a
// body that names files outside the data folder or carries an oversized entry.
// `tope` is the size cap; only tests lower it, to show the boundary without 64 MiB of JSON.
Resultado<Json> copia_de_texto(std::string_view bytes, std::uint64_t tope = kMaxCopia);
// Reads a backup file (at most tope + 1 bytes) and checks it as above.
Resultado<Json> leer_copia(const fs::path& ruta, std::uint64_t tope = kMaxCopia);
// Applies a checked backup after keeping a safety copy of every file the apply may write. The
// safety copy stays when anything fails; without it nothing is applied.
Resultado<Aplicada> aplicar_importada(const Json& copia, const Servicios& s);

// The folder where the safety copies of an import are kept.
std::optional<fs::path> carpeta_seguridad();

}  // namespace configuracion
