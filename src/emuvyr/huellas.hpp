#pragma once
// What names an emulated game file in the names databases: the serial of a disc game, or the
// checksums of a cartridge ROM (read from the file or the single file of a zip or 7z).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emuvyr {
class CacheIdentificadores;
}

namespace emuvyr::nombres {

struct Huellas {
    std::vector<std::uint32_t> crcs;  // of the whole ROM, then without its header when that differs
    std::optional<std::string> sha;   // first 16 bytes of the headerless ROM's SHA-256, hex
    bool operator==(const Huellas&) const = default;
};

// gc_wii, wiiu, ps1, ps2 and psp carry serials; every other system gives nothing. `series` keeps
// the discs' serials between calls.
std::optional<std::string> serie_de_juego(CacheIdentificadores& series, std::string_view sistema, const std::filesystem::path& ruta);

// For the eleven cartridge systems; nothing for the others or an unreadable ROM.
std::optional<Huellas> huellas(std::string_view sistema, const std::filesystem::path& ruta);
// The same over bytes already read.
std::optional<Huellas> huellas_de(std::string_view sistema, std::string_view datos);
bool tiene_huellas(std::string_view sistema);

// "zip" or "7z" by the lower-cased extension.
std::optional<std::string_view> tipo_archivo(const std::filesystem::path& ruta);
// The ROM's bytes (at most kRomMaxima) from the file or its archive's single file.
std::optional<std::string> leer_rom(const std::filesystem::path& ruta);
// Copier and file-format headers removed, N64 images put in big-endian order.
std::string sin_cabecera(std::string_view sistema, std::string_view datos);

std::uint32_t crc32(std::string_view datos);

}  // namespace emuvyr::nombres
