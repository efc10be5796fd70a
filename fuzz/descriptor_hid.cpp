// A HID report descriptor: any bytes give a description or an error, and every value it lists
// can be read from a report of its kind's length without reading past it.
// fuzz-enlaza: kestrun_plataforma
#include <vector>

#include "objetivo.hpp"
#include "plataforma/descriptor_hid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto d = plataforma::hid::leer_descriptor({datos, largo});
    if (!d) return 0;
    for (const auto& c : d->valores) {
        FUZZ_EXIGIR(c.bits > 1 && c.bits <= 32 && c.cuenta > 0);
        const std::uint32_t n = c.tipo == plataforma::hid::Tipo::entrada ? d->largo_entrada
                                : c.tipo == plataforma::hid::Tipo::salida ? d->largo_salida
                                                                          : d->largo_caracteristica;
        std::vector<std::uint8_t> informe(n, 0xFF);
        informe[0] = c.informe;
        auto v = plataforma::hid::valor_uso(c, informe);
        FUZZ_EXIGIR(v.has_value());
    }
    return 0;
}
