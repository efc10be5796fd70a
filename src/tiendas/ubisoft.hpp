#pragma once
// Ubisoft games: the installed ones from the launcher's registry keys, the owned ones from its
// cache files (ownership files for the product ids, the configurations file for their names).
// The cache files are Protocol Buffers messages read by field number, without a schema.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"

namespace tiendas {

struct NombreUbisoft {
    std::uint64_t producto = 0;
    std::string nombre;
};

struct CampoProtobuf {
    std::uint64_t numero = 0;
    std::uint64_t valor = 0;            // wire type 0
    std::optional<std::string> bytes;   // wire type 2
};

// One message's fields in order (fixed 32- and 64-bit fields skipped); nothing when the bytes
// are not a valid message.
std::optional<std::vector<CampoProtobuf>> campos_protobuf(std::string_view bytes);

struct Estado;

std::vector<biblioteca::Juego> leer_ubisoft(Estado& estado);
std::vector<biblioteca::Juego> juego_ubisoft(Estado& estado);
std::vector<std::filesystem::path> carpetas_ubisoft();
// The owned products that have a name, read again only when a cache file changes.
std::vector<NombreUbisoft> nombres_ubisoft(Estado& estado);

// The pieces of the cache files, for the scanner and its fuzz target.
// A product's settings text → its name; nothing for add-ons and products without one.
std::optional<std::string> nombre_de_ajustes(std::string_view ajustes);
// The configurations file → product id to name (a later record of an id wins).
std::map<std::uint64_t, std::string> leer_configuraciones(std::string_view bytes);
// One ownership file → the owned product ids in order.
std::vector<std::uint64_t> leer_propiedad(std::string_view bytes);

}  // namespace tiendas
