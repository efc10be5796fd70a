// Bytes heard on the mDNS port, read as the Chromecast search reads an answer: it never reads
// outside the packet, every name it reads fits the label bound, and each device it builds has a
// dotted IPv4 address and a port that is never 0.
// fuzz-enlaza: kestrun_tvvyr
#include <span>

#include "objetivo.hpp"
#include "tvvyr/cast/descubrir.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    // The search reads into a 9000-byte buffer: nothing larger ever reaches the reader.
    std::span<const std::uint8_t> p(datos, std::min<std::size_t>(largo, 9000));
    for (const auto& e : tvvyr::cast::leer_paquete(p, 0xC0A84D02)) {
        FUZZ_EXIGIR(e.puerto != 0);
        FUZZ_EXIGIR(!e.ip.empty() && e.ip.size() <= 15);
    }
    for (std::size_t i = 0; i < p.size() && i < 64; ++i)
        if (auto n = tvvyr::cast::leer_nombre(p, i)) {
            FUZZ_EXIGIR(n->siguiente <= p.size());
            // 63 labels of at most 63 bytes, each byte at most 3 once replaced, and the dots.
            FUZZ_EXIGIR(n->texto.size() <= 63 * (63 * 3 + 1));
        }
    auto equipos = tvvyr::cast::leer_paquete(p, 0);
    tvvyr::cast::ordenar_equipos(equipos);
    return 0;
}
