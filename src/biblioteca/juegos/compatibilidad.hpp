#pragma once
// Windows games added by hand on another system: the Proton that Steam installed, or the
// system's Wine, and the command that starts a .exe through it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "biblioteca/biblioteca.hpp"

namespace biblioteca {

struct Compatibilidad {
    enum class Tipo { proton, wine };
    Tipo tipo = Tipo::wine;
    fs::path programa;  // Proton's "proton" script, or the wine program
    bool operator==(const Compatibilidad&) const = default;
};

// Kept with the game as "proton:<path>" or "wine:<path>".
std::string texto_compatibilidad(const Compatibilidad& c);
// Nothing for an empty or unknown text, or a program that is no longer there.
std::optional<Compatibilidad> leer_compatibilidad(std::string_view texto);

// Proton from Steam first (its newest copy in the Steam folder, then a tool the user added to
// compatibilitytools.d), else the first wine on the PATH; with `wine_primero` the other way round.
std::optional<Compatibilidad> buscar_compatibilidad(const std::optional<fs::path>& carpeta_steam,
                                                    const std::optional<std::string>& path, bool wine_primero = false);

// A prefix Proton made: its "pfx" folder, beside the files Proton keeps on it.
bool es_prefijo_proton(const fs::path& prefijo);

// How `exe` starts through `c`. Proton keeps each game's Windows folder apart, in `prefijo`. An
// .exe inside a prefix of its own (`propio`) starts in that prefix: Wine with WINEPREFIX naming
// it; Proton in the compatibility folder Proton made around it, or else in `prefijo`, which the
// launch makes hold a link to it (preparar_lanzamiento).
Ejecutable lanzador_windows(const Compatibilidad& c, const fs::path& exe, const fs::path& prefijo,
                            const std::optional<fs::path>& carpeta_steam, const std::optional<fs::path>& propio = {});

// Before a launcher of lanzador_windows starts: a compatibility folder that must hold the .exe's
// own prefix gets its "pfx" link to it. A real folder already there is left as it is.
void preparar_lanzamiento(const Ejecutable& e);

}  // namespace biblioteca
