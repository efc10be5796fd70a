// The capture program's datagrams: any bytes are one present or nothing, and a present written
// out reads back the same.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/fotogramas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto p = plataforma::leer_datagrama_fotograma({datos, largo});
    if (!p) return 0;
    FUZZ_EXIGIR(largo == plataforma::kLargoDatagramaFotograma && p->pid != 0);
    FUZZ_EXIGIR(plataforma::leer_datagrama_fotograma(plataforma::escribir_datagrama_fotograma(*p)) == p);
    plataforma::Intervalos i;
    FUZZ_EXIGIR(!i.presente(*p));
    return 0;
}
