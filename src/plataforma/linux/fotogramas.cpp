/*
 * Names the capture program and works out, from the user's environment, the implicit Vulkan layer
 * folder and the capture socket's path.
 */
#include "plataforma/fotogramas.hpp"

#include "plataforma/entorno.hpp"

namespace plataforma {

std::string nombre_herramienta_fotogramas() { return "vornelle-fotogramas"; }

std::optional<std::filesystem::path> carpeta_capas_vulkan() {
    // The loader looks in $XDG_DATA_HOME/vulkan/implicit_layer.d, with ~/.local/share as its default.
    const auto e = entorno();
    // An unset, empty or relative XDG_DATA_HOME falls through to HOME; with /home/u there, the
    // result is /home/u/.local/share/vulkan/implicit_layer.d.
    if (auto datos = e->variable("XDG_DATA_HOME"); datos && !datos->empty() && datos->front() == '/')
        return std::filesystem::path(*datos) / "vulkan" / "implicit_layer.d";
    if (auto casa = e->variable("HOME"); casa && !casa->empty())
        return std::filesystem::path(*casa) / ".local" / "share" / "vulkan" / "implicit_layer.d";
    return std::nullopt;
}

std::optional<std::filesystem::path> socket_fotogramas() {
    return socket_fotogramas_en(entorno()->variable("XDG_RUNTIME_DIR"));
}

}  // namespace plataforma
