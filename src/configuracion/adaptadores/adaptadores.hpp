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

namespace configuracion::adaptadores {

// What the general settings say about closing the interface for a game.
class AjustesGenerales final : public sesiones::AjustesAlJugar, public puente::DeArea {
public:
    AjustesGenerales() : DeArea("configuracion") {}
    sesiones::AjustesJuego ajustes_juego() override;
};

// The `discord` switch of the general settings, for the Discord presence.
class InterruptorDiscord final : public discord::Interruptor, public puente::DeArea {
public:
    InterruptorDiscord() : DeArea("configuracion") {}
    bool discord_activo() override;
};

}  // namespace configuracion::adaptadores
