#pragma once
// The sections of the HUD's layout, as far as the recorder needs them: its own line "replay".
#include <string>
#include <vector>

namespace hud {

struct Seccion {
    std::string id;
    std::string etiqueta;
    std::string color;  // "#rrggbb"
    std::vector<std::string> datos;
    bool activo = false;
    bool operator==(const Seccion&) const = default;
};

// A copy of the first section "replay", or the built-in one (switched off) when there is none.
Seccion seccion_replay(const std::vector<Seccion>& secciones);

}  // namespace hud
