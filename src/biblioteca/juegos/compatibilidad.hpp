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
// compatibilitytools.d), else the first wine on the PATH.
std::optional<Compatibilidad> buscar_compatibilidad(const std::optional<fs::path>& carpeta_steam,
                                                    const std::optional<std::string>& path);

// How `exe` starts through `c`. Proton keeps each game's Windows folder apart, in `prefijo`.
Ejecutable lanzador_windows(const Compatibilidad& c, const fs::path& exe, const fs::path& prefijo,
                            const std::optional<fs::path>& carpeta_steam);

}  // namespace biblioteca
