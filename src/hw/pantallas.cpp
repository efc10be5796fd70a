#include "hw/pantallas.hpp"

#include <fmt/core.h>

namespace hw {

std::string lineas_pantalla(const std::vector<plataforma::Monitor>& monitores) {
    std::string r;
    for (const auto& m : monitores) {
        if (!r.empty()) r += ',';
        // The device id keeps the display's code where the rules look for it (its second piece);
        // "," and "|" would split the line, so an output name never carries them.
        std::string salida;
        for (char c : m.dispositivo) salida += (c == ',' || c == '|') ? '_' : c;
        r += fmt::format("{}{}x{}@{}|MONITOR\\{}\\{}", m.primario ? "*" : "", m.area.ancho, m.area.alto, m.hz, m.codigo,
                         salida);
    }
    return r;
}

std::string lineas_pantalla() { return lineas_pantalla(plataforma::monitores()->lista()); }

}  // namespace hw
