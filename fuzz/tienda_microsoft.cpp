// One reply of the Xbox web store's front door: any body gives items and maybe a token, or a
// failure sentence; a record kept has a usable product path and images only over https.
// fuzz-enlaza: kestrun_shopvyr
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/regiones.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = shopvyr::leer_microsoft(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    FUZZ_EXIGIR(!r->siguiente || !r->siguiente->empty());
    for (const auto& g : r->juegos) {
        FUZZ_EXIGIR(g.tienda == "xbox" && !g.nombre.empty() && g.precios.size() == 1);
        FUZZ_EXIGIR(shopvyr::ruta_valida(g.precios[0].ruta));
        FUZZ_EXIGIR(!g.portada || (g.portada->starts_with("https://") && g.portada->ends_with("?w=400")));
        FUZZ_EXIGIR(!g.fondo || g.fondo->starts_with("https://"));
        FUZZ_EXIGIR(g.generos.size() <= 3 && g.desarrolladores.size() <= 1);
        FUZZ_EXIGIR(!g.precios[0].gratis || g.precios[0].centimos == 0);
    }
    Json salida;
    shopvyr::escribir_juegos(salida, r->juegos);
    return 0;
}
