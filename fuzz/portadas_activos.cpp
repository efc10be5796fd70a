// The web API's item assets answers: any bytes give two addresses, each empty or under the app's
// own store-assets folder.
// fuzz-enlaza: kestrun_fichas
#include "fichas/portadas.hpp"
#include "objetivo.hpp"
#include "tiendas/steam.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto [portada, fondo] = portadas::leer_activos(tiendas::steam::Direcciones{}, fuzz::texto(datos, largo), 570);
    for (const auto& u : {portada, fondo})
        if (!u.empty()) FUZZ_EXIGIR(u.find("/store_item_assets/steam/apps/570/") != std::string::npos);
    return 0;
}
