#pragma once
// Folders one resolver call has already listed: a later step that needs the same folder takes
// that listing instead of asking the disk again.
#include <filesystem>
#include <utility>
#include <vector>

#include "plataforma/archivos.hpp"

namespace savevyr::bd {

struct ListadosHechos {
    std::vector<std::pair<std::filesystem::path, std::vector<plataforma::archivos::Entrada>>> carpetas;

    const std::vector<plataforma::archivos::Entrada>* buscar(const std::filesystem::path& carpeta) const {
        for (const auto& [ruta, listado] : carpetas)
            if (ruta == carpeta) return &listado;
        return nullptr;
    }
};

}  // namespace savevyr::bd
