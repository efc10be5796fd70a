#pragma once
// The real shell: GTK3 windows holding WebKitGTK web views.
#include <memory>

#include "app/shell.hpp"

namespace app {

// Initialises GTK; nothing when there is no display to open windows on.
std::unique_ptr<Shell> crear_shell_gtk();

}  // namespace app
