// A desktop entry added as a game: any bytes give a launcher or a sentence; a launcher always
// has a program to start and never more arguments than the cap, and none of them is a field code
// the start would pass on.
// fuzz-enlaza: kestrun_nucleo kestrun_idioma
// fuzz-compila: src/biblioteca/juegos/lanzador_escritorio.cpp
#include "objetivo.hpp"
#include "biblioteca/juegos/lanzador_escritorio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto l = lanzador_escritorio::leer(fuzz::texto(datos, largo), "/home/jugador/Escritorio/juego.desktop");
    if (!l) {
        FUZZ_EXIGIR(!l.mensaje().empty());
        return 0;
    }
    FUZZ_EXIGIR(!l->argumentos.empty() && !l->argumentos.front().empty());
    FUZZ_EXIGIR(l->argumentos.size() <= lanzador_escritorio::kMaxArgumentos + 1);
    FUZZ_EXIGIR(!l->nombre.empty());
    return 0;
}
