// The listing of a zip or 7z ROM: any bytes, named either way, give the archive's single file or
// nothing, without fault, and its bytes are never read past kRomMaxima whatever it declares.
// fuzz-enlaza: kestrun_emuvyr
#include "carpeta.hpp"
#include "emuvyr/nombres.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;
namespace n = emuvyr::nombres;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("emuvyr_archivo_unico", {});
    for (const char* nombre : {"juego.zip", "juego.7z", "juego.ZIP", "juego.nes"}) {
        const fs::path ruta = raiz / nombre;
        fuzz::poner(ruta, fuzz::texto(datos, largo));
        const auto unico = n::leer_de_archivo(ruta);
        const auto bytes = n::leer_unico_de_archivo(ruta);
        if (std::string_view(nombre) == "juego.nes") {
            FUZZ_EXIGIR(!unico && !bytes);
            continue;
        }
        if (unico) FUZZ_EXIGIR(!unico->nombre.empty());
        if (bytes) FUZZ_EXIGIR(bytes->size() <= n::kRomMaxima);
    }
    return 0;
}
