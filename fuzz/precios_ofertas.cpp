// One game's answer from the price-comparison service: any JSON gives its deals outside the three
// stores the page shows itself, each with a valid deal id, a price and a name, and writes back.
// fuzz-enlaza: kestrun_shopvyr_ficha
#include <map>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/precios.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    const std::map<std::string, std::string> tiendas = {{"3", "GreenManGaming"}, {"11", "Humble Store"}};
    const auto o = shopvyr::leer_ofertas(*j, tiendas);
    for (const auto& t : o.tiendas) {
        FUZZ_EXIGIR(!t.nombre.empty() && !t.precio.empty() && !t.oferta.empty());
        FUZZ_EXIGIR(t.nombre != "#1" && t.nombre != "#7" && t.nombre != "#25");
        FUZZ_EXIGIR(!t.precio_antes || t.descuento >= 1);
    }
    (void)nucleo::json::escribir(shopvyr::escribir_otras(o));
    return 0;
}
