// Steam's text key-values: any text gives a tree, never deeper than the reader's bound.
// fuzz-enlaza: kestrun_tiendas
#include <algorithm>

#include "objetivo.hpp"
#include "tiendas/vdf.hpp"

namespace {

// Recurses only into objects, so the root is level 0 and a root holding "a", itself holding text
// "b", gives 1.
int profundidad(const tiendas::Vdf& v, int actual) {
    int maxima = actual;
    for (const auto& h : v.hijos) {
        // Being inside the loop, this bounds only nodes with children; an empty object may sit one
        // level deeper.
        FUZZ_EXIGIR(actual <= tiendas::kProfundidadVdf);
        if (h.valor.objeto) maxima = std::max(maxima, profundidad(h.valor, actual + 1));
        else FUZZ_EXIGIR(h.valor.hijos.empty());
    }
    return maxima;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto raiz = tiendas::leer_vdf(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(raiz.objeto);
    // The result is dropped because the checks run during the walk.
    profundidad(raiz, 0);
    (void)tiendas::vdf_ruta(raiz, {"libraryfolders", "0", "apps"});
    (void)tiendas::vdf_texto(raiz, "AppState");
    if (!raiz.hijos.empty()) {
        const auto& primero = raiz.hijos.front();
        // Only non-null is required, as a repeated key could resolve to another entry.
        FUZZ_EXIGIR(tiendas::vdf_hijo(raiz, primero.clave) != nullptr);
    }
    return 0;
}
