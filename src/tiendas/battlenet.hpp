#pragma once
// Battle.net games, recognised in the machine's list of installed programs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/desinstalables.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas::battlenet {

// The launcher's code of a product uid (compared in lower case), or nothing.
std::optional<std::string_view> codigo_producto(std::string_view uid);

// The uid after the first "--uid=" of an uninstall command, up to white space or a double quote;
// nothing when there is no "--uid=" (an empty text when nothing follows it).
std::optional<std::string> uid_de(std::string_view desinstalar);

// The games of these uninstall entries, in their order.
std::vector<biblioteca::Juego> juegos(const std::vector<EntradaDesinstalar>& entradas,
                                      const lanzador::BuscarPrograma& buscar);

}  // namespace tiendas::battlenet

namespace tiendas {
// The installed-games scan's Battle.net step: the games of leer_desinstalables().
std::vector<biblioteca::Juego> escanear_battlenet(Estado& estado, const lanzador::BuscarPrograma& buscar);
}  // namespace tiendas
