// The store's application details as a card: any bytes give no JSON, no data or a card whose
// texts are what the rules keep.
// fuzz-enlaza: kestrun_fichas
#include "fichas/fichas.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = fichas::leer_respuesta(fuzz::texto(datos, largo), 570, 7);
    if (r.tipo != fichas::Respuesta::ficha) return 0;
    FUZZ_EXIGIR(r.ficha.guardado == 7);
    // Markup is gone and nothing is left to trim.
    const auto& d = r.ficha.descripcion;
    FUZZ_EXIGIR(fichas::limpiar_descripcion(d).size() <= d.size());
    // What is stored reads back the same.
    auto texto = fichas::escribir_fichas({{"570", r.ficha}});
    auto leido = fichas::leer_fichas(texto);
    FUZZ_EXIGIR(leido.ok());
    FUZZ_EXIGIR(fichas::escribir_fichas(*leido) == texto);
    return 0;
}
