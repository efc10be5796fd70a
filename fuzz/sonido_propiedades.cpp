// A playing stream's property list as the sound server writes it: any text gives a process id
// that is a whole decimal number above 0, or none, and never fails.
// fuzz-enlaza: kestrun_plataforma
#include <string>

#include "objetivo.hpp"
#include "plataforma/sonido.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    const auto p = plataforma::leer_propiedades(texto);
    if (p.pid) FUZZ_EXIGIR(*p.pid > 0);
    // A line never reaches past its own end: reading the text after one more line gives the same.
    const auto q = plataforma::leer_propiedades(texto + "\nmedia.name = \"x\"");
    FUZZ_EXIGIR(q.pid == p.pid && q.aplicacion == p.aplicacion && q.binario == p.binario);
    return 0;
}
