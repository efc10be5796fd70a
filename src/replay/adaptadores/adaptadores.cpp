#include "replay/adaptadores/adaptadores.hpp"

#include "replay/ajustes.hpp"
#include "replay/estado.hpp"

namespace replay::adaptadores {

perfiles_sesion::DuracionReplay::Duracion ReplayDelJuego::duracion_replay(const std::string& id) {
    const auto a = replay::leer_ajustes();
    Duracion d;
    if (auto it = a.por_juego.find(id); it != a.por_juego.end()) d.juego = it->second;
    d.general = a.segundos;
    return d;
}

nucleo::Resultado<void> ReplayDelJuego::guardar_duracion_replay(const std::string& id, std::optional<std::uint32_t> segundos) {
    auto a = replay::leer_ajustes();
    if (segundos) a.por_juego[id] = *segundos;
    else a.por_juego.erase(id);
    auto r = replay::guardar_ajustes(*g_, std::move(a));
    if (!r) return r.error();
    return {};
}

bool DirectoDelGrabador::directo_activo() { return g_->directo_activo.load(); }

}  // namespace replay::adaptadores
