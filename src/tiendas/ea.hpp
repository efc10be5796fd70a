#pragma once
// EA games: those that EA's and Origin's older installers registered in the machine hive, then
// those the EA app downloaded into its library folders. Only read, never changed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

// Registry games first, then EA app games, in discovery order.
std::vector<biblioteca::Juego> leer_ea(const lanzador::BuscarPrograma& buscar);

namespace ea {

// The library folder texts of machine.ini ("machine.downloadinplacedir=" lines), in file order.
std::vector<std::string> carpetas_machine_ini(std::string_view texto);

// From installerdata.xml: whether it describes a game at all, its title (Spanish, else English,
// else any locale) and its content id.
bool es_juego_instalador(std::string_view texto);
std::optional<std::string> titulo_instalador(std::string_view texto);
std::optional<std::string> contenido_instalador(std::string_view texto);

// The launch link of an offer; the id is percent-encoded so it stays one query value.
std::string enlace_oferta(std::string_view oferta);

}  // namespace ea
}  // namespace tiendas
