/*
 * Works out what identifies a game file: a serial for disc systems, or CRC-32 values and a
 * shortened SHA-256 for cartridge ROMs. huellas sends a plain file to huellas_de_archivo, which
 * hashes it block by block, and unpacks a zip or 7z through leer_rom into memory for huellas_de.
 * Both routes repeat the same header and byte-order rules, so a change to one must be made in the
 * other, or a game would hash differently packed and unpacked.
 */
#include "emuvyr/huellas.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>
#include <system_error>

#include "emuvyr/discos.hpp"
#include "emuvyr/nombres.hpp"
#include "emuvyr/identificadores.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr::nombres {

namespace {

constexpr std::string_view kConHuellas[] = {"nes", "snes", "n64", "gb", "gbc", "gba", "nds", "3ds",
                                            "megadrive", "mastersystem", "gamegear"};

}  // namespace

bool tiene_huellas(std::string_view sistema) {
    return std::find(std::begin(kConHuellas), std::end(kConHuellas), sistema) != std::end(kConHuellas);
}

// Only the PlayStation and PSP branches use `series`; the gc_wii header and the wiiu metadata are
// read again on each call.
std::optional<std::string> serie_de_juego(CacheIdentificadores& series, std::string_view sistema, const std::filesystem::path& ruta) {
    if (sistema == "gc_wii") {
        auto c = discos::leer_cabecera(ruta);
        if (!c) return std::nullopt;
        return c->id;
    }
    if (sistema == "wiiu") return partidas::leer_title_id(ruta);
    if (sistema == "ps1" || sistema == "ps2") return partidas::serie_playstation(series, ruta);
    if (sistema == "psp") return partidas::serie_psp(series, ruta);
    return std::nullopt;
}

std::uint32_t crc32(std::string_view datos) {
    uLong c = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB per call; a ROM is far smaller, but the loop costs nothing.
    while (!datos.empty()) {
        // Pieces of at most 1 GiB fit zlib's 32-bit length, which a size_t might not.
        const auto n = static_cast<uInt>(std::min<std::size_t>(datos.size(), 1u << 30));
        c = ::crc32(c, reinterpret_cast<const Bytef*>(datos.data()), n);
        datos.remove_prefix(n);
    }
    return static_cast<std::uint32_t>(c);
}

std::optional<std::string_view> tipo_archivo(const std::filesystem::path& ruta) {
    const std::string e = nucleo::texto::minusculas_ascii(ruta.extension().string());
    if (e == ".zip") return "zip";
    if (e == ".7z") return "7z";
    return std::nullopt;
}

std::optional<std::string> leer_rom(const std::filesystem::path& ruta) {
    if (tipo_archivo(ruta)) return leer_unico_de_archivo(ruta);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(ruta, ec);
    if (ec || bytes > kRomMaxima) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    std::string datos(static_cast<std::size_t>(bytes), '\0');
    f.read(datos.data(), static_cast<std::streamsize>(datos.size()));
    // A file that shrank after its size was taken gives a short count and no ROM.
    if (static_cast<std::uint64_t>(f.gcount()) != bytes) return std::nullopt;
    return datos;
}

namespace {

// The headerless bytes: a view into `datos` when only a prefix goes, else the reordered copy in
// `copia`. A 64 MiB ROM is then copied only when its byte order changes.
std::string_view sin_cabecera_en(std::string_view sistema, std::string_view datos, std::string& copia) {
    // 1049088 % 1024 is 512, so the first 512 bytes go as a copier header; a bare 1048576 leaves 0
    // and stays whole.
    if (sistema == "snes" && datos.size() % 1024 == 512) return datos.substr(512);
    // The 16-byte iNES header goes only when bytes follow it; a file of exactly 16 stays whole.
    if (sistema == "nes" && datos.size() > 16 && datos.substr(0, 4) == std::string_view("NES\x1A", 4)) return datos.substr(16);
    if (sistema != "n64" || datos.size() < 4) return datos;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(datos[i]); };
    // Big-endian images begin 80 37 12 40; here each pair of bytes is swapped, and swapping again
    // restores it. An odd last byte stays in place.
    if (b(0) == 0x37 && b(1) == 0x80 && b(2) == 0x40 && b(3) == 0x12) {
        copia.assign(datos);
        for (std::size_t i = 0; i + 1 < copia.size(); i += 2) std::swap(copia[i], copia[i + 1]);
        return copia;
    }
    // The same four bytes reversed as a 32-bit word: exchanging the outer two and the inner two
    // gives 80 37 12 40. One to three leftover bytes stay as they are.
    if (b(0) == 0x40 && b(1) == 0x12 && b(2) == 0x37 && b(3) == 0x80) {
        copia.assign(datos);
        for (std::size_t i = 0; i + 3 < copia.size(); i += 4) {
            std::swap(copia[i], copia[i + 3]);
            std::swap(copia[i + 1], copia[i + 2]);
        }
        return copia;
    }
    return datos;
}

}  // namespace

std::string sin_cabecera(std::string_view sistema, std::string_view datos) {
    std::string copia;
    const std::string_view v = sin_cabecera_en(sistema, datos, copia);
    // The view points at `copia` only after a reordering, so the finished string is returned
    // without copying it once more.
    if (v.data() == copia.data() && !copia.empty()) return copia;
    return std::string(v);
}

