#pragma once
// itch games: the caves of the itch app's SQLite database, started through the program its
// verdict names (kept inside the install folder) or the main program found there.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

std::vector<biblioteca::Juego> leer_itch(const lanzador::BuscarPrograma& buscar);

namespace itch {

// The games of a butler.db file, opened read-only where it lies.
std::vector<biblioteca::Juego> juegos_de(const std::filesystem::path& base, const lanzador::BuscarPrograma& buscar);

// "last_touched_at" as Unix seconds: RFC 3339 with an offset, else its first 19 characters as
// "YYYY-MM-DD HH:MM:SS" in UTC; nothing when neither reads.
std::optional<std::int64_t> segundos_de_fecha(std::string_view texto);

// `relativa` (a verdict's candidate path, either separator) below `carpeta`; nothing when it is
// absolute, climbs out with "..", or resolves (links followed) outside the folder.
std::optional<std::filesystem::path> dentro_de(const std::filesystem::path& carpeta, std::string_view relativa);

}  // namespace itch
}  // namespace tiendas
