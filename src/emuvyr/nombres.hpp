#pragma once
// Game titles as the emulator front end and the other areas compare them: two titles name the
// same game when their title keys are equal.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emuvyr::nombres {

// The title lower-cased, cut into runs of letters and digits, "and" dropped, the roman numerals
// ii to ix made digits, the runs joined: "Star Quest VII" and "star-quest 7" give "starquest7".
// Possibly empty.
std::string clave_titulo(std::string_view titulo);

// Bracketed text dropped (round and square, nested), "_" made a space, white space collapsed;
// the name unchanged when nothing is left.
std::string limpiar_nombre(std::string_view nombre);
// The file name up to its last dot, cleaned; empty for an empty stem.
std::string nombre_de_archivo(const std::filesystem::path& ruta);

// The key the names databases file a game under: the name cleaned as a file name, every word
// "the" dropped (commas around it ignored), then its title key. "Story of Star Quest, The (USA)"
// and "The Story of Star Quest" meet.
std::string clave_titulo_dat(std::string_view nombre);

// One game of a names database: its name there and the database it came from.
struct Entrada {
    std::string juego;
    std::string base;
    bool operator==(const Entrada&) const = default;
};
// The regional variant for a file of region `region` (none: no tags) among one title's entries,
// in database order; nothing when none suits.
const Entrada* elegir_por_region(const std::vector<Entrada>& candidatos, const std::optional<std::string>& region);

struct ArchivoUnico {
    std::string nombre;  // as stored in the archive
    std::uint64_t bytes = 0;
};
// The only file of a .zip or .7z archive (folders ignored), read from its directory alone;
// nothing for another extension, an unreadable archive, or none or several files.
std::optional<ArchivoUnico> leer_de_archivo(const std::filesystem::path& ruta);

// The largest ROM read whole into memory.
inline constexpr std::uint64_t kRomMaxima = 64ull << 20;
// The bytes of that single file, decompressed as a stream and given up once past kRomMaxima,
// whatever size the archive declares; nothing on any failure.
std::optional<std::string> leer_unico_de_archivo(const std::filesystem::path& ruta);

}  // namespace emuvyr::nombres
