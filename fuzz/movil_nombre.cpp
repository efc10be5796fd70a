// The name a phone gives itself when it pairs or is renamed: any bytes give a name of 1 to 40
// characters, valid UTF-8, with no control character and no white space at either end, which
// cleaning again leaves as it is.
// fuzz-enlaza: kestrun_movil
#include <string>

#include "movil/vinculo.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string n = movil::limpiar_nombre(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(nucleo::utf8::es_valido(n));
    const std::u32string puntos = nucleo::utf8::a_u32(n);
    FUZZ_EXIGIR(!puntos.empty() && puntos.size() <= 40);
    for (char32_t c : puntos) FUZZ_EXIGIR(c >= 0x20 && !(c >= 0x7f && c <= 0x9f));
    FUZZ_EXIGIR(n.front() != ' ' && n.back() != ' ');
    FUZZ_EXIGIR(movil::limpiar_nombre(n) == n);
    return 0;
}
