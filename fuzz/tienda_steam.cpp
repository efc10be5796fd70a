// The Steam search's two readers of outside input: the app ids picked out of the results' HTML,
// and the record made of one item of the web API's batch.
// fuzz-enlaza: kestrun_shopvyr
#include <algorithm>
#include <string>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/busquedas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    const auto ids = shopvyr::ids_de_html(texto);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        FUZZ_EXIGIR(std::count(ids.begin(), ids.end(), ids[i]) == 1);
        FUZZ_EXIGIR(texto.find(std::to_string(ids[i])) != std::string_view::npos);
    }
    auto j = nucleo::json::analizar(texto);
    if (!j) return 0;
    const std::map<std::uint32_t, std::string> etiquetas = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}};
    if (auto g = shopvyr::juego_steam(*j, etiquetas, "EUR")) {
        FUZZ_EXIGIR(g->appid.has_value() && g->precios.size() == 1);
        FUZZ_EXIGIR(g->generos.size() <= 3);
        const auto& p = g->precios[0];
        FUZZ_EXIGIR(p.ruta == std::to_string(*g->appid));
        FUZZ_EXIGIR(!p.precio_antes || p.descuento >= 1);
        FUZZ_EXIGIR(!p.gratis || p.centimos == 0);
        Json salida;
        shopvyr::escribir_juegos(salida, {*g});
    }
    return 0;
}
