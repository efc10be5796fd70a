// A Steam app manifest read for its download: any bytes give nothing or one app whose state
// follows its flags, with a percentage within 0 and 100 whenever it is a number.
// fuzz-enlaza: kestrun_tiendas
#include <cmath>

#include "objetivo.hpp"
#include "tiendas/steam_estados.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto m = tiendas::steam::leer_manifiesto_descarga(fuzz::texto(datos, largo));
    if (!m) return 0;
    auto e = tiendas::steam::estado_de_manifiesto(*m);
    if (tiendas::steam::actualizando(*m)) FUZZ_EXIGIR(e && e->estado == "actualizando");
    if (!e) return 0;
    FUZZ_EXIGIR(e->estado == "actualizando" || e->estado == "pausa" || e->estado == "pendiente");
    FUZZ_EXIGIR(!e->velocidad && !e->restante);
    if (e->porcentaje && !std::isnan(*e->porcentaje)) FUZZ_EXIGIR(*e->porcentaje >= 0 && *e->porcentaje <= 100);
    return 0;
}
