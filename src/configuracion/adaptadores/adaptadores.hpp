#pragma once
// The settings area as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/sesiones/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "replay/directo/discord.hpp"

namespace configuracion {
struct Estado;
}

namespace configuracion::adaptadores {

// What the general settings say about closing the interface for a game.
class AjustesGenerales final : public sesiones::AjustesAlJugar, public puente::DeArea {
public:
    explicit AjustesGenerales(std::shared_ptr<Estado> estado) : DeArea("configuracion"), estado_(std::move(estado)) {}
    sesiones::AjustesJuego ajustes_juego() override;

private:
    std::shared_ptr<Estado> estado_;
};

// The `discord` switch of the general settings, for the Discord presence.
class InterruptorDiscord final : public discord::Interruptor, public puente::DeArea {
public:
    explicit InterruptorDiscord(std::shared_ptr<Estado> estado) : DeArea("configuracion"), estado_(std::move(estado)) {}
    bool discord_activo() override;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace configuracion::adaptadores
