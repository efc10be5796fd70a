/*
 * Folds the analog triggers into the pad's button mask, so a combination can hold them like
 * buttons; both lookups fetch a fresh state list and convert through the same function.
 */
#include "replay/mando.hpp"

#include "plataforma/mandos.hpp"

namespace replay {

std::uint16_t mascara_mando(const plataforma::EstadoMando& e) {
    // Both bits are cleared first, so only the triggers can set them.
    std::uint16_t b = e.botones & ~std::uint16_t{0x0C00};
    if (e.gatillo_izquierdo >= 128) b |= 0x0400;
    if (e.gatillo_derecho >= 128) b |= 0x0800;
    return b;
}

std::optional<std::uint16_t> botones_mando(unsigned indice) {
    auto lista = plataforma::mandos()->estados();
    if (indice >= lista.size() || indice > 3) return std::nullopt;
    return mascara_mando(lista[indice]);
}

std::uint16_t botones_de_todos() {
    std::uint16_t r = 0;
    auto lista = plataforma::mandos()->estados();
    for (std::size_t i = 0; i < lista.size() && i < 4; ++i) r |= mascara_mando(lista[i]);
    return r;
}

}  // namespace replay
