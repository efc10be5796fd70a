// A desktop entry's text: any bytes give an entry or nothing; an entry always names an icon, and
// a program it names is never a field code.
// fuzz-enlaza: kestrun_nucleo kestrun_idioma
// fuzz-compila: src/biblioteca/juegos/iconos_escritorio.cpp src/biblioteca/juegos/lanzador_escritorio.cpp
#include "objetivo.hpp"
#include "biblioteca/juegos/iconos_escritorio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto e = iconos::escritorio::leer_entrada(fuzz::texto(datos, largo));
    if (!e) return 0;
    FUZZ_EXIGIR(!e->icono.empty());
    FUZZ_EXIGIR(!e->programa.starts_with('%'));
    return 0;
}
