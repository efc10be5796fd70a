#pragma once
// HoYoPlay games: one subkey per game under the launcher's key of the current user, checked
// against the game's own config.ini.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

// The game of one subkey of the opened HoYoPlay key, or nothing.
std::optional<biblioteca::Juego> leer_hoyoplay(const plataforma::Clave& clave, const std::string& subclave,
                                               const lanzador::BuscarPrograma& buscar);

// The installed-games scan's HoYoPlay step.
std::vector<biblioteca::Juego> escanear_hoyoplay(const lanzador::BuscarPrograma& buscar);

namespace hoyoplay {
// True when config.ini has a "game_version=" line with a value: the game finished installing.
bool tiene_version(std::string_view config_ini);
}  // namespace hoyoplay

}  // namespace tiendas
