#pragma once
// What the HUD area offers the stress test's overlay over its 3D scene: an overlay window, the
// rows drawn with the default layout, and the check that the scene can be seen under it.
#include <memory>

namespace bench::estres_hud {
class Superposicion;
}

namespace hud {

std::shared_ptr<bench::estres_hud::Superposicion> superposicion_estres();

}  // namespace hud
