#pragma once
// The whole library as one list: the store games, the games without a launcher (less those lying
// in a store game's folder, whose play time passes to it), the emulated games, less the hidden
// ones, sorted by name.
#include <filesystem>
#include <optional>
#include <vector>

#include "biblioteca/juegos/estado.hpp"

namespace biblioteca {

// Never fails; a step that cannot be done is skipped. Replaces the hidden lists of `v.estado`
// and may rewrite horas.json; writes nothing else.
std::vector<Juego> actualizar_biblioteca(const Vecinos& v, const std::optional<fs::path>& carpeta_datos);

// Once per application run: a thread that, 8 s later, gives back the settings of every game whose
// graphics profile is still put in while it does not run.
void devolver_ajustes_pendientes(const Vecinos& v);

// "<store>:<store id>" of the rules database's games classified as not a game; read once per
// application run (an empty set when the database is missing or the query fails).
Claves claves_no_juego(Estado& e, const std::optional<fs::path>& carpeta_datos);

}  // namespace biblioteca
