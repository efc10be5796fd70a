#pragma once
// The stores area as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puente/conexiones.hpp"
#include "savevyr/observar/capacidades.hpp"

namespace tiendas::adaptadores {

// Steam's folder as the stores find it.
class SteamInstalado final : public savevyr::observar::CarpetaSteam, public puente::DeArea {
public:
    SteamInstalado() : DeArea("tiendas") {}
    std::optional<std::filesystem::path> carpeta_steam() override;
};

}  // namespace tiendas::adaptadores
