#pragma once
// Gameforge games: uninstall entries that name the Gameforge client, installed according to the
// client's own production keys, started through the client.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/desinstalables.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

// The Gameforge client program, or nothing.
std::optional<fs::path> leer_gameforge();

// The installed-games scan's Gameforge step: nothing without the client.
std::vector<biblioteca::Juego> escanear_gameforge(Estado& estado);

namespace gameforge {

// The value of one parameter of the text after "gfclient://uninstall?": pieces split at "&",
// double quotes and spaces, the first that starts with "<name>=" gives the rest; an empty rest
// counts as absent.
std::optional<std::string> parametro(std::string_view parametros, std::string_view nombre);

// The games of these uninstall entries, started through `cliente`.
std::vector<biblioteca::Juego> juegos(const std::vector<EntradaDesinstalar>& entradas, const fs::path& cliente);

}  // namespace gameforge
}  // namespace tiendas
