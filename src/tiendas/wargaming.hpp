#pragma once
// Wargaming games: the game center's list of app folders, each checked against the game's own
// game_info.xml and app_type.xml.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

// ProgramData\Wargaming.net\GameCenter, or nothing without the variable.
std::optional<fs::path> carpeta_wargaming();

// The installed-games scan's Wargaming step.
std::vector<biblioteca::Juego> escanear_wargaming(const lanzador::BuscarPrograma& buscar);

namespace wargaming {
// The text between the first "<tag>" and the first "</tag>" after it, trimmed.
std::optional<std::string> valor_xml(std::string_view texto, std::string_view etiqueta);
}  // namespace wargaming

}  // namespace tiendas
