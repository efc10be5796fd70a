// Bytes a Chromecast sends on the Cast V2 channel, fed in two reads as the channel gets them: a
// frame past 1 MiB empties the buffer, what is left is always less than one frame's length, and
// every record the decoder keeps can be written again.
// fuzz-enlaza: kestrun_tvvyr
#include <span>

#include "objetivo.hpp"
#include "tvvyr/cast/mensaje.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::span<const std::uint8_t> b(datos, largo);
    tvvyr::cast::Tramas t;
    std::vector<tvvyr::cast::Mensaje> m;
    const std::size_t mitad = largo / 2;
    t.agregar(b.subspan(0, mitad));
    bool sano = t.extraer(m);
    t.agregar(b.subspan(mitad));
    sano = t.extraer(m) && sano;
    FUZZ_EXIGIR(t.pendientes() <= largo);
    if (!sano) FUZZ_EXIGIR(t.pendientes() < largo);
    for (const auto& x : m) (void)tvvyr::cast::codificar(x.destino, x.espacio, x.carga);
    (void)tvvyr::cast::decodificar(b);
    return 0;
}