std::optional<Huellas> huellas_de(std::string_view sistema, std::string_view datos) {
    if (!tiene_huellas(sistema)) return std::nullopt;
    Huellas h;
    h.crcs.push_back(crc32(datos));
    std::string copia;
    const std::string_view limpio = sin_cabecera_en(sistema, datos, copia);
    // Empty input, or a snes dump of exactly 512 bytes, leaves nothing to digest: the whole-file
    // CRC is returned without a sha.
    if (limpio.empty()) return h;
    // Unchanged bytes have the same checksum: no second pass over them.
    if (limpio.data() != datos.data() || limpio.size() != datos.size()) {
        const std::uint32_t segundo = crc32(limpio);
        if (segundo != h.crcs.front()) h.crcs.push_back(segundo);
    }
    unsigned char resumen[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_Digest(limpio.data(), limpio.size(), resumen, &largo, EVP_sha256(), nullptr) != 1 || largo < 16) return h;
    // 16 of the digest's 32 bytes, written as 32 hex characters.
    h.sha = nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(resumen), 16));
    return h;
}

namespace {

// What comes off the front of a plain ROM file and how its bytes are reordered.
enum class Orden { tal_cual, pares, palabras };

// A plain file hashed as it is read, in blocks: a whole 64 MiB ROM is never held in memory, and
// the result is that of huellas_de over the file's bytes.
std::optional<Huellas> huellas_de_archivo(std::string_view sistema, const std::filesystem::path& ruta) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(ruta, ec);
    if (ec || bytes > kRomMaxima) return std::nullopt;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    // A multiple of 4, so byte pairs and words never straddle two blocks.
    std::vector<char> bloque(1u << 20);
    f.read(bloque.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(bytes, bloque.size())));
    std::size_t leidos = static_cast<std::size_t>(f.gcount());
    // `inicio` looks into the block buffer, which the loop below reorders and refills, so the
    // header and byte order must be settled first.
    const std::string_view inicio(bloque.data(), leidos);

    std::uint64_t saltar = 0;
    Orden orden = Orden::tal_cual;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(inicio[i]); };
    // Tested on the full file size, not on what was read: the first block of a larger file is
    // 1048576 bytes and would hide the extra 512.
    if (sistema == "snes" && bytes % 1024 == 512) saltar = 512;
    else if (sistema == "nes" && bytes > 16 && inicio.substr(0, 4) == std::string_view("NES\x1A", 4)) saltar = 16;
    else if (sistema == "n64" && inicio.size() >= 4 && b(0) == 0x37 && b(1) == 0x80 && b(2) == 0x40 && b(3) == 0x12) orden = Orden::pares;
    else if (sistema == "n64" && inicio.size() >= 4 && b(0) == 0x40 && b(1) == 0x12 && b(2) == 0x37 && b(3) == 0x80) orden = Orden::palabras;
    const bool cambia = saltar > 0 || orden != Orden::tal_cual;

    uLong entero = ::crc32(0L, Z_NULL, 0), limpio = entero;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::uint64_t total = 0;
    while (leidos > 0) {
        char* p = bloque.data();
        // The whole-file CRC must come before the swaps, which alter the block in place;
        // afterwards only the clean CRC and the SHA are fed.
        entero = ::crc32(entero, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(leidos));
        std::size_t desde = 0;
        // Header bytes still to drop: with saltar 512 the first block starts at 512, and later
        // blocks, where total is already 1048576 or more, start at 0.
        if (total < saltar) desde = static_cast<std::size_t>(std::min<std::uint64_t>(saltar - total, leidos));
        if (orden == Orden::pares) {
            for (std::size_t i = 0; i + 1 < leidos; i += 2) std::swap(p[i], p[i + 1]);
        } else if (orden == Orden::palabras) {
            for (std::size_t i = 0; i + 3 < leidos; i += 4) {
                std::swap(p[i], p[i + 3]);
                std::swap(p[i + 1], p[i + 2]);
            }
        }
        // When nothing is dropped or reordered this would equal `entero`, so the second pass is
        // left out.
        if (cambia) limpio = ::crc32(limpio, reinterpret_cast<const Bytef*>(p + desde), static_cast<uInt>(leidos - desde));
        if (EVP_DigestUpdate(sha.get(), p + desde, leidos - desde) != 1) return std::nullopt;
        total += leidos;
        if (total >= bytes) break;
        f.read(bloque.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(bytes - total, bloque.size())));
        leidos = static_cast<std::size_t>(f.gcount());
    }
    // A file that changed size while it was read is not trusted.
    if (total != bytes) return std::nullopt;
    Huellas h;
    h.crcs.push_back(static_cast<std::uint32_t>(entero));
    // Matches the empty case of huellas_de: 0 bytes, or 512 with saltar 512, keep just the
    // whole-file CRC.
    if (bytes <= saltar) return h;
    if (cambia && static_cast<std::uint32_t>(limpio) != h.crcs.front()) h.crcs.push_back(static_cast<std::uint32_t>(limpio));
    unsigned char resumen[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    if (EVP_DigestFinal_ex(sha.get(), resumen, &largo) != 1 || largo < 16) return h;
    h.sha = nucleo::a_hex(std::string_view(reinterpret_cast<const char*>(resumen), 16));
    return h;
}

}  // namespace

std::optional<Huellas> huellas(std::string_view sistema, const std::filesystem::path& ruta) {
    if (!tiene_huellas(sistema)) return std::nullopt;
    if (!tipo_archivo(ruta)) return huellas_de_archivo(sistema, ruta);
    auto datos = leer_rom(ruta);
    if (!datos) return std::nullopt;
    return huellas_de(sistema, *datos);
}

}  // namespace emuvyr::nombres
