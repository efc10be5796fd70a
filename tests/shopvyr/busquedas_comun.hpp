#pragma once
// What the store searches' tests share: their fixtures and a reader of JSON known to be valid.
#include <filesystem>
#include <string>
#include <string_view>

#include "apoyo/rutas.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"

namespace prueba_shopvyr {

inline std::string fixture(const char* nombre) {
    return apoyo::leer(std::filesystem::path(apoyo::carpeta_fixtures()) / "shopvyr" / nombre);
}

inline Json leer(std::string_view t) { return *nucleo::json::analizar(t); }

}  // namespace prueba_shopvyr
