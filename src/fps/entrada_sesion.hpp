#pragma once
// A measured session as one flat entry for the community: its figures, the graphics settings
// captured with it and this machine's hardware profile.
#include <cstdint>
#include <string>

#include "fps/sesion.hpp"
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

namespace comunidad {

// Whether a session was measured on the graphics card named `gpu` (and, when the session names
// one, with the processor `cpu`): its GPU made specific with its CPU must not name another card.
// Names compare on their letters and digits only, lower-cased.
bool grafica_integrada(const fps::Sesion& s, const std::string& gpu, const std::string& cpu);
// The same comparison of two names.
bool mismo_nombre(const std::string& a, const std::string& b);

}  // namespace comunidad
