#pragma once
// The links the store page may open: made here by fixed rules from a store key and that store's
// key of the game, never taken from the page as an address.
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/resultado.hpp"

namespace shopvyr {

// Nothing for an unknown store or a key that fails its store's check. `en_app` asks for the
// store's launcher link, given only when that launcher is installed here.
std::optional<std::string> enlace_tienda(std::string_view tienda, std::string_view ruta, bool en_app);

// Opens the link with the system's handler for its scheme, bringing a minimised Epic Games
// Launcher forward first for one of its links. Blocks (up to a second after a restore).
nucleo::Resultado<void> abrir_tienda(std::string_view tienda, std::string_view ruta, bool en_app);

}  // namespace shopvyr
