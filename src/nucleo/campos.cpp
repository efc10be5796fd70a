#include "nucleo/campos.hpp"

#include <fmt/core.h>

namespace nucleo::json::detalle {

void fuera_de_limites(const Json& j, double minimo, double maximo) {
    throw ErrorJson(fmt::format("invalid value: {}, expected a number from {} to {}", describir_valor(j), minimo, maximo));
}

void con_clave(const char* clave, const std::exception& e) {
    throw ErrorJson(std::string(clave) + ": " + e.what());
}

std::size_t largo_requerido(std::span<const unsigned> marcas) {
    std::size_t largo = 0;
    for (std::size_t i = 0; i < marcas.size(); ++i)
        if (marcas[i] & requerido) largo = i + 1;
    return largo;
}

}  // namespace nucleo::json::detalle
