// The engines whose readers are not written yet: they yield no record, so the search goes on with
// its next place exactly as it does for a file that gives nothing.
#include "graficos/graficos.hpp"

namespace graficos {

std::optional<AjustesGraficos> leer_cyberpunk(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace graficos
