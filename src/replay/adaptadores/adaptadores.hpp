#pragma once
// The recorder as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fps/capacidades.hpp"
#include "graficos/sesion/capacidades.hpp"
#include "hud/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace replay {
struct Grabador;
}

namespace replay::adaptadores {

// A game's own instant-replay length in the recorder's settings.
class ReplayDelJuego final : public perfiles_sesion::DuracionReplay, public puente::DeArea {
public:
    explicit ReplayDelJuego(std::shared_ptr<Grabador> g) : DeArea("replay"), g_(std::move(g)) {}
    Duracion duracion_replay(const std::string& id) override;
    nucleo::Resultado<void> guardar_duracion_replay(const std::string& id, std::optional<std::uint32_t> segundos) override;

private:
    std::shared_ptr<Grabador> g_;
};

// Whether the recorder is streaming now, for the checks that must not run during a stream.
class DirectoDelGrabador final : public fps::Directo, public puente::DeArea {
public:
    explicit DirectoDelGrabador(std::shared_ptr<Grabador> g) : DeArea("replay"), g_(std::move(g)) {}
    bool directo_activo() override;

private:
    std::shared_ptr<Grabador> g_;
};

// The recorder as the HUD's own line tells it: the recording, the live stream's destinations, the
// microphone and the last notice.
class GrabadorParaHud final : public hud::Grabador, public puente::DeArea {
public:
    explicit GrabadorParaHud(std::shared_ptr<replay::Grabador> g) : DeArea("replay"), g_(std::move(g)) {}
    hud::EstadoReplay estado_replay(bool libre) override;
    bool hud_fuera_de_captura() override;

private:
    std::shared_ptr<replay::Grabador> g_;
};

}  // namespace replay::adaptadores
