// Serials read from disc headers: GameCube and Wii game ids, PSP UMD_DATA.BIN.
#include <cstring>

#include "emuvyr/discos.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr::discos {

namespace {

bool alfanumerico_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Finds where the disc's own header starts inside the container, judged by the first four bytes;
// an unknown signature gives 0, a plain image. `inicio` must hold at least 4 bytes, which
// `leer_cabecera_de` checks first.
std::uint64_t desplazamiento_cabecera(const std::vector<std::uint8_t>& inicio) {
    auto empieza = [&](const char* firma) { return std::memcmp(inicio.data(), firma, 4) == 0; };
    if (empieza("CISO")) return 32768;
    if (empieza("RVZ\x01") || empieza("WIA\x01")) return 88;
    if (empieza("WBFS")) {
        // Byte 8 is the log2 of the WBFS sector size; anything outside 9..16 is not trusted.
        if (inicio.size() >= 9 && inicio[8] >= 9 && inicio[8] <= 16) return std::uint64_t{1} << inicio[8];
        return 512;
    }
    return 0;
}

}  // namespace

std::optional<Cabecera> leer_cabecera_de(Fuente& f) {
    const auto inicio = leer_en(f, 0, 16);
    if (inicio.size() < 4) return std::nullopt;
    const auto c = leer_en(f, desplazamiento_cabecera(inicio), 32);
    static constexpr std::uint8_t kWii[4] = {0x5D, 0x1C, 0x9E, 0xA3};
    static constexpr std::uint8_t kGameCube[4] = {0xC2, 0x33, 0x9F, 0x3D};
    Cabecera cab;
    // The Wii mark sits at byte 24 and the GameCube mark at byte 28, so 28 bytes are enough for
    // the first test but the second needs all 32. Without either mark the file is not taken for a
    // disc.
    if (c.size() >= 28 && std::memcmp(c.data() + 24, kWii, 4) == 0) cab.wii = true;
    else if (c.size() < 32 || std::memcmp(c.data() + 28, kGameCube, 4) != 0) return std::nullopt;
    cab.id = nucleo::utf8::con_sustitucion(std::string_view(reinterpret_cast<const char*>(c.data()), 6));
    if (cab.id.size() != 6) return std::nullopt;
    for (char ch : cab.id)
        if (!alfanumerico_ascii(ch)) return std::nullopt;
    return cab;
}

std::optional<Cabecera> leer_cabecera(const fs::path& ruta) {
    auto f = fuente_de_archivo(ruta);
    if (!f) return std::nullopt;
    return leer_cabecera_de(*f);
}

// Needs ten bytes holding one hyphen: "ULUS-10041" becomes "ULUS10041", nine characters. Plain
// text with no hyphen in its first ten bytes keeps ten and is refused, as is one with two hyphens,
// which keeps eight.
std::optional<std::string> serie_de_umd(const std::vector<std::uint8_t>& umd) {
    if (umd.size() <= 9) return std::nullopt;
    const std::string texto = nucleo::utf8::con_sustitucion(
        std::string_view(reinterpret_cast<const char*>(umd.data()), std::min<std::size_t>(10, umd.size())));
    std::string serie;
    for (char c : texto) {
        if (c == '-') continue;
        // In ASCII a lower-case letter is 32 above its capital.
        serie.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    }
    if (serie.size() != 9) return std::nullopt;
    for (char c : serie)
        if (!alfanumerico_ascii(c)) return std::nullopt;
    return serie;
}

std::optional<std::string> leer_umd_data(const fs::path& ruta) {
    auto umd = leer_archivo_disco(ruta, "UMD_DATA.BIN");
    if (!umd) return std::nullopt;
    return serie_de_umd(*umd);
}

}  // namespace emuvyr::discos
