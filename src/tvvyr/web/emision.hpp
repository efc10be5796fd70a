#pragma once
// The TV stream store's own rules: emptying it at a capture restart, its newest playable piece,
// and the box readers the routes use.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tvvyr/estado_directo.hpp"

namespace tvvyr::web {

// Init segments and queues gone, every queue's numbering back at 0: a capture restart.
void vaciar_almacen(EstadoDirecto& e);

struct Caja {
    std::string tipo;
    std::size_t datos = 0;  // start of its payload
    std::size_t fin = 0;    // end of the box
};
// The boxes one after the other from `desde`; a size under 8 or a box past `hasta` ends the list.
std::vector<Caja> leer_cajas(std::span<const std::uint8_t> b, std::size_t desde, std::size_t hasta);

// Track 1's base media decode time in an A/V fragment.
std::optional<std::uint64_t> tiempo_base(std::span<const std::uint8_t> fragmento);

struct ConMargen {
    Bytes bytes;
    std::uint64_t numero = 0;
    std::int64_t edad_s = 0;
};
// The newest key piece of a queue that is at least two whole seconds old.
std::optional<ConMargen> clave_con_margen(const ColaDirecto& cola);

}  // namespace tvvyr::web
