/*
 * Answers other areas' requests about the HUD and the crosshair by reading their settings afresh
 * on request and by announcing changes, presses and wake-ups through the two shared states.
 */
#include "hud/adaptadores/adaptadores.hpp"

#include "hud/ajustes.hpp"
#include "hud/estado.hpp"
#include "mirilla/estado.hpp"

namespace hud::adaptadores {

std::vector<Elemento> SeccionesParaGrabador::secciones_hud() { return leer_config().hud.elementos; }

nucleo::Resultado<void> SeccionesParaGrabador::guardar_datos_replay(std::vector<std::string> datos) {
    return hud::guardar_datos_replay(*e_, std::move(datos));
}

std::vector<std::string> HudDelPerfil::huds_guardados() {
    std::vector<std::string> r;
    // An entry without a name is left out: in a profile's choice "" already means no HUD.
    for (const auto& g : leer_config().guardados)
        if (!g.nombre.empty()) r.push_back(g.nombre);
    return r;
}

void HudDelPerfil::hud_cambiado() { avisar_cambio(*e_); }

std::vector<std::string> MirillaDelPerfil::mirillas_guardadas() {
    std::vector<std::string> r;
    for (const auto& g : mirilla::leer_config().guardadas)
        if (!g.nombre.empty()) r.push_back(g.nombre);
    return r;
}

void MirillaDelPerfil::mirilla_cambiada() { mirilla::avisar_cambio(*e_); }

// Without the overlay thread (potato mode keeps it off) only a preview wants the shortcut.
bool SuperpuestaMirilla::en_uso() {
    if (e_->atajo_querido.load(std::memory_order_acquire)) return true;
    return e_->prueba.bloquear()->has_value();
}

void SuperpuestaMirilla::pulsado() {
    bool antes = e_->oculta.load(std::memory_order_relaxed);
    // A failed exchange reloads `antes`, so the flip always applies to the current value: two
    // presses at once turn false into true and back to false, and neither is lost.
    while (!e_->oculta.compare_exchange_weak(antes, !antes, std::memory_order_acq_rel)) {
    }
    e_->despertador.despertar();
}

void DespertarSuperposiciones::despertar_superposiciones() {
    hud_->despertador.despertar();
    // The temperature watcher sleeps on this one, up to five minutes without a game.
    hud_->despertador_aviso.despertar();
    mirilla_->despertador.despertar();
}

}  // namespace hud::adaptadores
