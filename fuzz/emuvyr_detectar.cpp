// A game file as the front end's scan detects its system: any bytes under any of the names the
// scan reads inside (disc images, sheets, playlists, archives, PBP) and any folder hint give a
// system of the list or nothing, without fault, and the same the second time. The input is the
// file's bytes after a byte that picks the name and the folder.
// fuzz-enlaza: kestrun_emuvyr
#include "carpeta.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/sistemas.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    static constexpr const char* kNombres[] = {"juego.iso", "juego.chd", "juego.cso", "juego.cue", "juego.m3u",
                                               "EBOOT.PBP", "juego.zip", "juego.7z",  "juego.bin", "juego.nes",
                                               "juego.gba", "juego.n64", "juego.rvz", "juego.wua", "juego"};
    static constexpr const char* kCarpetas[] = {"", "PS2", "PlayStation", "psp", "Nintendo 64", "gamecube"};
    const fs::path& raiz = fuzz::carpeta("emuvyr_detectar", {"datos", "roms"});
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz / "datos"));
    const fs::path roms = raiz / "roms";
    const fs::path carpeta = roms / kCarpetas[(datos[0] >> 4) % std::size(kCarpetas)];
    fs::create_directories(carpeta);
    // What a sheet or playlist may name: a file beside it, and one outside the scanned folder.
    fuzz::poner(carpeta / "juego.bin", std::string(2352, '\0'));
    fuzz::poner(raiz / "fuera.bin", "fuera");
    const fs::path ruta = carpeta / kNombres[(datos[0] & 0x0F) % std::size(kNombres)];
    fuzz::poner(ruta, fuzz::texto(datos + 1, largo - 1));
    emuvyr::Estado e;
    const auto s = emuvyr::detectar_sistema(e, ruta, roms);
    if (s) FUZZ_EXIGIR(emuvyr::sistema_por_id(*s) != nullptr);
    FUZZ_EXIGIR(emuvyr::detectar_sistema(e, ruta, roms) == s);
    std::error_code ec;
    fs::remove(ruta, ec);
    nucleo::tomar_danados();
    return 0;
}
