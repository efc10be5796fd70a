// A cue sheet or an m3u playlist from a download, and the data file behind it: any text names no
// file outside the sheet's folder that is then used, whether by an absolute path, "..", or a link
// that leads out; what is used lies inside once links are followed. The first byte picks the kind.
// fuzz-enlaza: kestrun_emuvyr
#include <algorithm>

#include "carpeta.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;

namespace {

bool dentro(const fs::path& ruta, const fs::path& carpeta) {
    auto [c, r] = std::mismatch(carpeta.begin(), carpeta.end(), ruta.begin(), ruta.end());
    return c == carpeta.end() && r != ruta.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    const fs::path& raiz = fuzz::carpeta("emuvyr_hoja_datos", {"roms", "roms/sub"});
    const fs::path roms = raiz / "roms";
    static const bool preparado = [&] {
        fuzz::poner(raiz / "fuera.bin", "fuera");
        fuzz::poner(roms / "dentro.bin", "dentro");
        fuzz::poner(roms / "sub" / "otro.bin", "otro");
        std::error_code ec;
        fs::create_symlink(raiz / "fuera.bin", roms / "enlace.bin", ec);
        fs::create_directory_symlink(raiz, roms / "arriba", ec);
        return true;
    }();
    (void)preparado;
    const auto texto = fuzz::texto(datos + 1, largo - 1);
    (void)p::nombre_en_cue(texto);
    (void)p::entrada_de_m3u(texto);
    const fs::path hoja = roms / (datos[0] & 1 ? "juego.m3u" : "juego.cue");
    fuzz::poner(hoja, texto);
    const auto r = p::archivo_de_datos(hoja);
    if (r) {
        std::error_code ec;
        const fs::path real = fs::weakly_canonical(*r, ec);
        const fs::path carpeta = fs::weakly_canonical(roms, ec);
        FUZZ_EXIGIR(*r == hoja || dentro(real, carpeta));
    } else {
        FUZZ_EXIGIR(nucleo::utf8::es_valido(r.mensaje()));
    }
    return 0;
}
