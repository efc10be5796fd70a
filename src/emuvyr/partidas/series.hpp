#pragma once
// Serials of PlayStation-family and Wii U games, and the memory that spares re-reading discs
// whose files did not change.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace emuvyr::partidas {

namespace fs = std::filesystem;

// One remembered serial; it counts while the file keeps this size and time.
struct SerieRecordada {
    std::string serie;
    std::uint64_t bytes = 0;
    std::uint64_t fecha = 0;
};
// kind ("ps" or "psp") and "|" and the lower-cased path.
std::string clave_memoria(std::string_view tipo, const fs::path& ruta);
// The remembered serial of the key when the size and time still match.
std::optional<std::string> recordada(const std::string& clave, std::uint64_t bytes, std::uint64_t fecha);
// Stores the record; `solo_si_falta` keeps an existing one.
void recordar(const std::string& clave, SerieRecordada r, bool solo_si_falta = false);

// The serial a SYSTEM.CNF's BOOT line names ("cdrom0:\SLUS_203.12;1" gives SLUS-20312).
std::optional<std::string> serie_de_cnf(std::string_view cnf);
// Of the disc behind the path (a .cue or .m3u leads to its data file), through the memory.
std::optional<std::string> serie_playstation(const fs::path& ruta);

// The 16-character title id of meta.xml's <title_id>, lower-cased.
std::optional<std::string> title_id_de_meta(std::string_view xml);
// Of a Wii U game's .rpx: meta/meta.xml two folders above it.
std::optional<std::string> leer_title_id(const fs::path& rpx);

// The PSP serial through the memory; a disc without one is read again at every request.
std::optional<std::string> serie_psp(const fs::path& ruta);

// Save file names of a PSP game: ones that begin with the serial, and ones that begin with the
// serial and "_".
std::function<bool(std::string_view)> filtro_serie(std::string serie);
std::function<bool(std::string_view)> filtro_serie_guion(std::string serie);

}  // namespace emuvyr::partidas
