/*
 * Copies the platform's monitors into the TV area's own records and builds the names shown for
 * them, keeping one entry per monitor in the same order throughout.
 */
#include "tvvyr/monitores.hpp"

#include <string>

#include "idioma/idioma.hpp"

namespace tvvyr {

std::vector<MonitorTv> listar_monitores(const std::vector<plataforma::Monitor>& monitores) {
    std::vector<MonitorTv> r;
    r.reserve(monitores.size());
    for (const auto& m : monitores)
        r.push_back({m.dispositivo, m.codigo, m.area.x, m.area.y, m.area.derecha(), m.area.abajo(), m.primario});
    return r;
}

std::vector<MonitorTv> listar_monitores() { return listar_monitores(plataforma::monitores()->lista()); }

std::vector<MonitorConNombre> monitores_con_nombre(const std::vector<MonitorTv>& monitores) {
    std::vector<MonitorConNombre> r;
    r.reserve(monitores.size());
    int n = 0;
    for (const auto& m : monitores) {
        // The number is the position in the list counted from 1, so it can change when the
        // platform's order does.
        std::string nombre = idioma::rellenar(idioma::traducir("Pantalla {n}"), {{"n", std::to_string(++n)}});
        // The size is the distance between edges: a monitor from 1920 to 4480 is 2560 wide.
        nombre += " (" + std::to_string(m.derecha - m.izquierda) + "×" + std::to_string(m.abajo - m.arriba);
        if (m.principal) nombre += ", " + idioma::traducir("principal");
        nombre += ")";
        r.push_back({m.dispositivo, std::move(nombre)});
    }
    return r;
}

}  // namespace tvvyr
