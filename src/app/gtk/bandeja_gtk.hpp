#pragma once
// The tray facility of the GTK shell (AppIndicator).
#include <memory>

#include "app/bandeja.hpp"

namespace app {

// Call after GTK is initialised.
std::shared_ptr<bandeja::Icono> crear_icono_gtk();

}  // namespace app
