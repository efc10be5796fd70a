// Ankama's release.json: any text is a release or nothing, and a release always has a game id
// and a name.
// fuzz-enlaza: kestrun_tiendas
#include "objetivo.hpp"
#include "tiendas/ankama.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (auto l = tiendas::ankama::leer_release(fuzz::texto(datos, largo), "carpeta")) {
        FUZZ_EXIGIR(!l->version.juego.empty());
        FUZZ_EXIGIR(!l->version.nombre.empty());
    }
    return 0;
}
