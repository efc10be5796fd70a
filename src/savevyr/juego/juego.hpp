#pragma once
// The save engine's operations on one library game: where it may write, its save page view, its
// slots as the save page sees them, restoring one of its copies, and the commands of the save
// page that run them. They need the resolved save locations, so they sit above the rules
// database; what other areas know (running games, emulators, pruning) comes in through hooks the
// application object fills.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/seguro.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}  // namespace biblioteca
namespace puente {
class Despachador;
}
namespace savevyr::bd {
class Contexto;
}

namespace savevyr {

namespace fs = std::filesystem;
using nucleo::Resultado;
class Estado;
struct Respaldos;

// What the emulator area knows of an emulated game's saves.
struct RutasEmulador {
    std::vector<fs::path> tarjetas;  // its memory cards
    std::vector<fs::path> carpetas;  // the emulator folders that hold its saves and states
    std::vector<fs::path> estados;   // its save states
    bool duckstation = false;        // its emulator is DuckStation
};

struct VecinosJuego {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<Estado> estado;
    std::shared_ptr<bd::Contexto> contexto;
    // Ids of the library games running now (the game-session watcher); none until it exists.
    std::function<std::vector<std::string>()> juegos_en_marcha;
    // The emulated game's emulator is open (a session of the game, or its program running).
    std::function<bool(const biblioteca::Juego&)> emulador_abierto;
    std::function<RutasEmulador(const biblioteca::Juego&)> rutas_emulador;
    // Prunes the game's copies after a safety copy, never removing the file named `conservar`.
    std::function<void(const biblioteca::Juego&, const std::string& conservar)> podar_copias;
    // The copy review marked this copy file damaged.
    std::function<bool(const fs::path& copia)> copia_danada;

    // Backing up: the process-wide pending questions and counters, the threads it starts, and
    // what it asks of the session watcher, the emulator area and the cloud area (empty: none).
    std::shared_ptr<Respaldos> respaldos;
    std::function<bool(const std::string& nombre, std::function<void(std::stop_token)> cuerpo)> arrancar;
    std::function<std::vector<std::string>()> sesiones_emulador;
    // Executable paths of the game: those seen in the session that just ended, else those its
    // play-time record remembers.
    std::function<std::vector<std::string>(const biblioteca::Juego&)> exes_de_juego;
    // Hands a new copy to the cloud upload, which lowers `respaldos->subidas` when it ends.
    std::function<void(const biblioteca::Juego&, const fs::path& copia, const std::vector<std::string>& fijadas)>
        subir_a_nube;
    std::function<void(const std::string& id, const std::string& archivo, bool fijar)> fijar_en_nube;
};

void registrar_comandos_juego(puente::Despachador& d, std::shared_ptr<VecinosJuego> v);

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
// Files below the restored copy's folders that it lacks and the safety copy holds.
std::vector<fs::path> sobrantes_tras_restaurar(VecinosJuego& v, const fs::path& restaurada, const fs::path& seguridad,
                                               const seguro::Raices& raices, const std::vector<std::string>& compartidas);

namespace seguro {
// Every resolved location of the game (switched-off ones too) and, for an emulated game, its
// emulator folders.
Raices raices_permitidas(VecinosJuego& v, const biblioteca::Juego& j);
// A place a restore or a slot change would write or move must not hold a backups folder nor lie
// inside one: moving it aside would take the copies with it.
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
// The name as a slot keeps it: trimmed, no control characters, at most 40 characters.
std::string limpiar_nombre(std::string_view nombre);
}  // namespace huecos

}  // namespace savevyr
