#pragma once
// The HUD as the capabilities other areas declare; the application builds these in its order of
// areas and hands them to the areas that need them.
#include <memory>
#include <string>
#include <vector>

#include "biblioteca/sesiones/capacidades.hpp"
#include "graficos/sesion/capacidades.hpp"
#include "hud/atajos_globales.hpp"
#include "puente/conexiones.hpp"
#include "replay/capacidades.hpp"

namespace hud {
struct Estado;
}
namespace mirilla {
struct Estado;
}

namespace hud::adaptadores {

// The recorder's own line of the HUD settings: read from hud.json, and its data keys stored there.
class SeccionesParaGrabador final : public replay::SeccionesHud, public puente::DeArea {
public:
    explicit SeccionesParaGrabador(std::shared_ptr<Estado> e) : DeArea("hud"), e_(std::move(e)) {}
    std::vector<Elemento> secciones_hud() override;
    nucleo::Resultado<void> guardar_datos_replay(std::vector<std::string> datos) override;

private:
    std::shared_ptr<Estado> e_;
};

// The layouts saved by name a game's profile can pick, and the reload when the profile in force
// changes.
class HudDelPerfil final : public perfiles_sesion::HudDelPerfil, public puente::DeArea {
public:
    explicit HudDelPerfil(std::shared_ptr<Estado> e) : DeArea("hud"), e_(std::move(e)) {}
    std::vector<std::string> huds_guardados() override;
    void hud_cambiado() override;

private:
    std::shared_ptr<Estado> e_;
};

// The crosshair's saved names a game's profile can pick, and the reload when the profile in force
// changes.
class MirillaDelPerfil final : public perfiles_sesion::MirillaDelPerfil, public puente::DeArea {
public:
    explicit MirillaDelPerfil(std::shared_ptr<mirilla::Estado> e) : DeArea("mirilla"), e_(std::move(e)) {}
    std::vector<std::string> mirillas_guardadas() override;
    void mirilla_cambiada() override;

private:
    std::shared_ptr<mirilla::Estado> e_;
};

// The crosshair as the shortcut keeper sees it: in use while a game runs or a preview shows; a
// press hides or shows it.
class SuperpuestaMirilla final : public atajos::Superpuesta, public puente::DeArea {
public:
    explicit SuperpuestaMirilla(std::shared_ptr<mirilla::Estado> e) : DeArea("mirilla"), e_(std::move(e)) {}
    bool en_uso() override;
    void pulsado() override;

private:
    std::shared_ptr<mirilla::Estado> e_;
};

// Both overlays as whoever changes what they watch wakes them: the session watcher when the
// running games change, and the main window when it is shown or hidden (a preview shows only
// while it is visible).
class DespertarSuperposiciones final : public sesiones::Superposiciones, public puente::DeArea {
public:
    DespertarSuperposiciones(std::shared_ptr<Estado> hud, std::shared_ptr<mirilla::Estado> mirilla)
        : DeArea("hud"), hud_(std::move(hud)), mirilla_(std::move(mirilla)) {}
    void despertar_superposiciones() override;

private:
    std::shared_ptr<Estado> hud_;
    std::shared_ptr<mirilla::Estado> mirilla_;
};

}  // namespace hud::adaptadores
