// The battery report in the target of a phone's gamepad request: levels only from 0 to 100 with no
// zero in front, a charging flag only beside a level, and the first parameter of a name is the
// one read.
// fuzz-enlaza: kestrun_nucleo
// fuzz-compila: src/movil/consulta.cpp
#include <string>

#include "movil/datos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto i = movil::leer_baterias(texto);
    for (const auto* n : {&i.movil, &i.mando})
        if (*n) FUZZ_EXIGIR((*n)->nivel <= 100);
    const auto q = texto.find('?');
    if (q == std::string_view::npos) {
        FUZZ_EXIGIR(!i.movil && !i.mando);
    } else if (i.movil) {
        auto v = movil::parametro(texto.substr(q + 1), "m");
        FUZZ_EXIGIR(v && !v->empty() && v->size() <= 4);  // "+100" at most
        std::string_view digitos = v->starts_with('+') ? v->substr(1) : *v;
        FUZZ_EXIGIR(digitos.size() == 1 || digitos.front() != '0');
    }
    return 0;
}
