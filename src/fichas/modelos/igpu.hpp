#pragma once
// The graphics built into a processor, as far as its model name tells: the Intel Core i table and
// the fixed patterns the hardware lookup tries on a normalised (lower-case) processor name.
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace igpu {

struct Integrada {
    enum class Estado {
        nombre,       // `nombre` names the integrated GPU
        ninguna,      // the processor is known to have none
        desconocida,  // not in the table: the caller goes on with its other rules
    };
    Estado estado = Estado::desconocida;
    std::string nombre;

    bool operator==(const Integrada&) const = default;
};

// Intel Core i3/i5/i7/i9: tier (3, 5, 7 or 9), the model digits (four or five) and the letters
// after them (possibly ending in one digit), as pattern `core_i` captures them.
Integrada grafica_integrada(int nivel, std::string_view modelo, std::string_view sufijo);

// The lookup's patterns, in the order it tries them: the first six for AMD names, the next five
// for Intel names; `arc` tells an integrated adapter from a discrete one.
enum class Patron {
    radeon_ms,         // group 1 the number, group 2 "m" or "s"
    radeon_vega,       // group 1 the compute units
    ryzen_ai,          // group 1 "max" or "max+" when present, group 2 the model
    ryzen_z,           // group 1 the generation, group 2 the edition
    athlon,            // group 1 the model with its letters
    ryzen_cuatro,      // group 1 the four-digit model, group 2 the suffix
    core_ultra,        // group 1 the tier, group 2 the series digit, group 3 the rest, group 4 the suffix
    core_serie,        // Core 3/5/7: groups as core_ultra
    serie_n,           // group 1 the model number
    pentium_celeron_g, // group 1 the model number
    core_i,            // group 1 the tier, group 2 the model, group 3 the suffix
    arc,               // group 1 the model
};

// Compiled by the first caller, then shared read-only by every thread.
const re2::RE2& patron(Patron p);

}  // namespace igpu
