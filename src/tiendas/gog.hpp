#pragma once
// GOG games: the installed ones from the registry entries GOG installers write, completed from
// GOG Galaxy's database, and the Galaxy library (GOG and the platforms Galaxy links) as games
// that are not installed. The database is opened read-only where it lies.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/resultado.hpp"

namespace tiendas {

struct JuegoGalaxy {
    std::optional<std::uint64_t> minutos;
    std::optional<std::uint64_t> ultima_vez;  // UTC seconds
    std::string plataforma;                   // the release key before its first "_"
    std::string clave;                        // the release key
    std::string id;                           // the release key after its first "_"
    std::string nombre;
    std::optional<std::string> portada;
    std::optional<std::string> fondo;
};

struct JuegoGalaxyTiempo {
    std::optional<std::uint64_t> minutos;
    std::optional<std::uint64_t> ultima_vez;
};

struct DatosGalaxy {
    std::vector<JuegoGalaxy> juegos;                   // LibraryReleases order
    std::map<std::string, JuegoGalaxyTiempo> tiempos;  // every release key with play data, all platforms
};

struct Estado;

std::vector<biblioteca::Juego> leer_gog(Estado& estado);
std::vector<biblioteca::Juego> leer_gog_galaxy(Estado& estado);

// ProgramData\GOG.com\Galaxy\storage\galaxy-2.0.db; nothing without ProgramData.
std::optional<std::filesystem::path> ruta_galaxy_db();

// Reads the database; fails when it cannot be opened or a list query cannot be prepared.
nucleo::Resultado<DatosGalaxy> leer_galaxy(const std::filesystem::path& ruta);

// The database's data, read again only when the file or its "-wal" beside it changes; nothing
// when the file's time cannot be read. A failed reading is kept like a good one.
std::shared_ptr<const DatosGalaxy> datos_galaxy(Estado& estado, const std::filesystem::path& ruta);

// A last-played text as UTC seconds: "%Y-%m-%d %H:%M:%S" as UTC, else (spaces turned into "T")
// an RFC 3339 date and time with its offset. Negative results count as 0.
std::optional<std::uint64_t> fecha_galaxy(std::string_view texto);

// The "clientId" of a goggame-<id>.info text, when it is a non-empty text.
std::optional<std::string> cliente_de_info(std::string_view texto);

}  // namespace tiendas
