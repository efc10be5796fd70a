#include "tvvyr/monitores.hpp"

namespace tvvyr {

std::vector<MonitorTv> listar_monitores(const std::vector<plataforma::Monitor>& monitores) {
    std::vector<MonitorTv> r;
    r.reserve(monitores.size());
    for (const auto& m : monitores)
        r.push_back({m.dispositivo, m.codigo, m.area.x, m.area.y, m.area.derecha(), m.area.abajo(), m.primario});
    return r;
}

std::vector<MonitorTv> listar_monitores() { return listar_monitores(plataforma::monitores()->lista()); }

}  // namespace tvvyr
