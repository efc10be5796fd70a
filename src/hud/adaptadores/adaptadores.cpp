#include "hud/adaptadores/adaptadores.hpp"

#include "hud/ajustes.hpp"
#include "hud/estado.hpp"

namespace hud::adaptadores {

std::vector<Elemento> SeccionesParaGrabador::secciones_hud() { return leer_config().hud.elementos; }

nucleo::Resultado<void> SeccionesParaGrabador::guardar_datos_replay(std::vector<std::string> datos) {
    return hud::guardar_datos_replay(*e_, std::move(datos));
}

std::vector<std::string> HudDelPerfil::huds_guardados() {
    std::vector<std::string> r;
    for (const auto& g : leer_config().guardados)
        if (!g.nombre.empty()) r.push_back(g.nombre);
    return r;
}

void HudDelPerfil::hud_cambiado() { e_->cambiado.store(true, std::memory_order_release); }

}  // namespace hud::adaptadores
