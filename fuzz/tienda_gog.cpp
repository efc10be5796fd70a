// The GOG catalogue's answer: any body gives a page or a failure sentence, and every record kept
// has a usable product path and at most three genres.
// fuzz-enlaza: kestrun_shopvyr
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/regiones.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = shopvyr::leer_gog(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    for (const auto& g : r->juegos) {
        FUZZ_EXIGIR(g.tienda == "gog" && !g.nombre.empty() && g.precios.size() == 1);
        FUZZ_EXIGIR(shopvyr::ruta_valida(g.precios[0].ruta));
        FUZZ_EXIGIR(g.generos.size() <= 3);
        FUZZ_EXIGIR(!g.precios[0].gratis || (g.precios[0].centimos == 0 && g.precios[0].precio));
        FUZZ_EXIGIR(!g.nota_gog || *g.nota_gog > 0);
    }
    Json salida;
    shopvyr::escribir_juegos(salida, r->juegos);
    return 0;
}
