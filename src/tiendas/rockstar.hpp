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

// The installed-games scan's Rockstar step. `previas` are the install folders of the installed
// games found before it (tiendas::carpetas_instaladas).
std::vector<biblioteca::Juego> escanear_rockstar(const std::vector<std::string>& previas,
                                                 const lanzador::BuscarPrograma& buscar);

}  // namespace tiendas
