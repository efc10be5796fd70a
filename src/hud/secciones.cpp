#include "hud/secciones.hpp"

namespace hud {

Seccion seccion_replay(const std::vector<Seccion>& secciones) {
    for (const auto& s : secciones)
        if (s.id == "replay") return s;
    // Off, unlike the default layout's: a layout that lost the line does not get it shown back.
    return Seccion{"replay", "REC", "#ff3b3b", {"directo", "grabando", "libre", "clip"}, false};
}

}  // namespace hud
