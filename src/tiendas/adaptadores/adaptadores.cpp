/*
 * Answers the Steam folder capability by forwarding to the stores' own lookup.
 */
#include "tiendas/adaptadores/adaptadores.hpp"

#include "tiendas/steam.hpp"

namespace tiendas::adaptadores {

std::optional<std::filesystem::path> SteamInstalado::carpeta_steam() { return tiendas::steam::carpeta_steam(); }

}  // namespace tiendas::adaptadores
