#pragma once
// The installed emulators as the last search found them, kept until the settings change.
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace emuvyr {

struct EmuladorInstalado {
    std::string exe;                    // as found or as the user gave it
    std::vector<std::string> consolas;  // system ids it opens
    std::optional<std::string> version;
    std::string id;
    std::string nombre;
    bool a_mano = false;  // from the user's own list
    bool operator==(const EmuladorInstalado&) const = default;
};

// The cached result of the last search; nothing when none is kept.
std::optional<std::vector<EmuladorInstalado>> busqueda_guardada();
void guardar_busqueda(std::vector<EmuladorInstalado> lista);
void vaciar_busqueda();

}  // namespace emuvyr
