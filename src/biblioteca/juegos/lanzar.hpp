#pragma once
// Starting a game of the library, and the questions the rest of the program asks about running
// games. A start never goes through a shell: links go to the system's opener and programs get
// their arguments as a list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/juegos/estado.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {

// The app id of a "steam://rungameid/<digits>" link; nothing for anything else.
std::optional<std::string> id_de_steam(const Lanzador& l);

// Each byte outside ASCII letters, digits and "-_.~" as "%XX".
std::string codificar_enlace(std::string_view texto);

// The launch of one start: the game's launcher with the extra arguments worked in. A Steam link
// goes through steam.exe ("-applaunch") when `steam_exe` is given, else through a run link.
Lanzador resolver_lanzamiento(const Lanzador& propio, const std::vector<std::string>& extra,
                              const std::optional<fs::path>& steam_exe);

// Starts the game (blocks until the program or link has been handed over, never until the game
// ends). The graphics profile is applied first unless the game already runs.
[[nodiscard]] nucleo::Resultado<void> iniciar_juego(const Vecinos& v, const std::optional<fs::path>& carpeta_datos,
                                                    const Juego& juego);

// The library's game `id` started as the library's own start button does; "No se encuentra el
// juego {id}" when the library has no such game.
[[nodiscard]] nucleo::Resultado<void> lanzar_juego_por_id(const Vecinos& v, std::string_view id);

// Whether the running-game watcher lists the id now; a failure when its list cannot be read.
nucleo::Resultado<bool> juego_abierto(Estado& e, std::string_view id);

// Whether the game runs: listed by the watcher, or some process's program lies in its folder. A
// check that cannot complete (a broken lock) fails: callers that would write take it as "running".
nucleo::Resultado<bool> juego_en_ejecucion(const Vecinos& v, std::string_view id);

// The programs of the processes running now, as folders are compared, sorted: one read of the
// process table answers about every game of a pass (the answer holds for the pass).
struct ProgramasEnMarcha {
    std::vector<std::string> rutas;
};
ProgramasEnMarcha programas_en_marcha();
// The same answer as above, its folder check made against `programas`.
nucleo::Resultado<bool> juego_en_ejecucion(const Vecinos& v, std::string_view id, const ProgramasEnMarcha& programas);

}  // namespace biblioteca
