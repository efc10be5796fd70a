#include "apoyo/respuestas.hpp"

namespace apoyo {

std::optional<std::string> cuerpo(const app::esquemas::RespuestaEsquema& r) {
    if (!r.tramo) return r.cuerpo;
    std::string datos;
    char b[7];  // an odd size, so no read lines up with the part's end by chance
    for (;;) {
        auto n = r.tramo->leer(b, sizeof b);
        if (!n) return std::nullopt;
        if (*n == 0) return datos;
        datos.append(b, *n);
    }
}

}  // namespace apoyo
