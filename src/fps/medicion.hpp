#pragma once
// The capture run's fixed parts: the tool's command line and the games' folders as the capture
// compares them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fps {

inline constexpr const char* kSesionCaptura = "VornelleKestrun";

// The tool's arguments. `propio`: this application's executable file name, left out of the
// capture like the other windows that present but are no game; `modo_prueba_overlay`: the DWM
// value that, at 5, makes the tool track no display.
std::vector<std::string> argumentos_captura(std::string_view propio, std::optional<std::uint32_t> modo_prueba_overlay);
// The arguments of the run that ends a trace session left behind.
std::vector<std::string> argumentos_terminar();

// A game folder as the capture compares executables with it: "/" separators, lower case, one
// trailing "/"; nothing for a result of 3 characters or fewer.
std::optional<std::string> carpeta_normalizada(std::string_view carpeta);

}  // namespace fps
