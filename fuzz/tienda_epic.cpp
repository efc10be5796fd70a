// The Epic store's GraphQL answer: any body gives a page or a failure sentence; a record kept has
// a usable product path, images only over https, at most three genres and one developer.
// fuzz-enlaza: kestrun_shopvyr
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/regiones.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = shopvyr::leer_epic(fuzz::texto(datos, largo), "ES", 1'750'000'000);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    for (const auto& g : r->juegos) {
        FUZZ_EXIGIR(g.tienda == "epic" && !g.nombre.empty() && g.precios.size() == 1);
        FUZZ_EXIGIR(shopvyr::ruta_valida(g.precios[0].ruta));
        FUZZ_EXIGIR(!g.portada || g.portada->starts_with("https://"));
        FUZZ_EXIGIR(!g.fondo || g.fondo->starts_with("https://"));
        FUZZ_EXIGIR(g.generos.size() <= 3 && g.desarrolladores.size() <= 1);
        FUZZ_EXIGIR(!g.precios[0].precio_antes || g.precios[0].descuento > 0);
    }
    Json salida;
    shopvyr::escribir_juegos(salida, r->juegos);
    return 0;
}
