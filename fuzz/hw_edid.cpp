// A monitor's EDID block from sysfs: any bytes give a maker code of three capital letters and
// seven characters, or nothing.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/inventario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto e = plataforma::leer_edid(fuzz::texto(datos, largo));
    if (!e) return 0;
    FUZZ_EXIGIR(largo >= 128);
    FUZZ_EXIGIR(e->codigo.size() == 7 && e->fabricante == e->codigo.substr(0, 3));
    for (char c : e->fabricante) FUZZ_EXIGIR(c >= 'A' && c <= 'Z');
    FUZZ_EXIGIR(e->nombre.size() <= 13 * 3);
    FUZZ_EXIGIR(e->ancho_cm <= 255 && e->alto_cm <= 255);
    return 0;
}
