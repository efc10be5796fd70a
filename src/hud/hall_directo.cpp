/*
 * Answers each read through the cache, passing this object's own mark.
 */
#include "hud/hall_directo.hpp"

namespace aimvyr {

std::optional<Json> HallDirecto::leer() { return leer_cache("hall_of_fame", "hall_directo.json", marca_); }

}  // namespace aimvyr
