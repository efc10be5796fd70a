#pragma once
// The monitors the HUD can be shown on, labelled for the HUD page's list.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hw/hw.hpp"
#include "tvvyr/monitores.hpp"

namespace hw {

// [device name, label] per monitor, in the system's order: "n · model (W×H)" when the profile
// names the monitor by its code, else "n · W×H"; the primary one ends in " · principal"
// (translated).
std::vector<std::pair<std::string, std::string>> pantallas_hud(const std::optional<Hw>& perfil,
                                                              const std::vector<tvvyr::MonitorTv>& monitores);

struct Estado;
void registrar_pantallas_hud(puente::Despachador& d, std::shared_ptr<Estado> e);

}  // namespace hw
