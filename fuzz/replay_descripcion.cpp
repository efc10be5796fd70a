// The video description read back (codec, size, extradata) from any bytes: no read past the
// input, and what it accepts is consistent; a decoder made from it opens or fails cleanly.
// fuzz-enlaza: kestrun_replay
#include "objetivo.hpp"
#include "replay/decodificador.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::span<const std::uint8_t> entrada(datos, largo);
    auto d = replay::codificador::leer_descripcion(entrada);
    if (d.ok()) {
        FUZZ_EXIGIR(largo >= 16);
        FUZZ_EXIGIR(d->extra.size() == largo - 16);
        FUZZ_EXIGIR(d->ancho <= 16384 && d->alto <= 16384);
        if (auto dec = replay::editor::crear_decodificador(*d); dec.ok()) (void)replay::editor::elegir_salida_nv12(**dec);
    }
    return 0;
}
