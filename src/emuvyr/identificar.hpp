#pragma once
// The identity of every emulated game: its serial, its ROM checksums and one key that names it
// the same way on every machine, kept in emuvyr_claves.json until the game file changes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace emuvyr {
struct Estado;
}

namespace emuvyr::nombres {

// A library game: its id ("emuvyr:<system>:<12 hex>") and its file.
struct RefJuego {
    std::string id;
    std::string ruta;
};

struct Guardada {
    std::uint64_t bytes = 0;
    std::uint64_t fecha = 0;  // whole seconds since 1970, 0 before
    std::optional<std::string> clave;
    std::optional<std::string> serie;
    std::uint32_t v = 0;  // keying rules; 0 for entries written before they had a version
    std::vector<std::uint32_t> crc;
    bool operator==(const Guardada&) const = default;
};
void to_json(Json& j, const Guardada& g);
void from_json(const Json& j, Guardada& g);

struct Identidad {
    std::vector<std::uint32_t> crc;
    std::optional<std::string> clave;
    std::optional<std::string> serie;
    bool operator==(const Identidad&) const = default;
};

inline constexpr const char* kArchivoClaves = "emuvyr_claves.json";
std::optional<std::filesystem::path> ruta_claves();

// "<system>:s:<serial>", else "<system>:h:<hash>", else "<system>:n:<title key, 100 characters>";
// nothing when the chosen value is empty.
std::optional<std::string> clave_juego(std::string_view sistema, std::string_view nombre,
                                       const std::optional<std::string>& serie, const std::optional<std::string>& hash);

// The file's text to its entries; a missing bytes or fecha or a repeated key refuses it whole.
nucleo::Resultado<std::map<std::string, Guardada>> leer_claves(std::string_view texto);

// The system id of a game id (its second ":"-separated piece), or nothing.
std::optional<std::string> sistema_de_id(std::string_view id);

// Identifies the batch, recomputing only games whose file changed; answers every game the cache
// knows after the call. A name-based key is refined with the official name when one is known.
std::map<std::string, Identidad> identificar(Estado& e, const std::vector<RefJuego>& juegos);

// The cache as it is now, loading it first (the moved-file check reads it).
std::map<std::string, Guardada> cache_claves(Estado& e);

}  // namespace emuvyr::nombres
