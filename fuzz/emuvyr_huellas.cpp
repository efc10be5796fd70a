// A ROM's fingerprints: any bytes, as the ROM of any system that has them, give fingerprints or
// nothing without fault; a header taken off never adds bytes, the first checksum is that of the
// whole file, and the file read in blocks (or whole, from an archive) gives what its bytes give.
// fuzz-enlaza: kestrun_emuvyr
#include <fstream>

#include "carpeta.hpp"
#include "emuvyr/huellas.hpp"
#include "emuvyr/nombres.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;
namespace n = emuvyr::nombres;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static constexpr std::string_view kSistemas[] = {"nes", "snes", "n64", "gb", "gbc", "gba",
                                                     "nds", "3ds", "megadrive", "mastersystem", "gamegear", "ps1"};
    const auto bytes = fuzz::texto(datos, largo);
    for (const auto s : kSistemas) {
        const std::string limpio = n::sin_cabecera(s, bytes);
        FUZZ_EXIGIR(limpio.size() <= bytes.size());
        const auto h = n::huellas_de(s, bytes);
        FUZZ_EXIGIR(h.has_value() == n::tiene_huellas(s));
        if (!h) continue;
        FUZZ_EXIGIR(!h->crcs.empty() && h->crcs.size() <= 2);
        FUZZ_EXIGIR(h->crcs.front() == n::crc32(bytes));
        if (h->crcs.size() == 2) FUZZ_EXIGIR(h->crcs[1] == n::crc32(limpio) && h->crcs[1] != h->crcs[0]);
        FUZZ_EXIGIR(!h->sha || h->sha->size() == 32);
    }
    // The same bytes as a plain file, read in blocks, under one system picked by the first byte.
    const fs::path& raiz = fuzz::carpeta("emuvyr_huellas", {});
    const auto s = kSistemas[largo ? datos[0] % 11 : 0];
    const fs::path rom = raiz / "juego.rom";
    fuzz::poner(rom, bytes);
    FUZZ_EXIGIR(n::huellas(s, rom) == n::huellas_de(s, bytes));
    // And as an archive of the sort its name says: whatever it holds, an answer or nothing.
    const fs::path zip = raiz / (largo && datos[0] & 0x80 ? "juego.7z" : "juego.zip");
    fuzz::poner(zip, bytes);
    if (auto r = n::leer_rom(zip)) FUZZ_EXIGIR(r->size() <= n::kRomMaxima);
    (void)n::huellas(s, zip);
    return 0;
}
