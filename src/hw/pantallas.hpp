#pragma once
// The displays in use as the inventory rules read them: one entry per monitor, the main one
// marked with "*", then width "x" height "@" refresh rate "|" the monitor's device id.
#include <string>
#include <vector>

#include "plataforma/monitores.hpp"

namespace hw {

std::string lineas_pantalla(const std::vector<plataforma::Monitor>& monitores);
// The same for the monitors the platform sees now.
std::string lineas_pantalla();

}  // namespace hw
