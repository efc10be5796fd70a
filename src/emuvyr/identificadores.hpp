#pragma once
// Serials of PlayStation-family and Wii U games, and the application's cache of game identifiers
// that spares re-reading discs whose data files did not change. The front end's scan and names
// databases read them as much as the emulator save area, so they live with the front end, under
// the save area's names.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "emuvyr/archivos_datos.hpp"

namespace emuvyr {

// One lock over the whole map, held only to look up or store, never while a disc is read. A
// failed read is remembered like a serial, so a disc without one is not opened again until its
// data file changes size or time. Entries are never removed.
class CacheIdentificadores {
public:
    // The remembered answer (a serial, or none for a remembered failure) while the data file
    // keeps this size and time; nothing when there is no such entry.
    std::optional<std::optional<std::string>> buscar(const std::string& clave, partidas::TamanoFecha tf);
    // Stores or replaces the entry. `sin_pisar` keeps an identifier already found for the same
    // size and time (a remembered failure is replaced).
    void guardar(const std::string& clave, partidas::TamanoFecha tf, std::optional<std::string> valor, bool sin_pisar = false);

private:
    struct Entrada {
        partidas::TamanoFecha tf;
        std::optional<std::string> valor;
    };
    std::mutex m_;
    std::map<std::string, Entrada> mapa_;
};

}  // namespace emuvyr

namespace emuvyr::partidas {

namespace fs = std::filesystem;

// kind ("ps" or "psp") and "|" and the game file's location lower-cased.
std::string clave_cache(std::string_view tipo, const fs::path& ruta);

// The serial a SYSTEM.CNF's first BOOT line names ("cdrom0:\SLUS_203.12;1" gives SLUS-20312),
// letters as the disc wrote them.
std::optional<std::string> serie_de_cnf(std::string_view cnf);
// Of the disc behind the game file (a .cue or .m3u leads to its data file), read now.
std::optional<std::string> serie_de_system_cnf(const fs::path& ruta);
// The same through the cache.
std::optional<std::string> serie_playstation(CacheIdentificadores& cache, const fs::path& ruta);

// The text between the first start marker and the first end marker after it.
std::optional<std::string_view> texto_entre(std::string_view texto, std::string_view inicio, std::string_view fin);
// The 16 hexadecimal digits of meta.xml's <title_id>, lower-cased.
std::optional<std::string> title_id_de_meta(std::string_view xml);
// Of a Wii U game's .rpx: meta/meta.xml two folders above it.
std::optional<std::string> leer_title_id(const fs::path& rpx);

// The PSP serial through the cache, under its own kind.
std::optional<std::string> serie_psp(CacheIdentificadores& cache, const fs::path& ruta);

// Save file names of a PSP game: ones that begin with the serial, and ones that begin with the
// serial and "_".
std::function<bool(std::string_view)> filtro_serie(std::string serie);
std::function<bool(std::string_view)> filtro_serie_guion(std::string serie);

}  // namespace emuvyr::partidas
