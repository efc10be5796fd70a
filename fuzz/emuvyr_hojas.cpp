// The files a cue sheet or a playlist names, for a game's size: any bytes give at most 99 paths,
// each inside the sheet's folder.
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/tamano_juego.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    const std::filesystem::path carpeta = "/juegos/ps1";
    for (bool cue : {true, false}) {
        const auto partes = emuvyr::partes_de_hoja(texto, cue, carpeta);
        FUZZ_EXIGIR(partes.size() <= 99);
        for (const auto& p : partes) {
            const auto rel = p.lexically_normal().lexically_relative(carpeta);
            FUZZ_EXIGIR(!rel.empty() && *rel.begin() != "..");
        }
    }
    return 0;
}
