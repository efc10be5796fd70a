// Riot's RiotClientInstalls.json and product_settings.yaml: any text gives paths without
// surrounding quotes, and any product and patchline a name.
// fuzz-enlaza: kestrun_tiendas
#include "objetivo.hpp"
#include "tiendas/riot.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    FUZZ_EXIGIR(tiendas::riot::programas_instalacion(texto).size() <= 2);
    if (auto r = tiendas::riot::ruta_producto(texto)) {
        FUZZ_EXIGIR(!r->empty());
        FUZZ_EXIGIR(r->front() != '"' && r->front() != '\'');
    }
    auto punto = texto.find('.');
    auto producto = texto.substr(0, punto);
    auto patchline = punto == std::string_view::npos ? std::string_view("live") : texto.substr(punto + 1);
    (void)tiendas::riot::nombre_producto(producto, patchline);
    return 0;
}
