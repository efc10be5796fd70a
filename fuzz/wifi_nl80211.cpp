// The kernel's nl80211 answers as the TV's Wi-Fi check reads them: lengths that lie, messages cut
// short and attributes past their message never read outside the buffer, and each frequency
// found takes at least one whole attribute of it.
// fuzz-enlaza: kestrun_plataforma
#include <cstring>

#include "objetivo.hpp"
#include "plataforma/wifi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo < 2) return 0;
    std::uint16_t familia = 0;
    std::memcpy(&familia, datos, 2);
    const std::span<const std::uint8_t> resto(datos + 2, largo - 2);
    (void)plataforma::familia_de_respuesta(resto);
    bool fin = false;
    const auto f = plataforma::frecuencias_de_respuesta(resto, familia, fin);
    FUZZ_EXIGIR(f.size() * 8 <= resto.size());
    return 0;
}
