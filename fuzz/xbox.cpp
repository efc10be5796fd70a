// The Xbox app's and the Store's files: ".GamingRoot", MicrosoftGame.config attributes, the
// entitlement and library caches, and the title cleaning, on any bytes.
// fuzz-enlaza: kestrun_tiendas
#include <map>

#include "objetivo.hpp"
#include "nucleo/texto.hpp"
#include "tiendas/xbox.hpp"
#include "tiendas/xbox_biblioteca.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    for (const auto& c : tiendas::xbox::carpetas_gaming_root(texto)) FUZZ_EXIGIR(!c.empty());
    if (auto v = tiendas::xbox::valor_atributo(texto, "Identity", "Name")) FUZZ_EXIGIR(v->find('"') == std::string::npos);
    if (auto d = tiendas::xbox_biblioteca::derechos_de_texto(texto, 1'750'000'000))
        for (const auto& e : *d) FUZZ_EXIGIR(!e.producto.empty());
    std::map<std::string, std::string> titulos;
    tiendas::xbox_biblioteca::titulos_de_texto(texto, titulos);
    for (const auto& [p, t] : titulos) FUZZ_EXIGIR(t != "N/A");
    const std::string limpio = tiendas::xbox_biblioteca::limpiar_titulo(texto);
    FUZZ_EXIGIR(nucleo::texto::recortar(texto).empty() || !limpio.empty());
    (void)tiendas::clave_titulo(texto);
    return 0;
}
