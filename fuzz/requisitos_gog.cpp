// GOG's product answer: any bytes give no JSON, no data, or a pair with at least one set.
// fuzz-enlaza: kestrun_fichas
#include "fichas/requisitos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = requisitos::leer_respuesta_gog(fuzz::texto(datos, largo));
    if (!r) return 0;
    FUZZ_EXIGIR(r->desenlace != requisitos::Desenlace::fallo_red);
    FUZZ_EXIGIR((r->desenlace == requisitos::Desenlace::par) == (r->minimo || r->recomendado));
    for (const auto* s : {&r->minimo, &r->recomendado})
        if (*s) FUZZ_EXIGIR((*s)->gpu_texto.size() <= 640 && (*s)->cpu_texto.size() <= 640);
    return 0;
}
