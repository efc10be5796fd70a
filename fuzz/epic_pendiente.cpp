// An Epic pending-install manifest: any bytes give nothing or an install with its app and folder,
// and a total only for a first installation.
// fuzz-enlaza: kestrun_tiendas
#include "objetivo.hpp"
#include "tiendas/steam_estados.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto p = tiendas::steam::leer_pendiente_epic(fuzz::texto(datos, largo));
    if (!p) return 0;
    FUZZ_EXIGIR(!p->app.empty() && !p->ubicacion.empty());
    FUZZ_EXIGIR(!p->total || p->instalando);
    return 0;
}
