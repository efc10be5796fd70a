#pragma once
// Rockstar games from the launcher's registry keys. A game whose folder belongs to a game found
// earlier in the scan (a Steam copy, say) is left to that store.
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

// The Rockstar launcher program, or nothing.
std::optional<fs::path> programa_rockstar();

// The installed-games scan's Rockstar step. A game inside the install folder of one of `previos`
// (the games found before it) is left out.
std::vector<biblioteca::Juego> escanear_rockstar(const std::vector<biblioteca::Juego>& previos,
                                                 const lanzador::BuscarPrograma& buscar);

}  // namespace tiendas
