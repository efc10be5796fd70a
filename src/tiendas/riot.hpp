#pragma once
// Riot: the Riot folder, the Riot Client program, and the games the client's per-product
// metadata says are installed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

// ProgramData\Riot Games, or nothing without the variable.
std::optional<fs::path> carpeta_riot();

// The Riot Client program named by RiotClientInstalls.json ("rc_default", else "rc_live").
std::optional<fs::path> leer_riot();

// The installed-games scan's Riot step: one game per "<product>.<patchline>" metadata folder.
std::vector<biblioteca::Juego> escanear_riot(const lanzador::BuscarPrograma& buscar);

namespace riot {

// The program texts of RiotClientInstalls.json, in the order they are tried.
std::vector<std::string> programas_instalacion(std::string_view json);

// "product_install_full_path" of a product_settings.yaml, unquoted and with doubled backslashes
// made single; nothing when absent or empty.
std::optional<std::string> ruta_producto(std::string_view yaml);

// The display name of a product and patchline ("VALORANT (PBE)").
std::string nombre_producto(std::string_view producto, std::string_view patchline);

}  // namespace riot
}  // namespace tiendas
