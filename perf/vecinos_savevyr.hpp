#pragma once
// The save engine's neighbours in a benchmark: no exclusion rules, no moved files.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "savevyr/ajustes.hpp"

namespace perf {

struct SinReglas final : savevyr::ReglasGuardado {
    std::vector<savevyr::ReglaExclusion> reglas_guardado() override { return {}; }
};
struct SinMovidos final : savevyr::ArchivosMovidos {
    std::optional<std::string> ruta_movida(const std::string&, const std::string&) override { return std::nullopt; }
};
inline savevyr::Estado::Vecinos vecinos_savevyr() {
    return {std::make_shared<SinReglas>(), std::make_shared<SinMovidos>()};
}

}  // namespace perf
