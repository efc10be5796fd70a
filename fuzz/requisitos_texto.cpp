// A store's requirement text (HTML or plain lines): any bytes give a set or none; a set has a
// number, its texts hold at most 160 characters, and a video memory from a graphics line is sane.
// fuzz-enlaza: kestrun_fichas
#include <cmath>

#include "fichas/requisitos.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    auto r = requisitos::leer_requisitos_html(t);
    if (r) {
        FUZZ_EXIGIR(r->ram_gb || r->gpu || r->cpu || r->vram_gb);
        FUZZ_EXIGIR(nucleo::utf8::caracteres(r->gpu_texto) <= 160);
        FUZZ_EXIGIR(nucleo::utf8::caracteres(r->cpu_texto) <= 160);
        for (auto v : {r->ram_gb, r->vram_gb})
            if (v) FUZZ_EXIGIR(!std::isnan(*v) && *v >= 0);
    }
    if (auto c = requisitos::cantidad_gb(t)) FUZZ_EXIGIR(!std::isnan(*c) && *c >= 0);
    return 0;
}
