// The gamepad datagram from a phone: only whole 72-byte datagrams of a known kind with a text id
// are read, the free button bit never survives, and a datagram written back from what was read
// under the same key is the same bytes whenever the original was signed.
// fuzz-enlaza: kestrun_nucleo OpenSSL::Crypto
// fuzz-compila: src/movil/mando_paquete.cpp src/movil/sello.cpp
#include <cstring>

#include "movil/mando.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::span<const std::uint8_t> d(datos, largo);
    auto p = movil::mando::leer_paquete(d);
    if (!p) return 0;
    FUZZ_EXIGIR(largo == movil::mando::kLargoPaquete);
    FUZZ_EXIGIR(p->tipo == 1 || p->tipo == 2);
    FUZZ_EXIGIR(p->id.size() == 16 && nucleo::utf8::es_valido(p->id));
    FUZZ_EXIGIR((p->informe.botones & movil::mando::kBitLibre) == 0);
    if (movil::mando::firma_valida("llave", d) && (d[28] & 0x08) == 0) {
        auto otra = movil::mando::escribir_paquete("llave", *p);
        FUZZ_EXIGIR(std::memcmp(otra.data(), datos, largo) == 0);
    }
    (void)movil::mando::leer_vibracion("llave", d.first(46));
    return 0;
}
