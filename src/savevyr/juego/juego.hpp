#pragma once
// The save engine's operations on one library game: where it may write, its save page view, its
// slots as the save page sees them, restoring one of its copies, and the commands of the save
// page that run them. They need the resolved save locations, so they sit above the rules
// database; what other areas know (running games, emulators, the cloud) comes in through the
// capabilities the application object hands over.
#include <atomic>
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
#include "savevyr/capacidades.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/capacidades.hpp"
#include "savevyr/seguro.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}  // namespace biblioteca
namespace puente {
class Despachador;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}
namespace savevyr::bd {
class Contexto;
}

namespace savevyr {

namespace fs = std::filesystem;
using nucleo::Resultado;
class Estado;
class ListaGrandes;
struct Respaldos;

// What the operations need of other areas (capacidades.hpp) and the state they work on. Every
// entry is required: conectar_juego refuses a missing one (std::logic_error).
struct VecinosJuego {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<Estado> estado;
    std::shared_ptr<bd::Contexto> contexto;
    std::shared_ptr<JuegosEnMarcha> en_marcha;
    std::shared_ptr<Emuladores> emuladores;
    std::shared_ptr<PodarCopias> poda;
    // Backing up: the process-wide pending questions and counters, the threads it starts, and
    // what it asks of the session watcher and the cloud area.
    std::shared_ptr<Respaldos> respaldos;
    std::shared_ptr<Hilos> hilos;
    std::shared_ptr<ExesDeJuego> exes;
    std::shared_ptr<Nube> nube;
    std::shared_ptr<FijadasNube> fijadas_nube;
    std::shared_ptr<ElegirCarpeta> elegir;
    // Games held back for their size, waiting for the user's decision; the backup adds to it.
    std::shared_ptr<ListaGrandes> grandes;
    std::shared_ptr<ContribuirJuego> contribuir;
    std::shared_ptr<Trabajos> trabajos;
    std::shared_ptr<Renombrar> renombrar;
    // Set while a background refresh of the summary runs: at most one at a time.
    std::atomic<bool> resumen_en_curso{false};
};

void registrar_comandos_juego(puente::Despachador& d, std::shared_ptr<VecinosJuego> v);
void registrar_comandos_pagina(puente::Despachador& d, std::shared_ptr<VecinosJuego> v);

// ---- summary ---------------------------------------------------------------------------------
// "savevyr_resumen.json" in the data folder; nothing without one.
std::optional<fs::path> ruta_resumen(VecinosJuego& v);
// The command's body: the file's summary at once (refreshed behind the answer, announced with
// "savevyr_resumen"), or, without a usable file, the summary computed and written.
Resultado<Json> resumen_pagina(const std::shared_ptr<VecinosJuego>& v);

// ---- copies of one game ----------------------------------------------------------------------
// Deletes one copy and its pin. "busy" while another save operation holds the copies lock.
Resultado<void> borrar_copia(VecinosJuego& v, std::string_view id, std::string_view archivo);
Resultado<void> fijar_copia(VecinosJuego& v, std::string_view id, std::string_view archivo, bool fijar);
Resultado<void> decidir_grande(const std::shared_ptr<VecinosJuego>& v, std::string_view id, std::string_view decision);

// ---- folders ---------------------------------------------------------------------------------
// The new backups folder (copies moved there), or null when the dialog was cancelled.
Resultado<Json> elegir_carpeta_copias(VecinosJuego& v);
// Why `destino` cannot be the backups folder: a network or device path, a protected or too
// general folder, or a folder inside or around a library game's save places.
Resultado<void> comprobar_carpeta_copias(VecinosJuego& v, const fs::path& destino);
// False when the dialog was cancelled.
Resultado<bool> anadir_carpeta(VecinosJuego& v, std::string_view id);
// Why a folder chosen by hand cannot be a save folder of a game.
Resultado<void> comprobar_carpeta_manual(Estado& e, std::string_view texto);
Resultado<void> quitar_carpeta(VecinosJuego& v, std::string_view id, std::string_view ruta);
Resultado<void> no_es_del_juego(VecinosJuego& v, std::string_view id, std::string_view ruta);
// Opens one of the game's save places: only an absolute folder (or a file's folder) that exists.
Resultado<void> abrir_ruta(VecinosJuego& v, std::string_view id, std::string_view ruta);
Resultado<void> abrir_copias(VecinosJuego& v, const std::optional<std::string>& id);
Resultado<void> mostrar_copia(VecinosJuego& v, std::string_view id, std::string_view archivo);

// ---- settings --------------------------------------------------------------------------------
Json estado_ajustes(Estado& e, const bd_vornelle::Tablas& tablas);
// Applies the keys of a partial settings object; keys of the wrong type are ignored.
[[nodiscard]] Resultado<void> cambiar_extra(Estado& e, const Json& cambio);
// A change the user makes from the pages: once the user has set something, the settings are no
// longer the defaults a damaged file left, and pruning goes on.
[[nodiscard]] Resultado<void> cambiar_ajustes_del_usuario(Estado& e, const std::function<void(Ajustes&)>& cambio);

// ---- export and the move of the backups folder -----------------------------------------------
// {copias, bytes, carpeta}, or null when the dialog was cancelled.
Resultado<Json> exportar_copias(VecinosJuego& v, const std::vector<biblioteca::Juego>& juegos, std::string_view modo,
                                const std::optional<std::string>& id);
// Switches the settings to `destino` and moves every game's backups folder there, copy by copy;
// reports the items left at the old root. The setting goes back when nothing could be moved.
struct Traslado {
    fs::path antes;                   // the old root
    std::vector<std::string> quedan;  // paths left behind at the old root
    std::uint64_t movidos = 0;
    bool restaurada = false;  // the setting went back to the old root
};
Resultado<Traslado> mover_carpeta_copias(VecinosJuego& v, const fs::path& destino);
// Copies a folder tree (links skipped), each file flushed and its size checked; the bytes copied.
Resultado<std::uint64_t> copiar_carpeta(const fs::path& origen, const fs::path& destino);
// A ".zip" file that opens and whose index reads.
bool es_copia(Estado& e, const fs::path& ruta);

// ---- save page view -------------------------------------------------------------------------
struct UbicacionVista {
    std::string tipo;
    std::string origen;
    std::string ruta;
    std::uint64_t tamano = 0;
    std::uint64_t archivos = 0;
    bool compartida = false;
    bool copiar = true;
};
struct VistaPartidas {
    std::vector<UbicacionVista> ubicaciones;
    std::vector<Copia> copias;
    std::optional<std::string> aviso;
};
void to_json(Json& j, const UbicacionVista& u);
void to_json(Json& j, const VistaPartidas& v);

// Never fails: what cannot be read is left out or counted as empty. The game's folder follows a
// renamed game only under the save-operations lock: taken here when free (skipped when another
// operation holds it), or already held by the caller (`candado_tomado`).
VistaPartidas partidas_de_juego(VecinosJuego& v, const biblioteca::Juego& j, bool candado_tomado = false);
// Lower-case places with "\" separators that other games use too.
std::vector<std::string> lugares_compartidos(VecinosJuego& v, const biblioteca::Juego& j);
// A learned folder of several games, or equal to, inside or around one of the shared places.
bool carpeta_compartida(VecinosJuego& v, const std::vector<std::string>& compartidas, std::string_view ruta);

// ---- restore ---------------------------------------------------------------------------------
// True when a safety copy «Antes de restaurar» was made.
Resultado<bool> restaurar_copia(VecinosJuego& v, const biblioteca::Juego& j, std::string_view archivo);
// A restore the process did not live to finish (its mark is still in the data folder): undone
// from its safety copy, or finished when it had none, and told in a desktop notice. The
// sentence told; nothing when no restore was under way.
std::optional<std::string> terminar_restauracion_interrumpida(Estado& e);
// Files below the restored copy's folders that it lacks and the safety copy holds.
std::vector<fs::path> sobrantes_tras_restaurar(VecinosJuego& v, const fs::path& restaurada, const fs::path& seguridad,
                                               const seguro::Raices& raices, const std::vector<std::string>& compartidas);

namespace seguro {
// Every resolved location of the game (switched-off ones too) and, for an emulated game, its
// emulator folders, without the folders that came with a settings copy and are not confirmed on
// this PC.
Raices raices_permitidas(VecinosJuego& v, const biblioteca::Juego& j);
// Those folders, as the settings write them.
std::vector<std::string> carpetas_sin_confirmar(VecinosJuego& v, const biblioteca::Juego& j);
// A place a restore or a slot change would write or move must not hold a backups folder nor lie
// inside one: moving it aside would take the copies with it.
Resultado<void> lejos_de_copias(Estado& e, const Ubicacion& lugar);
Resultado<void> lejos_de_copias(Estado& e, std::string_view lugar);
// The swap list of a slot change, or why the game's saves cannot be swapped.
Resultado<std::vector<std::string>> comprobar_ubicaciones_seguras(VecinosJuego& v, const biblioteca::Juego& j,
                                                                  const std::vector<std::string>& rutas,
                                                                  const Raices& raices);
}  // namespace seguro

// ---- slots of a game -------------------------------------------------------------------------
namespace huecos {
// {activo, lista, aviso, maximo}. Runs under the save-operations lock; never fails.
Json estado_huecos(VecinosJuego& v, const biblioteca::Juego& j);
Resultado<void> renombrar_hueco(VecinosJuego& v, std::string_view id, std::uint32_t n, std::string_view nombre);
// The caller holds the save-operations lock.
Resultado<void> cambiar_hueco(VecinosJuego& v, const biblioteca::Juego& j, std::uint32_t n, std::uint8_t modo);
// Moves a stored slot's archive into "Anteriores" and takes the slot off the list.
Resultado<void> borrar_hueco(VecinosJuego& v, std::string_view id, std::uint32_t n);
// "Borrado <local date and time> - Hueco <n>[ - <name>].zip", with " (2)", " (3)"... while taken.
fs::path nombre_borrado(const fs::path& anteriores, std::string_view fecha, std::uint32_t n, std::string_view nombre);
// Removes "Borrado <date>" archives 31 days old or older than `ahora` (local wall-clock seconds).
void podar_anteriores(const fs::path& anteriores, std::int64_t ahora);
}  // namespace huecos

}  // namespace savevyr
