// The flat JSON reader of large settings files: any text is accepted exactly when the library's
// parser accepts it, and then holds the same value and writes the same text.
// fuzz-enlaza: kestrun_graficos
#include <string>

#include "graficos/json_vistas.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    const auto vistas = graficos::DocumentoJson::analizar(texto);
    const auto arbol = nucleo::json::analizar(texto);
    FUZZ_EXIGIR(static_cast<bool>(vistas) == static_cast<bool>(arbol));
    if (!vistas) return 0;
    FUZZ_EXIGIR(nucleo::json::iguales(graficos::a_json(vistas->raiz()), *arbol));
    FUZZ_EXIGIR(graficos::escribir_json(vistas->raiz()) == nucleo::json::escribir(*arbol));
    return 0;
}
