/*
 * Caps the quality by exact model name, so "Chromecast Ultra" turns "muy_alta" into "alta"; other
 * combinations pass unchanged.
 */
#include "tvvyr/cast/calidad.hpp"

namespace tvvyr::cast {

std::string calidad_para_modelo(std::string_view modelo, std::string_view calidad) {
    if (modelo == "Chromecast" && (calidad == "muy_alta" || calidad == "alta")) return "media";
    if (modelo == "Chromecast Ultra" && calidad == "muy_alta") return "alta";
    return std::string(calidad);
}

}  // namespace tvvyr::cast
