#pragma once
// Frame-rate capture on this host: the capture program's file name and where a per-user Vulkan
// layer is announced to every Vulkan program the user starts.
#include <filesystem>
#include <optional>
#include <string>

namespace plataforma {

// The file name of the capture program in the data folder's "herramientas".
std::string nombre_herramienta_fotogramas();

// The user's implicit-layer folder of the Vulkan loader; nothing when the home folder is unknown.
std::optional<std::filesystem::path> carpeta_capas_vulkan();

}  // namespace plataforma
