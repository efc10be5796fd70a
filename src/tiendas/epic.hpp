#pragma once
// Epic Games Store games: the installed ones from the launcher's manifests, the owned ones from
// its catalogue cache. The launcher's files are only read.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/resultado.hpp"

namespace tiendas {
struct Estado;
}

namespace tiendas::epic {

namespace fs = std::filesystem;

// ProgramData\Epic\EpicGamesLauncher\Data\Manifests when it is a folder.
std::optional<fs::path> carpeta_manifiestos();

// One manifest's text as an installed game, without images; nothing when the manifest is not a
// finished installation of a game. Text that is not a JSON object of valid UTF-8 is a failure
// saying why.
nucleo::Resultado<std::optional<biblioteca::Juego>> leer_manifiesto(std::string_view bytes);

// The covers come from the catalogue kept in the stores' state.
std::vector<biblioteca::Juego> leer_instalados(Estado& estado);
std::vector<biblioteca::Juego> leer_propios(Estado& estado);

}  // namespace tiendas::epic
