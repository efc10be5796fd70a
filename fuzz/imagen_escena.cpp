// A scene picture's bytes (a file a user picked or an import copied): nothing, or a picture of at
// most 2048 on a side whose pixel buffer matches its size and is premultiplied (no colour above
// its alpha); the same bytes always give the same picture.
// fuzz-enlaza: kestrun_biblioteca
// fuzz-compila: src/replay/imagen_escena.cpp
#include "objetivo.hpp"
#include "replay/imagen_escena.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto bytes = fuzz::texto(datos, largo);
    const auto im = replay::escena::imagen_de_bytes(bytes);
    if (!im) return 0;
    FUZZ_EXIGIR(im->ancho >= 1 && im->alto >= 1);
    FUZZ_EXIGIR(im->ancho <= replay::escena::kLadoEscena && im->alto <= replay::escena::kLadoEscena);
    FUZZ_EXIGIR(im->bgra.size() == std::size_t(im->ancho) * im->alto * 4);
    for (std::size_t i = 0; i < im->bgra.size(); i += 4)
        FUZZ_EXIGIR(im->bgra[i] <= im->bgra[i + 3] && im->bgra[i + 1] <= im->bgra[i + 3] && im->bgra[i + 2] <= im->bgra[i + 3]);
    const auto otra = replay::escena::imagen_de_bytes(bytes);
    FUZZ_EXIGIR(otra && otra->bgra == im->bgra);
    return 0;
}
