#pragma once
// This host's answers to the scan.
#include <chrono>
#include <filesystem>
#include <memory>

#include "hw/escanear.hpp"

namespace hw {

struct AjustesMaquina {
    // nvidia-smi only by its full path, never looked up by name.
    std::filesystem::path nvidia_smi = "/usr/bin/nvidia-smi";
    std::chrono::milliseconds limite_nvidia{10'000};
    // A sandboxed package cannot install services: the nearest thing to a store installation.
    std::filesystem::path marca_paquete = "/.flatpak-info";
};

// The pass comes from the platform's inventory.
std::shared_ptr<Maquina> maquina_del_sistema(AjustesMaquina ajustes = {});

}  // namespace hw
