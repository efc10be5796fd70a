#pragma once
// The graphics settings area as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graficos/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "supabase/informe/capacidades.hpp"

namespace graficos::adaptadores {

// The session report reads a game's settings the way the graphics page does.
class AjustesParaInforme final : public informe::Graficos, public puente::DeArea {
public:
    explicit AjustesParaInforme(std::shared_ptr<graficos::LugaresJuego> lugares)
        : DeArea("graficos"), lugares_(std::move(lugares)) {}
    std::optional<Json> ajustes(const biblioteca::Juego& juego) override;

private:
    std::shared_ptr<graficos::LugaresJuego> lugares_;
};

}  // namespace graficos::adaptadores
