#pragma once
// What a contributed save or settings folder holds, in outline, so the community can tell real
// save folders from look-alikes: its largest files and first-level folders as name shapes, with
// counts and sizes cut to two significant digits. Nothing personal, and never the real path.
#include <cstdint>
#include <string>

#include "nucleo/json.hpp"

namespace contribuir {

inline constexpr std::size_t kMaximoEntradasRecorridas = 4000;
inline constexpr std::size_t kMaximoEntradasResumen = 30;

// The words no name may use: this machine's user name and store account (as the template table
// holds them), taken once per pass.
struct ValoresResumen {
    std::string usuario_so;
    std::string usuario_tienda;
};

// 12,345 → 12,000; 999 → 990; a value below 100 stays.
std::uint64_t dos_cifras(std::uint64_t v);

// Adds "contenido" to a location record that carries "_ruta" and is a save or settings place, or
// leaves it as it was (a link, an unreadable or empty folder, a registry key, a removed place).
void resumen_contenido(Json& registro, const ValoresResumen& valores);

}  // namespace contribuir
