#pragma once
// A measured session as one flat entry for the community: its figures, the graphics settings
// captured with it and this machine's hardware profile.
#include <cstdint>
#include <string>

#include "fps/sesion.hpp"
#include "hw/equipo.hpp"
#include "hw/hw.hpp"
#include "nucleo/json.hpp"

namespace fps {

struct EntradaSesion {
    std::string id;
    std::int64_t fecha = 0;
    Json datos;  // keys in the contribution's order
};

// `compartir_pantallas`: the user's "pantallas" sharing switch.
EntradaSesion graficos_de_sesion(Sesion s, const hw::Hw& perfil, bool compartir_pantallas);

}  // namespace fps
