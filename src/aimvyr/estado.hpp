#pragma once
// The aim trainer's process-wide state: the one cached copy of its run list and the hall of fame's
// minute between checks. (The page settings' read-change-write holds that file's own lock, which
// an imported settings copy takes as well.)
#include <optional>

#include "aimvyr/cache.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json.hpp"

namespace aimvyr {

struct Estado {
    // Not loaded, or the list as last read or successfully written. Every reader and writer of
    // aimvyr.json in the process holds it across its whole read-change-write.
    nucleo::Cerrojo<std::optional<Json>> datos;
    MarcaCache marca_hall;
};

}  // namespace aimvyr
