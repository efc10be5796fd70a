#pragma once
// What the HUD area offers the stress test's overlay over its 3D scene: an overlay window, the
// rows drawn with the default layout, and the check that the scene can be seen under it.
#include <memory>

namespace bench::estres_hud {
class Superposicion;
}

namespace hud {

struct Estado;

// Its windows are the overlays' (the application's HUD state; none: a state of its own).
std::shared_ptr<bench::estres_hud::Superposicion> superposicion_estres(std::shared_ptr<Estado> e = nullptr);

}  // namespace hud
