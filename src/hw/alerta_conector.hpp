#pragma once
// The power-connector watch's current alert, as the live snapshot carries it.
#include <string>

#include "nucleo/json_fwd.hpp"

namespace conector {

struct Alerta {
    std::string nivel;  // "aviso" or "peligro"
    std::string corto;  // what the HUD shows, e.g. "11.52 V"
    std::string texto;
    bool operator==(const Alerta&) const = default;
};
Json escribir_alerta(const Alerta& a);

}  // namespace conector
