#pragma once
// Amazon Games: the installed games of the app's own SQLite database, started by link.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"

namespace tiendas {

std::vector<biblioteca::Juego> leer_amazon();

namespace amazon {
// The installed games of a GameInstallInfo.sqlite file, opened read-only where it lies.
std::vector<biblioteca::Juego> juegos_de(const std::filesystem::path& base);
// The launch link; the id is percent-encoded so it stays one path segment.
std::string enlace(std::string_view id);
}  // namespace amazon

}  // namespace tiendas
