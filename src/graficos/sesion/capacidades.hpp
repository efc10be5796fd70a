#pragma once
// What the per-game profiles need of other areas while games run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace perfiles_sesion {

// The overlays a profile can change, each with its saved names and the order to reload its
// settings when the profile in force changes.
class HudDelPerfil {
public:
    virtual ~HudDelPerfil() = default;
    // Names of the saved HUD layouts, in stored order, without empty names.
    virtual std::vector<std::string> huds_guardados() = 0;
    virtual void hud_cambiado() = 0;
};
class MirillaDelPerfil {
public:
    virtual ~MirillaDelPerfil() = default;
    // Names of the saved crosshairs, in stored order, without empty names.
    virtual std::vector<std::string> mirillas_guardadas() = 0;
    virtual void mirilla_cambiada() = 0;
};

// The instant-replay length the recorder keeps for one game.
class DuracionReplay {
public:
    virtual ~DuracionReplay() = default;
    struct Duracion {
        std::optional<std::uint32_t> juego;  // the game's own length, when it has one
        std::uint32_t general = 30;
    };
    virtual Duracion duracion_replay(const std::string& id) = 0;
    // Stores the game's own length, or removes it when none; fails with the recorder's sentence.
    [[nodiscard]] virtual nucleo::Resultado<void> guardar_duracion_replay(const std::string& id,
                                                                          std::optional<std::uint32_t> segundos) = 0;
};

// The ids of the library games running now, in the watcher's order.
class JuegosAbiertos {
public:
    virtual ~JuegosAbiertos() = default;
    virtual std::vector<std::string> juegos_abiertos() = 0;
};

}  // namespace perfiles_sesion
